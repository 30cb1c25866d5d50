// Reads a video stream whose codec the client does not know: several codec readers run side by side over the same
// bytes, and the first one to deliver a random-access unit speaks for the stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/readers/stored_video_settings.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

/// Pair: an array of `MediaFormat` values and their count, the codecs to try. The readers tried so far are
/// dropped; formats that are not coded video or pictures, or that have no reader, are left out.
inline constexpr uint32_t SR_PARAM_VIDEO_CANDIDATES = 0x20010006;

/// Nothing reaches the client until a candidate delivers a unit that decoding can start at. That candidate becomes
/// the active one, and the others start afresh. From then on the client sees the active reader's units and change
/// events, and while it handles one, its calls of `GetData` and of the parameter slots go to that reader. Outside an
/// event the parameters are the settings that every candidate is created with.
class StreamReaderVideo final : public WithStoredVideoSettings<StreamReader> {
 public:
  /// Tried when no candidates are set: MPEG-2 video, AVC and HEVC.
  static constexpr std::array<MediaFormat, 3> kDefaultCandidates = {FORMAT_MPEG2V, FORMAT_AVC, FORMAT_HEVC};

  /// Where the readers of the candidates come from.
  using ReaderFinder = const StreamReaderApi* (*)(MediaFormat format);

  explicit StreamReaderVideo(const Client& client, ReaderFinder find = GetStreamReaderApi)
      : WithStoredVideoSettings(client), find_(find) {}

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override;
  Result Flush() override;
  Result Reset() override;
  Result GetData(const StreamReaderChunk*& chunk) override;

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  struct Candidate {
    MediaFormat format;
    StreamReaderPtr reader;
  };

  void SetCandidates(std::span<const MediaFormat> formats);
  /// Adds a candidate for `format`, unless it has no reader or its reader cannot be created.
  void AttachNestedReader(MediaFormat format);
  /// A reader for `format` with the settings given so far; null if there is none.
  StreamReaderPtr CreateNested(MediaFormat format);
  /// Calls every candidate, then starts afresh those that a switch of the active reader left behind: they are not
  /// replaced while they are being called. A reset from inside an event ends the walk.
  void Walk(auto&& call);

  static int32_t OnNestedReaderEventVideo(void* user, const StreamReaderApi* api, StreamReader* nested, uint32_t event);
  void OnNestedEvent(StreamReader& nested, uint32_t event);
  /// Raises `event` for the client while it may ask `nested`.
  void Forward(StreamReader& nested, uint32_t event);

  const ReaderFinder find_;
  std::vector<Candidate> candidates_;
  StreamReader* active_ = nullptr;
  StreamReader* delegate_ = nullptr;  ///< The reader whose event the client is handling.
  uint32_t forwarded_ = 0;            ///< That event.
  PictureInfo picture_;               ///< Of the active reader's last unit.
  bool switched_ = false;             ///< During a walk: the active reader changed, so the others are to be replaced.
  bool walking_ = false;
  bool reset_in_walk_ = false;  ///< The client reset the reader from inside an event of the walk.
};

}  // namespace bitstream

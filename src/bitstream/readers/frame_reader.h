// The base of the video readers whose frames follow one another without start codes: ProRes and DV.
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/readers/input_joiner.h"
#include "bitstream/readers/pending_time.h"
#include "bitstream/readers/stored_video_settings.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

/// Joins the input for the reader's step, keeps the time of a chunk for the next frame, and tracks synchronisation.
/// A frame is delivered as soon as it is whole, so the end of the stream leaves nothing to deliver.
class FrameReader : public WithStoredVideoSettings<VideoReader> {
 public:
  Result PutData(std::span<const uint8_t> bytes, int64_t time) final;
  Result Flush() final { return kOk; }
  /// Loses synchronisation without an event. From inside an event, the rest of the chunk being pushed goes too.
  Result Reset() final;

  Result GetParamI32(uint32_t id, uint32_t& value) override;

 protected:
  /// `log_source` names the reader in the log.
  FrameReader(const Client& client, MediaFormat format, const char* log_source)
      : WithStoredVideoSettings(client, {}), format_id_(format), log_source_(log_source) {}

  /// Reads on from the start of `bytes`, delivers the frames found there, and says what it needs next.
  virtual InputProgress Step(std::span<const uint8_t> bytes) = 0;
  /// Drops what the reader has learned of the stream, when synchronisation is lost.
  virtual void Forget() {}

  bool synced() const { return synced_; }
  /// Whether the client reset the reader from inside an event of this `PutData`: the step returns at once, since
  /// what it reads is gone.
  bool ResetByClient() const final { return input_.cleared(); }
  void FindSync();
  /// The bytes not yet read go on to be searched.
  void LoseSync();
  /// Loses synchronisation over malformed input, and makes `PutData` answer `result` unless something failed
  /// before in the same call.
  void Fail(Result result);
  /// The time of the frame being delivered.
  int64_t UseTime() { return pending_time_.Use(no_time()); }

 private:
  const MediaFormat format_id_;
  const char* const log_source_;
  InputJoiner input_;
  PendingTime pending_time_;
  bool synced_ = false;
  Result result_ = kOk;
};

}  // namespace bitstream

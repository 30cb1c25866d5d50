// The out-of-band configuration of one elementary stream: parsed from any of its usual forms, summarised alike for
// all codecs, and written again. Each codec's folder has its class.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bitstream/common/context.h"
#include "bitstream/common/media_info.h"

namespace bitstream {

/// Profile and level are the codec's own numbers; 0 stands for a value that is not given.
struct CodecStreamInfo {
  MediaFormat format = 0;  ///< Of the elementary stream, whatever form the configuration came in.
  uint32_t profile = 0;
  uint32_t level = 0;
  uint32_t tier = 0;
  uint64_t bit_rate = 0;     ///< Bit/s.
  uint64_t buffer_size = 0;  ///< Bits.
  uint32_t cbr = 0;

  bool operator==(const CodecStreamInfo&) const = default;
};

/// Added to the `PicStruct` in the summary of an interlaced MPEG-2 picture.
inline constexpr int32_t kPicStructRepeatFirstField = 0x100;

/// What `Parse` gives for bytes that hold no configuration.
inline constexpr Result kNoConfiguration = kUnknownTag;

class CodecConfig {
 public:
  /// Of `flags`: the configuration came as AVC parameter sets behind 16-bit lengths, or in a LOAS frame.
  static constexpr uint32_t kWrapped = 1;

  virtual ~CodecConfig() = default;

  /// Replaces the stored headers. `format` fixes the form of the bytes, which is detected otherwise. A failure leaves
  /// the summary as it was.
  virtual Result Parse(const BitstreamContext& context, std::optional<MediaFormat> format = {}) = 0;

  /// Writes the configuration in the form `format`, by default that of `format_id`. Lists of parameter sets are
  /// appended to `bytes`; every other form replaces them. `kNotAvailable` when there is nothing to write.
  virtual Result Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format = {}) = 0;

  MediaFormat format_id = 0;  ///< The form last parsed. An owner may preset it.
  CodecStreamInfo stream_info;
  VideoInfo video_info;
  AudioInfo audio_info;
  uint32_t flags = 0;
};

/// Decodes hexadecimal digits into `buffer` and reads from there. What is no letter or digit is skipped; any other
/// letter, like a null text, gives a context without data. A last single digit is the low half of its byte.
BitstreamContext BitstreamContextFromHex(const char* text, std::vector<uint8_t>& buffer);

}  // namespace bitstream

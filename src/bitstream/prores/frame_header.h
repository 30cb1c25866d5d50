// The ProRes frame header (SMPTE RDD 36, 5.1.1) and the video format that it describes.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/common/media_info.h"
#include "bitstream/common/stream.h"

namespace bitstream {

struct ProResFrameHeader : SyntaxObject {
  using Matrix = std::array<std::array<uint8_t, 8>, 8>;  ///< [v][u].
  enum ChromaFormat : uint8_t { k422 = 2, k444 = 3 };
  enum InterlaceMode : uint8_t { kProgressive, kTopFieldFirst, kBottomFieldFirst };

  uint16_t frame_header_size{};  ///< Read goes on at this end; the other passes cover the known fields only.
  uint8_t bitstream_version{};
  uint32_t encoder_identifier{};
  uint16_t horizontal_size{};
  uint16_t vertical_size{};
  uint8_t chroma_format{};
  uint8_t interlace_mode{};
  uint8_t aspect_ratio_information{};
  uint8_t frame_rate_code{};
  uint8_t color_primaries{};
  uint8_t transfer_characteristic{};
  uint8_t matrix_coefficients{};
  uint8_t alpha_channel_type{};
  uint8_t load_luma_quantization_matrix{};
  uint8_t load_chroma_quantization_matrix{};
  Matrix luma_quantization_matrix{};
  Matrix chroma_quantization_matrix{};

  /// Set by Read, which gives `kBadData` for a reserved chroma format, interlace mode, aspect ratio or rate.
  VideoInfo video_info;

  bool HasTwoPictures() const { return interlace_mode == kTopFieldFirst || interlace_mode == kBottomFieldFirst; }

  void Syntax(Pass& s) override;
  bool operator==(const ProResFrameHeader&) const = default;
};

/// Read: moves to the end of a header or picture that began at `start_bit` and states `size` bytes, or to the end of
/// the data. `kBadData` if its fields took more.
void SkipToProResEnd(Pass& s, uint64_t start_bit, uint32_t size);

}  // namespace bitstream

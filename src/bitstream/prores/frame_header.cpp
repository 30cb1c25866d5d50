/*
 * Codes the ProRes frame header field by field and, after a read, turns its codes into a
 * VideoInfo. Syntax notes where the header starts, runs the fields, moves to the stated end with
 * SkipToProResEnd and then calls DeriveVideoInfo, whose refusal becomes kBadData. Pictures and
 * slices use the same skip for their own sizes.
 */
#include "bitstream/prores/frame_header.h"

#include <algorithm>
#include <initializer_list>

#include "bitstream/common/pass.h"
#include "bitstream/common/video_ratios.h"

namespace bitstream {
namespace {

// Each is indexed by its field; the codes beyond are reserved.
constexpr PicStruct kPicStructs[] = {E_PIC_STRUCT_PROGRESSIVE, E_PIC_STRUCT_FRAME_TFF, E_PIC_STRUCT_FRAME_BFF};
// Code 4 gives 30000/1001. Code 0 is accepted and gives 0/1, while 12 to 15, the rest of the 4-bit
// field, fail the bounds check in DeriveVideoInfo.
constexpr VideoInfo::Fraction kFrameRates[] = {{0, 1},  {24000, 1001}, {24, 1}, {25, 1},  {30000, 1001},  {30, 1},
                                               {50, 1}, {60000, 1001}, {60, 1}, {100, 1}, {120000, 1001}, {120, 1}};

// A code that is not listed becomes 0, so an unknown colour code does not fail the read.
uint8_t IfOneOf(uint8_t code, std::initializer_list<uint8_t> known) {
  return std::ranges::count(known, code) ? code : 0;
}

bool DeriveVideoInfo(const ProResFrameHeader& header, VideoInfo& info) {
  info.width = header.horizontal_size;
  info.height = header.vertical_size;

  if (header.chroma_format < ProResFrameHeader::k422) return false;
  info.luma_depth = info.chroma_depth = header.chroma_format == ProResFrameHeader::k444 ? 12 : 10;
  info.chroma_format = header.chroma_format;
  info.pixel_format = PlanarFormat(static_cast<ColorLayout>(header.chroma_format), info.luma_depth);
  info.color_format = 0;

  if (header.interlace_mode >= std::size(kPicStructs)) return false;
  info.pic_struct = kPicStructs[header.interlace_mode];

  const VideoInfo::Fraction square = SquareSampleAspect(header.horizontal_size, header.vertical_size);
  // Codes 0 and 1 both give the aspect of square samples, 2 gives 4:3 and 3 gives 16:9; 4 and up
  // are refused.
  const VideoInfo::Fraction aspects[] = {square, square, {4, 3}, {16, 9}};
  if (header.aspect_ratio_information >= std::size(aspects)) return false;
  info.aspect = aspects[header.aspect_ratio_information];

  if (header.frame_rate_code >= std::size(kFrameRates)) return false;
  info.framerate = kFrameRates[header.frame_rate_code];

  info.video_format = E_VIDEO_FORMAT_UNSPECIFIED;
  info.full_range = 0;
  info.colour_primaries = IfOneOf(header.color_primaries, {1, 5, 6, 9, 11, 12});
  info.transfer_characteristics = IfOneOf(header.transfer_characteristic, {1, 16});
  info.matrix_coeffs = static_cast<MatrixCoeffs>(IfOneOf(header.matrix_coefficients, {1, 6, 9}));
  return true;
}

/// JSON has the 64 entries in one array; text names each of them `entry_name`.
void QuantizationMatrix(Pass& s, const char* name, ProResFrameHeader::Matrix& matrix, const char* entry_name) {
  const NodeGuard array = s.Node(name, NodeKind::kFlatArray);
  for (auto& row : matrix) {
    for (uint8_t& entry : row) s.Bits(8, entry_name, entry);
  }
}

}  // namespace

void SkipToProResEnd(Pass& s, uint64_t start_bit, uint32_t size) {
  if (!s.reading() || !s.ok()) return;
  // Widened before the multiplication, since a 32-bit product would wrap from 0x20000000 bytes on.
  // The test below must precede the subtraction, which is unsigned.
  const uint64_t end_bit = start_bit + uint64_t{size} * 8;
  if (end_bit < s.BitPosition()) return s.Fail(kBadData);
  SkipBits(s.context(), end_bit - s.BitPosition());
}

void ProResFrameHeader::Syntax(Pass& s) {
  // Taken before the size field, because frame_header_size counts from there.
  const uint64_t start = s.BitPosition();
  s.Bits(16, FIELD(frame_header_size));
  s.Reserved(8, 0);
  s.Bits(8, FIELD(bitstream_version));
  s.Bits(32, FIELD(encoder_identifier));
  s.Bits(16, FIELD(horizontal_size));
  s.Bits(16, FIELD(vertical_size));
  s.Bits(2, FIELD(chroma_format));
  s.Reserved(2, 0);
  s.Bits(2, FIELD(interlace_mode));
  s.Reserved(2, 0);
  s.Bits(4, FIELD(aspect_ratio_information));
  s.Bits(4, FIELD(frame_rate_code));
  s.Bits(8, FIELD(color_primaries));
  s.Bits(8, FIELD(transfer_characteristic));
  s.Bits(8, FIELD(matrix_coefficients));
  s.Reserved(4, 0);
  s.Bits(4, FIELD(alpha_channel_type));
  s.Reserved(14, 0);
  s.Bits(1, FIELD(load_luma_quantization_matrix));
  s.Bits(1, FIELD(load_chroma_quantization_matrix));
  if (load_luma_quantization_matrix) {
    QuantizationMatrix(s, FIELD(luma_quantization_matrix), "luma_quantization_matrix[v][u]");
  }
  if (load_chroma_quantization_matrix) {
    QuantizationMatrix(s, FIELD(chroma_quantization_matrix), "chroma_quantization_matrix[v][u]");
  }
  // The fields take 20 bytes and each matrix 64 more: with both loaded, a stated size of 148
  // leaves nothing to skip, 150 skips 2 bytes, and 147 is kBadData.
  SkipToProResEnd(s, start, frame_header_size);
  if (s.reading() && s.ok() && !DeriveVideoInfo(*this, video_info)) s.Fail(kBadData);
}

}  // namespace bitstream

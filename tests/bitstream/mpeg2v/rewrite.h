// Runs the syntax of the stored header that a unit was read into.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "bitstream/mpeg2v/headers.h"
#include "support/bytes.h"

namespace test {

using Syntax = std::function<void(bitstream::CodecPass&)>;

/// Empty for a unit that the store does not keep.
inline Syntax StoredSyntax(ByteSpan unit, bitstream::mpeg2_headers& h) {
  using namespace bitstream;
  // The arguments are captured by value: the pointers lead into h, which must outlive the returned
  // syntax, while frame_height keeps the number it has now.
  const auto bind = [](auto function, auto... arguments) { return [=](CodecPass& s) { function(s, arguments...); }; };
  if (IsMpeg2Slice(unit[0])) {
    // The scalable extension is handed on only when it is marked present; otherwise the slice
    // header gets null.
    return bind(mpeg2v::slice_header_OP, h.seq_scalabe_ext_present ? &h.seq_scalable_ext : nullptr, &h.slice_header,
                h.frame_height);
  }
  // Extensions share one start code, so the high nibble of their second byte joins the key: B5 8F
  // gives 0xB58, the picture coding extension. An extension therefore needs at least two bytes.
  switch (unit[0] == MPEG2_STARTCODE_EXTENSION ? 0xB50 | unit[1] >> 4 : unit[0]) {
    case 0x00:
      return bind(picture_header_OP, &h.pic_header);
    case 0xB3:
      return bind(sequence_header_OP, &h.seq_header);
    case 0xB8:
      return bind(group_of_pictures_header_OP, &h.gop_header);
    case 0xB51:
      return bind(sequence_extension_OP, &h.seq_header_ext);
    case 0xB52:
      return bind(sequence_display_extension_OP, &h.seq_display_ext);
    case 0xB53:
      return bind(quant_matrix_extension_OP, &h.quant_matrix_ext);
    case 0xB55:
      return bind(sequence_scalable_extension_OP, &h.seq_scalable_ext);
    case 0xB57:
      return bind(picture_display_extension_OP, &h.seq_header_ext, &h.pic_coding_ext, &h.pic_display_ext);
    case 0xB58:
      return bind(picture_coding_extension_OP, &h.pic_coding_ext);
    default:
      // Test for this before calling Emit, since calling an empty std::function throws.
      return {};
  }
}

/// Sizes and writes.
inline Bytes Emit(const Syntax& syntax) {
  using namespace bitstream;
  BitstreamContext context;
  CodecPass size(context, CodecPass::Mode::kMeasure, kMpeg2Syntax);
  syntax(size);
  Bytes bytes(context.size);
  // The measuring pass has set the size by now, and the context starts over on a buffer of that
  // many bytes.
  context = WriteContext(bytes);
  CodecPass write(context, CodecPass::Mode::kWrite, kMpeg2Syntax);
  syntax(write);
  EXPECT_EQ(write.result(), kOk);
  return bytes;
}

}  // namespace test

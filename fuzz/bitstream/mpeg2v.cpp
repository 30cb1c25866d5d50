// MPEG-2 video units into one store; whatever it then holds must fill exactly its size when written.
#include <cstdlib>

#include "bitstream/common/annexb.h"
#include "bitstream/mpeg2v/headers.h"

namespace {

using namespace bitstream;

// Collects the split units in one store and, once the input has ended, measures and writes the
// headers it holds. The callback ignores whether a read succeeded, so the rewriting meets whatever
// mix of fields the units left, or the initial values if none came. Rewrite gives the same
// arguments to a size function and its write function, and aborts unless both succeed and the
// write ends at the last measured byte.
void Rewrite(const auto& size, const auto& write, auto... arguments) {
  BitstreamContext context;
  if (size(context, arguments...) != kOk) std::abort();
  std::vector<uint8_t> unit(context.size);
  context = WriteContext(unit);
  if (write(context, arguments...) != kOk || context.cursor != context.end) std::abort();
}

Result OnUnit(void* user, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t, uint32_t) {
  auto* store = static_cast<mpeg2_headers*>(user);
  mpeg2_unit_read({unit, size}, store);
  // Only an item read alone knows the extensions.
  content_description_data item;
  BitstreamContext context = ReadContext({unit, size});
  // The unit is read a second time, from its start, against the extensions as they stand after the
  // store has taken it in.
  content_description_data_OP_READ(context, &store->seq_header_ext, &store->pic_coding_ext, &item);
  user_data data;
  context = ReadContext({unit, size});
  mpeg2_user_data_read(context, &data);
  return kOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  mpeg2_headers h;
  const AnnexBPtr splitter = AnnexBCreateMpeg2(OnUnit, &h, 0);
  AnnexBPush(splitter.get(), data, size, 0);
  // A unit ends where the next start code begins, so the last one needs this closing push before
  // the store is rewritten.
  AnnexBPush(splitter.get(), nullptr, 0, 0);

  Rewrite(mpeg2_seq_header_size, mpeg2_seq_header_write, &h.seq_header);
  Rewrite(mpeg2_seq_ext_size, mpeg2_seq_ext_write, &h.seq_header_ext);
  Rewrite(mpeg2_seq_display_ext_size, mpeg2_seq_display_ext_write, &h.seq_display_ext);
  Rewrite(mpeg2_seq_scalable_ext_size, mpeg2_seq_scalable_ext_write, &h.seq_scalable_ext);
  Rewrite(mpeg2_gop_header_size, mpeg2_gop_header_write, &h.gop_header);
  Rewrite(mpeg2_pic_header_size, mpeg2_pic_header_write, &h.pic_header);
  Rewrite(mpeg2_pic_ext_size, mpeg2_pic_ext_write, &h.pic_coding_ext);
  Rewrite(mpeg2_quant_matrix_size, mpeg2_quant_matrix_write, &h.quant_matrix_ext);
  Rewrite(mpeg2_pic_display_ext_size, mpeg2_pic_display_ext_write, &h.seq_header_ext, &h.pic_coding_ext,
          &h.pic_display_ext);
  Rewrite(mpeg2_slice_header_size, mpeg2_slice_header_write, &h.seq_scalable_ext, &h.slice_header,
          static_cast<int32_t>(h.frame_height));
  return 0;
}

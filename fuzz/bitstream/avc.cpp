// An AVC byte stream through the splitter, every header's read and write, and the HRD verifier.
#include <algorithm>
#include <cstdlib>

#include "bitstream/avc/headers.h"
#include "bitstream/avc/hrd_verifier.h"
#include "bitstream/common/annexb.h"

namespace bitstream {
namespace {

struct Reader {
  avc_headers store;
  AvcHrdVerifier verifier;
  std::vector<uint8_t> output;
};

void Expect(bool condition) {
  if (!condition) std::abort();
}

void OnSei(BitstreamContext& context, Reader& reader) {
  avc_headers::Active& active = reader.store.active;
  avc_sei_free(&active.sei);
  if (avc_sei_read(context, &active.nalu, reader.store.sps_array, active.sps, &active.sei) != kOk) return;
  Expect(avc_sei_write(reader.output, NalPrefix::kLength4, reader.store.sps_array, active.sps, &active.sei) == kOk);
  if (active.nalu.buffering_period_present) {
    reader.verifier.SetBufferingPeriod(active.nalu.initial_cpb_removal_delay,
                                       active.nalu.initial_cpb_removal_delay_offset, active.sps);
  }
  if (active.nalu.pic_timing_present) {
    reader.verifier.SetPicTiming(active.nalu.cpb_removal_delay, active.nalu.dpb_output_delay);
  }
}

void OnSlice(BitstreamContext& context, Reader& reader) {
  avc_headers::Active& active = reader.store.active;
  if (avc_slice_header_read(context, &active.nalu, reader.store, &active.slice) != kOk) return;
  Expect(WriteNalUnit(reader.output, NalPrefix::kStartCode3, kAvcSyntax, [&](CodecPass& s) {
           slice_header_OP(s, active.nalu, reader.store, &active.slice);
           s.TrailingBits();
         }) == kOk);
  const double bits = 8.0 * static_cast<double>(context.size);
  reader.verifier.AddPicture(*active.sps, {bits, bits});
}

Result OnUnit(void* user, AnnexB*, const uint8_t* data, uint64_t size, uint64_t, uint32_t) {
  Reader& reader = *static_cast<Reader*>(user);
  avc_headers& store = reader.store;
  const std::vector<uint8_t> unit(data, data + size);  // A block of its own, for the sanitizer.
  BitstreamContext context = ReadContext(unit);
  if (avc_parameter_set_read(context, store) != kOk) return kOk;
  switch (store.active.nalu.nal_unit_type) {
    case AVC_NALU_SPS:
      Expect(avc_sps_write(reader.output, NalPrefix::kStartCode4, store.active.sps) == kOk);
      break;
    case AVC_NALU_PPS:
      Expect(avc_pps_write(reader.output, NalPrefix::kStartCode4, store.sps_array, store.active.pps) == kOk);
      Expect(avc_parameter_set_parse(reader.output, store) == kOk);
      break;
    case AVC_NALU_SEI:
      OnSei(context, reader);
      break;
    default:
      OnSlice(context, reader);
  }
  return kOk;
}

void Run(std::span<const uint8_t> stream) {
  g_qlog = nullptr;
  Reader reader;
  reader.verifier.mode = AvcHrdVerifier::kModeReport;
  const AnnexBPtr splitter = AnnexBCreate(OnUnit, &reader, 0, false);
  const size_t chunk_size = 1 + stream.size() % 300;
  for (size_t offset = 0; offset < stream.size(); offset += chunk_size) {
    AnnexBPush(splitter.get(), stream.data() + offset, std::min(chunk_size, stream.size() - offset), 0);
  }
  AnnexBPush(splitter.get(), nullptr, 0, 0);
  reader.verifier.Finish();
}

}  // namespace
}  // namespace bitstream

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bitstream::Run({data, size});
  return 0;
}

// An HEVC byte stream through every header's read and write, with pictures lent to the reference bookkeeping.
#include <cstdlib>

#include "bitstream/common/codec_config_steps.h"
#include "bitstream/hevc/headers.h"

namespace bitstream {
namespace {

// Splits the input into NAL units and sends each by its type to the slice, SEI or remaining
// handler, which reads it and writes it again; a header or parameter set that was read but cannot
// be written aborts. All units share one Reader, whose store keeps what earlier units set up, so
// slices and SEI messages are read against the parameter sets that came before them.
struct Reader {
  hevc_headers store;
  std::array<hevc_picture, kHevcMaxPictures> pictures;
  size_t started = 0;
  std::vector<uint8_t> output;
};

void Require(Result result) {
  if (result != kOk) std::abort();
}

void OnSlice(BitstreamContext& context, Reader& reader) {
  hevc_headers::Active& active = reader.store.active;
  if (active.nalu.first_slice_segment_in_pic_flag) {
    // The buffer is lent a pointer, so pictures live in a fixed array in the Reader; after
    // kHevcMaxPictures of them the oldest entry is overwritten and lent again.
    active.current_picture = &reader.pictures[reader.started++ % reader.pictures.size()];
    *active.current_picture = {.marking = kHevcShortTermReference, .NoRaslOutputFlag = !active.in_sequence};
    active.dpb.Add(active.current_picture);
  }
  // The picture has been added by now, so a slice whose header fails to parse still leaves its
  // mark on the bookkeeping.
  if (hevc_slice_header_read(context, &active.nalu, reader.store) != kOk) return;
  Require(WriteNalUnit(reader.output, NalPrefix::kLength4, kHevcSyntax,
                       [&](CodecPass& s) { hevc_slice_header_OP(s, reader.store); }));
}

void OnSei(BitstreamContext& context, Reader& reader) {
  hevc_sei_list list;
  const HevcSeiSets sets = reader.store.SeiSets();
  if (hevc_sei_read(context, &reader.store.active.nalu, sets, &list) != kOk) return;
  Require(hevc_sei_write(reader.output, NalPrefix::kLength4, sets, &list));
  for (hevc_sei_message& message : list.messages) {
    hevc_sei_payload_raw_serialize(reader.output, sets, &message, list.nalu.nal_unit_type == HEVC_NALU_PREFIX_SEI);
  }
}

/// What is written must read again.
void OnOtherUnit(std::span<const uint8_t> unit, Reader& reader) {
  hevc_headers::Active& active = reader.store.active;
  if (hevc_parameter_set_parse(unit, reader.store) != kOk) return;
  const uint8_t type = active.nalu.nal_unit_type;
  // Only these three types have a write below; other units have done their work once parsed.
  if (!InRange(type, HEVC_NALU_VPS, HEVC_NALU_PPS)) return;
  if (type == HEVC_NALU_VPS) Require(hevc_vps_write(reader.output, NalPrefix::kStartCode4, active.vps));
  if (type == HEVC_NALU_SPS) Require(hevc_sps_write(reader.output, NalPrefix::kStartCode4, active.sps));
  if (type == HEVC_NALU_PPS) Require(hevc_pps_write(reader.output, NalPrefix::kStartCode4, active.pps));
  // The rewritten set goes into the same store as the first, so later units are read against what
  // was written.
  Require(hevc_parameter_set_parse(reader.output, reader.store));
}

Result OnUnit(void* user, AnnexB*, const uint8_t* data, uint64_t size, uint64_t, uint32_t) {
  Reader& reader = *static_cast<Reader*>(user);
  const std::vector<uint8_t> unit(data, data + size);  // A block of its own, for the sanitizer.
  BitstreamContext context = ReadContext(unit);
  hevc_nalu& nalu = reader.store.active.nalu;
  // Any non-zero result is a failure and goes back to the splitter. The handlers below return
  // nothing, so a unit whose body does not parse still counts as kOk.
  if (const Result result = hevc_nalu_read(context, &nalu)) return result;
  if (nalu.IsSlice()) {
    OnSlice(context, reader);
  } else if (InRange(nalu.nal_unit_type, HEVC_NALU_PREFIX_SEI, HEVC_NALU_SUFFIX_SEI)) {
    OnSei(context, reader);
  } else {
    OnOtherUnit(unit, reader);
  }
  return kOk;
}

}  // namespace
}  // namespace bitstream

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  Reader reader;
  // The callback gets the Reader's address, so the Reader has to outlive the split.
  SplitWhole(AnnexBCreate(OnUnit, &reader, 0, false), {data, size});
  return 0;
}

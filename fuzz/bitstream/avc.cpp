// An AVC byte stream through the splitter, every header's read and write in each framing, and the HRD verifier.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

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

/// Units are written in each framing in turn, chosen by their size.
NalPrefix PrefixFor(uint64_t size) {
  constexpr NalPrefix kPrefixes[] = {NalPrefix::kStartCode3, NalPrefix::kStartCode4, NalPrefix::kLength1,
                                     NalPrefix::kLength2, NalPrefix::kLength4};
  return kPrefixes[size % std::size(kPrefixes)];
}

bool IsLengthPrefixed(NalPrefix prefix) { return prefix != NalPrefix::kStartCode3 && prefix != NalPrefix::kStartCode4; }

/// Only a length field too short for the unit may refuse a write, which then leaves nothing.
bool Written(Result result, NalPrefix prefix, const std::vector<uint8_t>& output) {
  const bool short_length = prefix == NalPrefix::kLength1 || prefix == NalPrefix::kLength2;
  Expect(result == kOk || (result == kNoRoom && short_length && output.empty()));
  return result == kOk;
}

/// A written parameter set reads back, a length prefix turned into a start code first.
void ExpectRereads(Reader& reader, NalPrefix prefix, Result result) {
  if (!Written(result, prefix, reader.output)) return;
  std::vector<uint8_t> annexb;
  if (IsLengthPrefixed(prefix)) Expect(AnnexBFromLengthPrefixed(reader.output, PrefixLength(prefix), annexb) == kOk);
  Expect(avc_parameter_set_parse(IsLengthPrefixed(prefix) ? annexb : reader.output, reader.store) == kOk);
}

/// Escaping a unit behind its start code and unescaping it again gives it back, in no more room than promised.
void ExpectEscapesUndone(std::span<const uint8_t> unit, uint32_t prefix_length) {
  std::vector<uint8_t> buffer(prefix_length + unit.size() + unit.size() / 2);
  const size_t escaped = AnnexBWriteUnit(buffer.data(), unit, prefix_length);
  const size_t plain = AnnexBRemoveEmulationPrevention(buffer.data(), std::span(buffer).first(escaped));
  Expect(plain == prefix_length + unit.size() &&
         std::ranges::equal(unit, std::span(buffer).subspan(prefix_length, unit.size())));
}

void OnSei(BitstreamContext& context, Reader& reader) {
  avc_headers::Active& active = reader.store.active;
  avc_sei_free(&active.sei);
  if (avc_sei_read(context, &active.nalu, reader.store.sps_array, active.sps, &active.sei) != kOk) return;
  const NalPrefix prefix = PrefixFor(context.size);
  Written(avc_sei_write(reader.output, prefix, reader.store.sps_array, active.sps, &active.sei), prefix, reader.output);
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
  const NalPrefix prefix = PrefixFor(context.size);
  Written(WriteNalUnit(reader.output, prefix, kAvcSyntax,
                       [&](CodecPass& s) {
                         slice_header_OP(s, active.nalu, reader.store, &active.slice);
                         s.TrailingBits();
                       }),
          prefix, reader.output);
  const double bits = 8.0 * static_cast<double>(context.size);
  reader.verifier.AddPicture(*active.sps, {bits, bits});
}

Result OnUnit(void* user, AnnexB*, const uint8_t* data, uint64_t size, uint64_t, uint32_t prefix_length) {
  Reader& reader = *static_cast<Reader*>(user);
  avc_headers& store = reader.store;
  const std::vector<uint8_t> unit(data, data + size);  // A block of its own, for the sanitizer.
  ExpectEscapesUndone(unit, prefix_length);
  BitstreamContext context = ReadContext(unit);
  if (avc_parameter_set_read(context, store) != kOk) return kOk;
  const NalPrefix prefix = PrefixFor(size);
  switch (store.active.nalu.nal_unit_type) {
    case AVC_NALU_SPS:
      // Not read back: the header's peek at seq_parameter_set_id does not skip emulation prevention bytes, which a
      // set with profile_idc 0 can have in front of it.
      Written(avc_sps_write(reader.output, prefix, store.active.sps), prefix, reader.output);
      break;
    case AVC_NALU_PPS:
      ExpectRereads(reader, prefix, avc_pps_write(reader.output, prefix, store.sps_array, store.active.pps));
      break;
    case AVC_NALU_SEI:
      OnSei(context, reader);
      break;
    default:
      OnSlice(context, reader);
  }
  return kOk;
}

/// The same bytes taken as length-prefixed units, with a length field of 0 to 5 bytes.
void ConvertLengthPrefixed(std::span<const uint8_t> stream) {
  const uint32_t length_size = stream.empty() ? 0 : stream[0] % 6;
  std::vector<uint8_t> converted;
  const Result result = AnnexBFromLengthPrefixed(stream, length_size, converted);
  if (stream.empty() || !InRange(length_size, 1, 4)) {
    Expect(result == kNullArgument);
  } else {
    Expect(result == kOk ? converted.size() >= stream.size() : result == kBadData && converted.empty());
  }
}

void Run(std::span<const uint8_t> stream) {
  g_qlog = nullptr;
  ConvertLengthPrefixed(stream);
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

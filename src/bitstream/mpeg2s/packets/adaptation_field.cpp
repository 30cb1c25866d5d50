/*
 * Handles the adaptation field of a transport packet in two ways. ReadOrdinary decodes the plain
 * case straight from the bytes, while Syntax walks the full layout through a Pass for reading,
 * measuring, writing or showing. Syntax handles the length, passes the flags and their optional
 * parts to ContentSyntax and from there to the extension methods, then fills the remainder with
 * stuffing. Both ways clear old flags and lists through Reset, since one object may be read into
 * repeatedly.
 */
#include "bitstream/mpeg2s/packets/adaptation_field.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/packets/time_fields.h"
#include "bitstream/registry/descriptor_factory.h"
#include "platform/big_endian.h"

namespace bitstream {
namespace {

constexpr uint8_t kPcrFlag = 0x10;
/// OPCR, splicing point, private data and extension.
constexpr uint8_t kRareFlags = 0x0F;

}  // namespace

void AdaptationField::SetFlags(uint8_t byte) {
  discontinuity_indicator = byte >> 7;
  random_access_indicator = byte >> 6 & 1;
  elementary_stream_priority_indicator = byte >> 5 & 1;
  PCR_flag = byte >> 4 & 1;
  OPCR_flag = byte >> 3 & 1;
  splicing_point_flag = byte >> 2 & 1;
  transport_private_data_flag = byte >> 1 & 1;
  adaptation_field_extension_flag = byte & 1;
}

bool AdaptationField::HasFlags() const {
  return discontinuity_indicator || random_access_indicator || elementary_stream_priority_indicator || PCR_flag ||
         OPCR_flag || splicing_point_flag || transport_private_data_flag || adaptation_field_extension_flag;
}

// PCR and the other values keep their old contents, which mean nothing while their flags are 0.
void AdaptationField::Reset(uint8_t flags) {
  SetFlags(flags);
  private_data.clear();
  af_descriptors.clear();
}

// An empty body counts as flags of 0 and succeeds with a length of 0. Every test that can give
// false comes before the first assignment, which is what leaves the object unchanged on failure.
bool AdaptationField::ReadOrdinary(std::span<const uint8_t> body) {
  const uint8_t flags = body.empty() ? 0 : body[0];
  if (flags & kRareFlags) return false;
  if (flags & kPcrFlag) {
    if (body.size() < 1 + kPcrSize) return false;
    // The base has 33 bits: 32 from body[1] to body[4] and the lowest from the top bit of body[5].
    // Bytes 00 00 00 01 followed by 80 give 1 << 1 | 1 = 3.
    const uint64_t base = uint64_t{platform::LoadBe32(&body[1])} << 1 | body[5] >> 7;
    // The mask keeps the low 9 bits and drops the 6 reserved bits between base and extension.
    const unsigned extension = platform::LoadBe16(&body[5]) & 0x1FF;
    if (extension >= kTicksPerBase) return false;
    PCR = base * kTicksPerBase + extension;
  }
  adaptation_field_length = static_cast<uint8_t>(body.size());
  Reset(flags);
  return true;
}

void AdaptationField::Syntax(Pass& s) {
  if (!s.ok()) return;
  s.LogAs(log_sources::kMpeg2sTsPacket);
  // Has to happen before the early return below: a field of length 0 carries no flag byte that
  // would overwrite the old flags.
  if (s.reading()) Reset(0);
  const ScopeGuard scope = s.Scope("adaptation_field");
  s.Bits(8, FIELD(adaptation_field_length));
  // Measure goes on despite a length of 0 if a flag is set, so that the length can grow to fit the
  // content.
  if (adaptation_field_length == 0 && !(s.measuring() && HasFlags())) return;

  const uint64_t start = s.BitPosition();
  ContentSyntax(s);
  const uint64_t used = (s.BitPosition() - start) / 8;
  s.RequireGe(FIELD(adaptation_field_length), "remainder", used);
  // With a PCR alone, used is 1 + 6 = 7. A length of 10 then gets 3 bytes of stuffing, while a
  // length of 0 is raised to 7 in Measure and fails in other passes.
  if (used <= adaptation_field_length) return s.Stuffing(adaptation_field_length - used);
  if (!s.measuring() || used > UINT8_MAX) return s.Fail(kBadData);
  adaptation_field_length = static_cast<uint8_t>(used);
}

void AdaptationField::ContentSyntax(Pass& s) {
  s.Bits(1, FIELD(discontinuity_indicator));
  s.Bits(1, FIELD(random_access_indicator));
  s.Bits(1, FIELD(elementary_stream_priority_indicator));
  s.Bits(1, FIELD(PCR_flag));
  s.Bits(1, FIELD(OPCR_flag));
  s.Bits(1, FIELD(splicing_point_flag));
  s.Bits(1, FIELD(transport_private_data_flag));
  s.Bits(1, FIELD(adaptation_field_extension_flag));
  if (PCR_flag) PCR_OP(s, FIELD(PCR));
  if (OPCR_flag) PCR_OP(s, FIELD(OPCR));
  if (splicing_point_flag) s.Bits(8, FIELD(splice_countdown));
  if (transport_private_data_flag) {
    const Pass::Region items = s.Length(8, FIELD(transport_private_data_length), {.checked = true});
    s.Objects(FIELD(private_data), kToEnd, private_data_read, {.heading = "private_data_byte"});
  }
  if (adaptation_field_extension_flag) ExtensionSyntax(s);
}

void AdaptationField::ExtensionSyntax(Pass& s) {
  s.Bits(8, FIELD(adaptation_field_extension_length));
  s.Bits(1, FIELD(ltw_flag));
  s.Bits(1, FIELD(piecewise_rate_flag));
  s.Bits(1, FIELD(seamless_splice_flag));
  s.Bits(1, FIELD(af_descriptor_not_present_flag));
  s.Reserved(4);
  if (ltw_flag) {
    s.Bits(1, FIELD(ltw_valid_flag));
    s.Bits(15, FIELD(ltw_offset));
  }
  if (piecewise_rate_flag) {
    s.Reserved(2);
    s.Bits(22, FIELD(piecewise_rate));
  }
  if (seamless_splice_flag) {
    s.Bits(4, FIELD(splice_type));
    pts_dts_OP(s, FIELD(DTS_next_AU));
  }
  ExtensionTailSyntax(s);
}

void AdaptationField::ExtensionTailSyntax(Pass& s) {
  // The flag byte, then 1 + 15 bits for ltw, 2 + 22 for the rate and 4 + 36 for the splice: at
  // most 1 + 2 + 3 + 5 = 11 bytes.
  const int fixed = 1 + (ltw_flag ? 2 : 0) + (piecewise_rate_flag ? 3 : 0) + (seamless_splice_flag ? 5 : 0);
  const int rest = adaptation_field_extension_length - fixed;
  // In Read, a length too small for the fields wraps to more than any adaptation field has room for.
  auto N = static_cast<uint8_t>(rest < 0 && !s.reading() ? 0 : rest);
  // The flag is negative: when it is 1 there are no descriptors and the rest is stuffing.
  if (af_descriptor_not_present_flag) {
    s.Stuffing(N);
  } else {
    const Pass::Region loop = s.Within(8, FIELD(N), {.checked = true});
    s.Objects(FIELD(af_descriptors), kToEnd, CreateRawDescriptor, {.heading = "af_descriptors"});
  }
  // A sum that does not fit here does not fit adaptation_field_length either, and fails there.
  if (s.measuring()) adaptation_field_extension_length = static_cast<uint8_t>(fixed + N);
}

}  // namespace bitstream

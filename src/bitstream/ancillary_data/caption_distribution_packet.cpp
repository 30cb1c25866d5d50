/*
 * Describes the layout of each part of a caption distribution packet once, in a `Syntax` that
 * serves the reading, writing, measuring and visiting passes alike. `cdp::Syntax` walks the
 * header, then the sections whose present flags are set, then the footer, whose checksum covers
 * the packet from its first byte. Measure has to come before Write, since it sets the length and
 * the counts that go out; the checksum is worked out during Write itself.
 */
#include "bitstream/ancillary_data/caption_distribution_packet.h"

#include <numeric>

#include "bitstream/ancillary_data/st2038_packet.h"
#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

constexpr uint8_t kFirstFutureSectionId = 0x75;
constexpr uint8_t kLastFutureSectionId = 0xEF;
constexpr uint8_t kMarkerBits3 = 0b111;
constexpr uint8_t kMarkerBits5 = 0b11111;

// The cut to 8 bits makes the bytes and the result add up to 0 modulo 256: 0x96 + 0x69 = 0xFF
// gives 0x01.
uint8_t NegatedSum(std::span<const uint8_t> bytes) {
  return static_cast<uint8_t>(-std::accumulate(bytes.begin(), bytes.end(), 0u));
}

/// Reserved bits that must be ones.
void Ones(Pass& s, unsigned bits) { s.RequireEq("reserved", s.Reserved(bits), "ones", BitMask(bits)); }

/// Marker bits, which the renderings show under their name.
void Marker(Pass& s, unsigned bits, const char* name, const char* value_name, uint8_t value) {
  // The bits have no field in the object, so a visitor is shown a local copy; the other passes
  // check the constant instead.
  if (s.visiting()) {
    uint8_t shown = value;  // JSON read drops it.
    return s.Bits(bits, name, shown);
  }
  s.RequireEq(name, s.Reserved(bits, value), value_name, value);
}

// A section is an id, a length byte and a body that is stepped over unread. An id outside the
// range fails, and that includes a known section out of place: if `ccdata_present` is 0 but a 0x72
// section follows, it ends up here and is refused.
void FutureSections(Pass& s) {
  if (!s.reading()) return;
  s.LogAs(log_sources::kAncillaryHeaders, "FutureSection_OP_READ");
  while (s.ok() && s.BytesLeft() > 0 && PeekBits(s.context(), 8) != cdp_footer::kId) {
    const uint64_t id = s.Reserved(8, 0);
    s.RequireGe("future_section_id", id, "0x75", kFirstFutureSectionId);
    s.RequireLe("future_section_id", id, "0xEF", kLastFutureSectionId);
    s.Stuffing(s.Reserved(8, 0));
  }
  s.LogAs(log_sources::kAncillaryHeaders);
}

}  // namespace

// The last byte is left out because it is the checksum itself. The test for an empty packet keeps
// `size() - 1` from wrapping.
uint8_t CdpChecksum(std::span<const uint8_t> packet) {
  return packet.empty() ? 0 : NegatedSum(packet.first(packet.size() - 1));
}

Result FutureSection_OP_READ(BitstreamContext& context) {
  Pass pass(Pass::kRead, context);
  FutureSections(pass);
  return pass.result();
}

// The three present flags decide which sections `cdp::Syntax` expects. They are not derived from
// the sections, so a filled section whose flag is 0 is not written.
void cdp_header::Syntax(Pass& s) {
  const auto group = s.Group("cdp_header");
  s.LogAs(log_sources::kAncillaryHeaders);
  s.Bits(16, FIELD(cdp_identifier));
  s.RequireEq(FIELD(cdp_identifier), "0x9669", kIdentifier);
  s.Bits(8, FIELD(cdp_length));
  s.Bits(4, FIELD(cdp_frame_rate));
  Ones(s, 4);
  s.Bits(1, FIELD(time_code_present));
  s.Bits(1, FIELD(ccdata_present));
  s.Bits(1, FIELD(svcinfo_present));
  s.Bits(1, FIELD(svc_info_start));
  s.Bits(1, FIELD(svc_info_change));
  s.Bits(1, FIELD(svc_info_complete));
  s.Bits(1, FIELD(caption_service_active));
  Ones(s, 1);
  s.Bits(16, FIELD(cdp_hdr_sequence_cntr));
}

// Five bytes with the id. Each time value is split into a tens and a units digit, so 12 hours is
// `tc_10hrs` 1 and `tc_1hrs` 2. The digits are not checked for range.
void time_code_section::Syntax(Pass& s) {
  const auto group = s.Group("time_code_section");
  s.LogAs(log_sources::kAncillaryHeaders);
  s.Bits(8, FIELD(time_code_section_id));
  s.RequireEq(FIELD(time_code_section_id), "0x71", kId);
  Ones(s, 2);
  s.Bits(2, FIELD(tc_10hrs));
  s.Bits(4, FIELD(tc_1hrs));
  Ones(s, 1);
  s.Bits(3, FIELD(tc_10min));
  s.Bits(4, FIELD(tc_1min));
  s.Bits(1, FIELD(tc_field_flag));
  s.Bits(3, FIELD(tc_10sec));
  s.Bits(4, FIELD(tc_1sec));
  s.Bits(1, FIELD(drop_frame_flag));
  // Unlike the other reserved bits of the section, this one must be zero.
  s.RequireEq("reserved", s.Reserved(1, 0), FIELD(0));
  s.Bits(2, FIELD(tc_10fr));
  s.Bits(4, FIELD(tc_1fr));
}

void ccdata_section::Syntax(Pass& s) {
  const auto group = s.Group("ccdata_section");
  s.LogAs(log_sources::kAncillaryHeaders);
  s.Bits(8, FIELD(ccdata_id));
  s.RequireEq(FIELD(ccdata_id), "0x72", kId);
  Marker(s, 3, "marker_bits_3", "0b111", kMarkerBits3);
  // The marker and the count share one byte and each entry takes three, so 20 entries make a
  // section of 2 + 20 * 3 = 62 bytes.
  s.List(FIELD(entries), s.Count(5, FIELD(cc_count), entries), {.item = "entry"}, [&](Entry& entry) {
    Marker(s, 5, "marker_bits_5", "0b11111", kMarkerBits5);
    s.Bits(1, FIELD(entry.cc_valid));
    s.Bits(2, FIELD(entry.cc_type));
    s.Bits(8, FIELD(entry.cc_data_1));
    s.Bits(8, FIELD(entry.cc_data_2));
  });
}

void ccsvcinfo_section::Syntax(Pass& s) {
  const auto group = s.Group("ccsvcinfo_section");
  s.LogAs(log_sources::kAncillaryHeaders);
  s.Bits(8, FIELD(ccsvcinfo_id));
  s.RequireEq(FIELD(ccsvcinfo_id), "0x73", kId);
  Ones(s, 1);
  s.Bits(1, FIELD(svc_info_start));
  s.Bits(1, FIELD(svc_info_change));
  s.Bits(1, FIELD(svc_info_complete));
  s.List(FIELD(entries), s.Count(4, FIELD(svc_count), entries), {.item = "entry"}, [&](Entry& entry) {
    Ones(s, 1);
    s.Bits(1, FIELD(entry.csn_size));
    // Both forms fill the rest of the byte, so an entry is 7 bytes long whichever is used.
    // `csn_size` must be known before the number is read.
    if (entry.csn_size) {
      Ones(s, 1);
      s.Bits(5, FIELD(entry.caption_service_number));
    } else {
      s.Bits(6, FIELD(entry.caption_service_number));
    }
    s.Bits(8, FIELD(entry.svc_data_byte_1));
    s.Bits(8, FIELD(entry.svc_data_byte_2));
    s.Bits(8, FIELD(entry.svc_data_byte_3));
    s.Bits(8, FIELD(entry.svc_data_byte_4));
    s.Bits(8, FIELD(entry.svc_data_byte_5));
    s.Bits(8, FIELD(entry.svc_data_byte_6));
  });
}

void cdp_footer::Syntax(Pass& s, uint64_t start) {
  const auto group = s.Group("cdp_footer");
  s.LogAs(log_sources::kAncillaryHeaders);
  s.Bits(8, FIELD(cdp_footer_id));
  s.RequireEq(FIELD(cdp_footer_id), "0x74", kId);
  s.Bits(16, FIELD(cdp_ftr_sequence_cntr));
  const BitstreamContext& context = s.context();
  // The cursor stands just before the checksum byte, so the sum covers everything written since
  // `start`. It must be set before the next line writes it.
  if (s.writing() && s.ok()) packet_checksum = NegatedSum({context.begin + start, context.cursor});
  s.Bits(8, FIELD(packet_checksum));
  if (s.reading() && s.ok()) {
    const uint8_t checksum = CdpChecksum({context.begin + start, context.begin + context.size});
    s.RequireEq(FIELD(packet_checksum), "checksum", checksum);
  }
}

void cdp::Syntax(Pass& s) {
  const auto group = s.Group("cdp");
  const uint64_t start = s.BitPosition() / 8;
  header.Walk(s);
  if (header.time_code_present) time_code.Walk(s);
  if (header.ccdata_present) ccdata.Walk(s);
  if (header.svcinfo_present) ccsvcinfo.Walk(s);
  FutureSections(s);
  // Called directly rather than through `Walk`, to hand over `start`: the plain `Syntax` would sum
  // from the beginning of the buffer.
  footer.Syntax(s, start);
  if (!s.measuring()) return;
  // The length is known only at the end, but its field has a fixed width, so setting it late does
  // not change the size. With a time code and 20 caption entries it is 7 + 5 + 62 + 4 = 78.
  const uint64_t length = s.BitPosition() / 8 - start;
  if (length > UINT8_MAX) return s.Fail(kBadData);
  header.cdp_length = static_cast<uint8_t>(length);
}

}  // namespace bitstream

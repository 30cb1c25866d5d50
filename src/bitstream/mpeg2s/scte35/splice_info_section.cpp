#include "bitstream/mpeg2s/scte35/splice_info_section.h"

#include <tuple>

#include "bitstream/common/log_sources.h"
#include "bitstream/registry/descriptor_factory.h"

namespace bitstream {

SpliceInfoSection::SpliceInfoSection(uint16_t length, uint8_t sap, uint8_t protocol, uint8_t encrypted,
                                     uint8_t algorithm, uint64_t adjustment, uint8_t control_word,
                                     uint16_t authorization_tier, Shared<SpliceCommand> command, uint16_t loop_length,
                                     std::vector<Shared<SpliceDescriptor>> loop, std::vector<uint8_t> stuffing,
                                     uint32_t encrypted_crc, uint32_t crc)
    : SectionOf(length, 0, 0, 0, 0, crc),
      sap_type(sap),
      protocol_version(protocol),
      encrypted_packet(encrypted),
      encryption_algorithm(algorithm),
      pts_adjustment(adjustment),
      cw_index(control_word),
      tier(authorization_tier),
      splice_command(std::move(command)),
      descriptor_loop_length(loop_length),
      splice_descriptors(std::move(loop)),
      alignment_stuffing(std::move(stuffing)),
      E_CRC_32(encrypted_crc) {}

void SpliceInfoSection::Syntax(Pass& s) {
  s.LogAs(log_sources::kSignallingSections);
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_splice_info_section));
  uint8_t private_indicator = 0;
  s.Bits(1, FIELD(private_indicator));
  s.RequireEq(FIELD(private_indicator), FIELD(0));
  s.Bits(2, FIELD(sap_type));
  s.Bits(12, FIELD(section_length));
  s.Bits(8, FIELD(protocol_version));
  s.Bits(1, FIELD(encrypted_packet));
  s.Bits(6, FIELD(encryption_algorithm));
  s.Bits(33, FIELD(pts_adjustment));
  s.Bits(8, FIELD(cw_index));
  s.Bits(12, FIELD(tier));
  Command(s);
  Descriptors(s);
  s.Rest(FIELD(alignment_stuffing));
  if (encrypted_packet) s.Fail(kNotImplemented);
}

void SpliceInfoSection::Command(Pass& s) {
  if (!s.ok()) return;
  if (!s.filling()) return splice_command ? s.Nested(*splice_command) : s.Fail(kBadData);

  const uint32_t type = PeekTag(s.context(), "splice_command_type", 12, 8).value_or(SpliceCommand::kNull);
  std::shared_ptr<SpliceCommand> command = NewSpliceCommand(static_cast<uint8_t>(type));
  if (!command) return s.Fail(kNotImplemented);
  s.Nested(*command);
  if (s.ok()) splice_command = std::move(command);
}

void SpliceInfoSection::Descriptors(Pass& s) {
  const auto make = [](BitstreamContext& context) {
    return std::static_pointer_cast<SpliceDescriptor>(ReadDescriptor(context, TABLE_ID_splice_info_section));
  };
  const Pass::Region loop = s.Length(16, FIELD(descriptor_loop_length), {.checked = true});
  s.Objects(FIELD(splice_descriptors), kToEnd, make, {.heading = "splice_descriptors"});
}

bool SpliceInfoSection::operator==(const SpliceInfoSection& other) const {
  const auto fields = [](const SpliceInfoSection& s) {
    return std::tie(s.sap_type, s.encrypted_packet, s.encryption_algorithm, s.pts_adjustment, s.cw_index, s.tier,
                    s.splice_command, s.descriptor_loop_length, s.splice_descriptors, s.alignment_stuffing);
  };
  return Section::operator==(other) && fields(*this) == fields(other) &&
         (!encrypted_packet || E_CRC_32 == other.E_CRC_32);
}

}  // namespace bitstream

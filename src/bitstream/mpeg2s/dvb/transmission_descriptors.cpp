/*
 * Lays out small descriptors, from single codes to plain byte runs. Where a run has no count of
 * its own, the descriptor length sets its end.
 */
#include "bitstream/mpeg2s/dvb/transmission_descriptors.h"

namespace bitstream {

void ScramblingDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(scrambling_mode)); }

void EcmRepetitionRateDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(CA_system_id));
  s.Bits(16, FIELD(ECM_repetition_rate));
  s.Rest(FIELD(private_data_byte));
}

void FtaContentManagementDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(user_defined));
  s.Reserved(3);
  s.Bits(1, FIELD(do_not_scramble));
  s.Bits(2, FIELD(control_remote_access_over_internet));
  s.Bits(1, FIELD(do_not_apply_revocation));
}

void ProtectionMessageDescriptor::Syntax(Pass& s) {
  s.Reserved(4);
  s.CountedBytes(4, FIELD(component_count), FIELD(component_tag));
}

void ShortSmoothingBufferDescriptor::Syntax(Pass& s) {
  s.Bits(2, FIELD(sb_size));
  s.Bits(6, FIELD(sb_leak_rate));
  // The number of bytes left must be taken before Stuffing consumes them. Their values are not
  // kept: 0xFF stands in for each.
  if (s.reading()) reserved_bytes.assign(s.BytesLeft(), 0xFF);
  s.Stuffing(reserved_bytes.size());
}

void StuffingDescriptor::Syntax(Pass& s) {
  s.Rest(FIELD(stuffing_bytes));
  // The length follows the list here, so JSON input need not state a matching one.
  if (s.reading_json()) descriptor_length = static_cast<uint8_t>(stuffing_bytes.size());
}

void DsngDescriptor::Syntax(Pass& s) { s.Rest(FIELD(byte)); }

}  // namespace bitstream

#include "bitstream/mpeg2s/dvb/multiplex_descriptors.h"

namespace bitstream {

void TransportStreamDescriptor::Syntax(Pass& s) { s.Rest(FIELD(byte)); }

void PartialTransportStreamDescriptor::Syntax(Pass& s) {
  s.Reserved(2);
  s.Bits(22, FIELD(peak_rate));
  s.Reserved(2);
  s.Bits(22, FIELD(minimum_overall_smoothing_rate));
  s.Reserved(2);
  s.Bits(14, FIELD(maximum_overall_smoothing_buffer));
}

void PrivateDataSpecifierDescriptor::Syntax(Pass& s) { s.Bits(32, FIELD(private_data_specifier)); }

}  // namespace bitstream

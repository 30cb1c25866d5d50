/*
 * Lays out the tuning data of DVB-C and C2 in whole bytes. The C2 part is shared, so a change to
 * it alters both C2 descriptors.
 */
#include "bitstream/mpeg2s/dvb/cable_delivery_descriptors.h"

namespace bitstream {

void CableDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(frequency));
  s.Reserved(12);
  s.Bits(4, FIELD(FEC_outer));
  s.Bits(8, FIELD(modulation));
  s.Bits(28, FIELD(symbol_rate));
  s.Bits(4, FIELD(FEC_inner));
}

// Takes 7 bytes; the last three fields share one.
void C2Tuning::TuningSyntax(Pass& s) {
  s.Bits(8, FIELD(plp_id));
  s.Bits(8, FIELD(data_slice_id));
  s.Bits(32, FIELD(C2_System_tuning_frequency));
  s.Bits(2, FIELD(C2_System_tuning_frequency_type));
  s.Bits(3, FIELD(active_OFDM_symbol_duration));
  s.Bits(3, FIELD(guard_interval));
}

void C2BundleDeliverySystemDescriptor::Syntax(Pass& s) {
  // Entries are 7 bytes of tuning plus 1 for the flag. No count is sent: as many entries are read
  // as fit.
  s.List(FIELD(C2_system_loop), Fitting(8), [&](C2System& system) {
    system.TuningSyntax(s);
    s.Bits(1, FIELD(system.primary_channel));
    s.Reserved(7, 0);
  });
}

}  // namespace bitstream

/*
 * Checks the delivery system descriptors for satellite, cable and terrestrial networks, and those
 * for cells, by matching hand-packed bytes with the fields they should yield. Most cases go
 * through ExpectWire, which takes the bytes, the expected fields and, where writing gives other
 * bytes than were read, the rewritten form. ExpectRefused covers lengths too short for the fields
 * they must hold. A few cases build an object directly, to reach states that no input bytes
 * produce. Nothing is shared between tests, so each can run alone.
 */
#include "bitstream/mpeg2s/dvb/cable_delivery_descriptors.h"
#include "bitstream/mpeg2s/dvb/satellite_delivery_descriptors.h"
#include "bitstream/mpeg2s/dvb/terrestrial_delivery_descriptors.h"
#include "bitstream/support/wire_check.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;

TEST(DeliveryDescriptors, Satellite) {
  // B6 is 1 01 10 1 10: east flag, polarization 1, roll-off 2, modulation system 1, modulation
  // type 2. In the last four bytes the symbol rate fills 28 bits and FEC_inner the low four.
  ExpectWire<SatelliteDeliverySystemDescriptor>("43 0B 01175000 0192 B6 02750003",
                                                "frequency=0x01175000 orbital_position=0x192 west_east_flag=1 "
                                                "polarization=1 roll_off=2 modulation_system=1 modulation_type=2 "
                                                "symbol_rate=0x275000 FEC_inner=3");
  // With modulation system 0 the roll-off bits have no meaning. B9 has them as 11, they read as
  // absent, and writing clears them, which gives A1.
  ExpectWire<SatelliteDeliverySystemDescriptor>("43 0B 01175000 0192 B9 02750003", "roll_off=- modulation_system=0",
                                                {.rewritten = "43 0B 01175000 0192 A1 02750003"});
  ExpectWire<S2SatelliteDeliverySystemDescriptor>("79 01 1E", "TS_GS_mode=2 timeslice_number=-");
  // FE1234 is six reserved bits and an 18-bit index, hence 0x21234. CD has the timeslice bit at 0
  // where 1E above has it at 1, and 0 means that a timeslice number follows.
  ExpectWire<S2SatelliteDeliverySystemDescriptor>(
      "79 06 CD FE1234 56 78", "scrambling_sequence_index=0x21234 input_stream_identifier=0x56 timeslice_number=0x78");
}

TEST(DeliveryDescriptors, S2x) {
  using S2x = S2xSatelliteDeliverySystemDescriptor;
  // 88 holds the profiles in its top five bits, 10001 or 17. A1 is mode 2 with the scrambling flag
  // set, so an index comes before the frequency. In D5 the fourth bit brings in the input stream
  // identifier, and mode 2 adds the timeslice number.
  ExpectWire<S2x>(
      "7F 13 17 88 A1 031234 01175000 0192 D5 00275000 07 09",
      "reciever_profiles=17 S2X_mode=2 TS_GS_S2X_mode=1 scrambling_sequence_index=0x31234 polarization=2 roll_off=5 "
      "symbol_rate=0x275000 input_stream_identifier=7 timeslice_number=9");
  // Mode 3 adds bonded channels behind a count stored minus one, so 01 means two. 92 has its
  // stream flag set and is followed by identifier 05; 23 has it clear, so that entry is a byte
  // shorter.
  ExpectWire<S2x>(
      "7F 26 17 08 C0 01175000 0192 00 00275000 01  01200000 0130 92 00300000 05  01300000 0130 23 00220000",
      "channel_bondings.#=2 channel_bondings.0.input_stream_identifier=5 channel_bondings.1.roll_off=3");
  // The content of the reserved bytes is not kept, only their number: the length stays 0x10 and
  // zeros are written.
  ExpectWire<S2x>("7F 10 17 08 40 01175000 0192 00 00275000 AABB", "reserved_bytes=-",
                  {.rewritten = "7F 10 17 08 40 01175000 0192 00 00275000 0000", .lossy_json = true});
  ExpectRefused<S2x>("7F 0D 17 08 40 01175000 0192 00 002750", "descriptor_length(13) >= N(14)");

  // Values behind a clear scrambling flag, or bondings outside mode 3, must not make two
  // descriptors differ.
  S2x unselected;
  unselected.scrambling_sequence_index = 1;
  unselected.channel_bondings.resize(1);
  EXPECT_TRUE(DescriptorEqual(unselected, S2x()));

  // Since the count is stored minus one, an empty list cannot be expressed in mode 3, and writing
  // fails instead.
  S2x unbonded;
  unbonded.S2X_mode = 3;
  test::Bytes bytes;
  EXPECT_EQ(AppendBytes(unbonded, bytes), kBadData);
}

TEST(DeliveryDescriptors, S2xv2StaysOnByteBoundariesInEveryMode) {
  using S2xv2 = S2xv2SatelliteDeliverySystemDescriptor;
  // 2B is mode 2, stream flag 1 and roll-off 3. C5 is 1 10 00101: scrambling selector, TS_GS mode
  // 2, profile 5. The bond value 1 in 16 brings in the secondary systems, counted minus one: 01
  // stands for 10 and 11.
  ExpectWire<S2xv2>("7F 21 24 01020304 2B 16 C5 ABCDEF 01175000 00275000 07 021234 09 01 0000000A 0000000B",
                    "delivery_system_id=0x01020304 S2Xv2_mode=2 roll_off=3 NCR_version=1 polarization=2 "
                    "TS_GS_S2X_mode=2 reciever_profiles=5 "
                    "scrambling_sequence_index=0x21234 timeslice_number=9 secondary_delivery_system_id=[10,11]");
  // Mode 4 has superframe fields instead. The two scrambling indexes are 20 bits wide, and AF
  // gives its top five bits, 10101 or 21, to the pilots.
  ExpectWire<S2xv2>("7F 1B 24 01020304 40 00 25 ABCDEF 01175000 00275000 11 012345 06789A AF",
                    "scrambling_sequence_selector=- satellite_id=0xABCDEF reference_scrambling_index=0x12345 SFFI=- "
                    "payload_scrambling_index=0x6789A superframe_pilots_WH_sequence_number=21");
  // Mode 5 also has a timeslice number. The high bits of C12345 bring in SFFI, the top four bits
  // of B6789A, and the beam hopping plan id.
  ExpectWire<S2xv2>("7F 20 24 01020304 50 00 25 ABCDEF 01175000 00275000 09 11 C12345 B6789A 0000002A AF",
                    "timeslice_number=9 SOSF_WH_sequence_number=0x11 SFFI=11 beamhopping_time_plan_id=42");
  // EN 300 468 (V1.17.1) gives two of the bits before NCR_version to postamble_PLI and NCR_reference.
  ExpectWire<S2xv2>("7F 13 24 01020304 00 2A 05 ABCDEF 01175000 00275000",
                    "postamble_PLI=0 NCR_reference=1 NCR_version=0 channel_bond=2 polarization=2");
  // 5A is 0101 1010 where 2A above is 0010 1010, so the three bits in front of the bond value
  // change from 0 0 1 0 to 0 1 0 1 and would expose a swapped pair.
  ExpectWire<S2xv2>("7F 13 24 01020304 00 5A 05 ABCDEF 01175000 00275000",
                    "postamble_PLI=1 NCR_reference=0 NCR_version=1 channel_bond=2 polarization=2");
  ExpectRefused<S2xv2>("7F 12 24 01020304 10 00 25 ABCDEF 01175000 00275000", "descriptor_length(18) >= N(19)");
}

TEST(DeliveryDescriptors, Cable) {
  ExpectWire<CableDeliverySystemDescriptor>(
      "44 0B 03120000 FFF2 05 0068750F",
      "frequency=0x03120000 FEC_outer=2 modulation=5 symbol_rate=0x68750 FEC_inner=15");
  // 8B is 10 001 011, which gives tuning type 2, symbol duration 1 and guard interval 3.
  ExpectWire<C2DeliverySystemDescriptor>(
      "7F 08 0D 01 02 1C4FECC0 8B",
      "data_slice_id=2 C2_System_tuning_frequency=475000000 C2_System_tuning_frequency_type=2 "
      "active_OFDM_symbol_duration=1 guard_interval=3");
  ExpectWire<C2BundleDeliverySystemDescriptor>("7F 11 16 01 02 1C4FECC0 8B 80 03 04 00000001 00 00",
                                               "C2_system_loop.0.primary_channel=1 C2_system_loop.1.plp_id=3");
}

TEST(DeliveryDescriptors, Terrestrial) {
  // The three packed bytes are 001 1 0 1 11, 10 001 010 and 011 10 10 1, with the two low bits of
  // the first reserved.
  ExpectWire<TerrestrialDeliverySystemDescriptor>(
      "5A 0B 02D34440 37 8A 75 FFFFFFFF",
      "centre_frequency=47400000 bandwidth=1 priority=1 time_slicing_indicator=0 mpe_fec_indicator=1 constellation=2 "
      "hierarchy_information=1 "
      "code_rate_hp_stream=2 code_rate_lp_stream=3 guard_interval=2 transmission_mode=2 other_frequency_flag=1");
  // The first byte of each loop entry picks its form. 1F is TDM without interleaver. FF is OFDM
  // with the short interleaver, where 2B gives only a multiplier of 10. 5F is TDM with the full
  // one, whose four bytes 0420C105 split into 6, 6, 6, 8 and 6 bits: 1, 2, 3, 4 and 5.
  ExpectWire<ShDeliverySystemDescriptor>(
      "7F 10 05 9F  1F 6E55  FF 5B4D 2B  5F 0001 0420C105",
      "diverisy_mode=9 modulation_loop.0.TDM.roll_off=2 modulation_loop.0.TDM.code_rate=9 "
      "modulation_loop.0.TDM.symbol_rate=10 "
      "modulation_loop.1.OFDM.constellation_and_hierarchy=5 modulation_loop.1.interleaver.common_multiplier=10 "
      "modulation_loop.1.interleaver.nof_slices=- modulation_loop.2.interleaver.nof_slices=3 "
      "modulation_loop.2.interleaver.non_late_increments=5");
  ExpectWire<T2MI_descriptor>("7F 06 11 05 02 01 AABB",
                              "t2mi_stream_id=5 num_t2mi_streams_minus_one=2 pcr_iscr_common_clock_flag=1",
                              {.rewritten = "7F 04 11 05 02 01"});
  ExpectRefused<T2MI_descriptor>("7F 03 11 05 02", "descriptor_length(3) >= payload_len(4)");
}

TEST(DeliveryDescriptors, T2) {
  using T2 = T2DeliverySystemDescriptor;
  ExpectWire<T2>("7F 04 04 01 1234", "plp_id=1 t2_system_id=0x1234 tfs_flag=-");
  // The tfs bit of 76 is 0, so a cell has a single frequency with no loop length before it. The
  // first cell's 0A covers two subcells of 5 bytes.
  ExpectWire<T2>("7F 1E 04 01 1234 4F 76 0001 02D34440 0A 01 0000000A 02 0000000B 0002 00000003 00",
                 "siso_miso=1 bandwidth=3 guard_interval=3 transmission_mode=5 "
                 "cells.0.subcells.1.transposer_frequency=11 cells.1.centre_frequency=3");
  // The two bytes behind the second frequency are passed over.
  ExpectWire<T2>("7F 14 04 01 1234 03 01 0001 0A 00000005 00000006 AABB 00",
                 "cells.#=1 cells.0.centre_frequencies=[5,6] cells.0.subcells.#=0",
                 {.rewritten = "7F 12 04 01 1234 03 01 0001 08 00000005 00000006 00"});
  // With the tfs bit set a cell must list at least one frequency, so a loop length of 0 is
  // refused.
  ExpectRefused<T2>("7F 0A 04 01 1234 03 01 0001 00 00", "c.frequency_loop_length(0) >= ((32) / 8)(4)");

  // A length with room for the transmission parameters brings them in, zeroed, when the descriptor is written.
  T2 lengthened;
  lengthened.descriptor_length = 5;
  test::Bytes buffer(8);
  BitstreamContext context = WriteContext(buffer);
  EXPECT_EQ(lengthened.Write(context), kOk);
  EXPECT_EQ(lengthened.unique_t2_params, T2::UniqueT2Params());
  // The 03 comes from two reserved bits that are written as ones below the zero siso_miso and
  // bandwidth.
  EXPECT_EQ(buffer, test::Hex("7F 05 04 00 0000 03 00"));
}

TEST(DeliveryDescriptors, Cells) {
  ExpectWire<FrequencyListDescriptor>("62 09 FF 00000005 00000006", "coding_type=3 centre_frequencies=[5,6]");
  // Extents are pairs of 12-bit values: 333444 is 0x333 and 0x444. The loop length 0x10 covers two
  // subcells of 8 bytes, and the second cell has none.
  ExpectWire<CellListDescriptor>(
      "6C 24 0001 1111 2222 333444 10 01 0005 0006 007008 02 0000 0000 000009  0002 0000 0000 000000 00",
      "cells.#=2 cells.0.cell_longitude=0x2222 cells.0.cell_extent_of_longitude=0x444 "
      "cells.0.subcells.0.subcell_extent_of_latitude=7 "
      "cells.0.subcells.1.subcell_extent_of_longitude=9");
  ExpectWire<CellFrequencyLinkDescriptor>("6D 11 0001 00000005 0A 01 00000006 02 00000007",
                                          "cells.0.subcells.1.transposer_frequency=7");
  // A loop of 7 bytes holds one 5-byte subcell and two bytes over. The next cell must start behind
  // them, and the rewritten loop length is 5.
  ExpectWire<CellFrequencyLinkDescriptor>("6D 15 0001 00000005 07 01 00000006 AABB 0002 00000007 00",
                                          "cells.0.subcells.#=1 cells.1.frequency=7",
                                          {.rewritten = "6D 13 0001 00000005 05 01 00000006 0002 00000007 00"});
  // The loop length 0x1C is 12 + 16. 23 is 001 0 0011, so the first change has no invariant
  // stream, while 50 is 010 1 0000 and its set bit adds two 16-bit ids.
  ExpectWire<NetworkChangeNotifyDescriptor>(
      "7F 23 07 0001 1C 01 02 C079124500 013000 23 04  05 06 0000000000 000000 50 07 0008 0009  0002 00",
      "cells.#=2 cells.0.network_changes.0.start_time_of_change=0xC079124500 "
      "cells.0.network_changes.0.reciever_category=1 "
      "cells.0.network_changes.0.change_type=3 cells.0.network_changes.1.invariant_ts_onid=9");
  // The descriptor length of 16 is right here, so it is the inner loop, one byte short of a
  // 12-byte change, that refuses.
  ExpectRefused<NetworkChangeNotifyDescriptor>("7F 10 07 0001 0B 01 02 C079124500 013000 23 04",
                                               "c.loop_length(11) >= N(12)");
}

}  // namespace
}  // namespace bitstream

// The payloads of T2-MI packets (ETSI TS 102 773), but individual addressing, which has a header of its own.
// A payload is read from a context that ends where the payload does; the CRC-32 behind it is not part of it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/common/stream.h"

namespace bitstream {

/// The payload classes chosen by `packet_type`.
struct T2MI_payload : SyntaxObject {
  bool operator==(const T2MI_payload&) const = default;
};

/// Packet type 0x00. The baseband frame behind these three bytes is not part of the object.
struct BasebandFrame : T2MI_payload {
  uint8_t frame_idx{};
  uint8_t plp_id{};
  uint8_t intl_frame_start{};

  BasebandFrame() = default;
  BasebandFrame(uint8_t frame, uint8_t plp, uint8_t frame_start)
      : frame_idx(frame), plp_id(plp), intl_frame_start(frame_start) {}

  void Syntax(Pass& s) override;
  bool operator==(const BasebandFrame&) const = default;
};

/// One sample: two 12-bit values in two's complement.
struct IQ_data : SyntaxObject {
  int16_t I{};
  int16_t Q{};

  IQ_data() = default;
  IQ_data(int16_t i, int16_t q) : I(i), Q(q) {}

  void Syntax(Pass& s) override;
  bool operator==(const IQ_data&) const = default;
};

/// Packet type 0x01. The samples run to the end of the payload; a remainder of one or two bytes is not read.
struct AuxiliaryStreamIQData : T2MI_payload {
  uint8_t frame_idx{};
  uint8_t aux_id{};
  std::vector<IQ_data> aux_stream_data;

  AuxiliaryStreamIQData() = default;
  AuxiliaryStreamIQData(uint8_t frame, uint8_t aux, std::vector<IQ_data> samples)
      : frame_idx(frame), aux_id(aux), aux_stream_data(std::move(samples)) {}

  void Syntax(Pass& s) override;
  bool operator==(const AuxiliaryStreamIQData&) const = default;
};

/// Packet type 0x20: a time counted from 2000-01-01.
struct DVBT2_timestamp : T2MI_payload {
  uint8_t bw{};
  uint64_t seconds_since_2000{};  ///< 40 bits.
  uint32_t subseconds{};          ///< 27 bits, in a unit that `bw` chooses.
  uint16_t utco{};                ///< 13 bits: the leap seconds between TAI and UTC.
  /// Derived by Read: the seconds above the subseconds, cut to 64 bits.
  uint64_t combined_time{};
  /// Derived by Read: every bit of the three time fields is set.
  bool all_ones{};

  DVBT2_timestamp() = default;
  DVBT2_timestamp(uint8_t bandwidth, uint64_t seconds, uint32_t sub, uint16_t offset)
      : bw(bandwidth), seconds_since_2000(seconds), subseconds(sub), utco(offset) {}

  void Syntax(Pass& s) override;
  /// The derived values do not count.
  bool operator==(const DVBT2_timestamp& other) const {
    return bw == other.bw && seconds_since_2000 == other.seconds_since_2000 && subseconds == other.subseconds &&
           utco == other.utco;
  }
};

/// Packet type 0x10: the L1 signalling of the frame. Each length counts bits; its bytes are the length rounded up.
struct L1_current : T2MI_payload {
  static constexpr size_t kL1PreSize = 21;

  uint8_t frame_idx{};
  std::array<uint8_t, kL1PreSize> L1PRE{};
  uint16_t L1CONF_LEN{};
  std::vector<uint8_t> L1CONF;
  uint16_t L1DYN_CURR_LEN{};
  std::vector<uint8_t> L1DYN_CURR;
  uint16_t L1EXT_LEN{};
  std::vector<uint8_t> L1EXT;

  void Syntax(Pass& s) override;
  bool operator==(const L1_current&) const = default;
};

/// One in-band signalling block of `L1_future`.
struct InBand : SyntaxObject {
  uint8_t PLP_ID{};
  uint16_t INBAND_LEN{};  ///< In bits.
  std::vector<uint8_t> INBAND;

  void Syntax(Pass& s) override;
  bool operator==(const InBand&) const = default;
};

/// Packet type 0x11: the dynamic L1 signalling of the next frames.
struct L1_future : T2MI_payload {
  uint8_t frame_idx{};
  uint16_t L1DYN_NEXT_LEN{};  ///< In bits.
  std::vector<uint8_t> L1DYN_NEXT;
  uint16_t L1DYN_NEXT2_LEN{};  ///< In bits.
  std::vector<uint8_t> L1DYN_NEXT2;
  uint8_t NUM_INBAND{};
  std::vector<InBand> INBAND;

  void Syntax(Pass& s) override;
  bool operator==(const L1_future&) const = default;
};

/// Packet type 0x30: a future extension frame part without data.
struct FEF_part_null : T2MI_payload {
  uint8_t fef_idx{};
  uint8_t s1_field{};
  uint8_t s2_field{};

  void Syntax(Pass& s) override;
  bool operator==(const FEF_part_null&) const = default;
};

/// Packet type 0x31: the same with I/Q samples up to the end of the payload.
struct FEF_part_IQ_data : FEF_part_null {
  std::vector<IQ_data> fef_part_data;

  void Syntax(Pass& s) override;
  bool operator==(const FEF_part_IQ_data&) const = default;
};

}  // namespace bitstream

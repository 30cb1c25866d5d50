/*
 * Lays out the payload that follows a packet header, one Syntax per payload class. The order of
 * the calls in a Syntax is the order of the fields in the stream, and reserved bits are walked
 * too, to keep later fields in place. Variable parts come in two forms: byte strings behind a
 * 16-bit length in bits, and I/Q samples that fill what is left of the payload.
 */
#include "bitstream/dvb_t2mi/t2mi_payloads.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"
#include "bitstream/dvb_t2mi/t2mi_packet.h"

namespace bitstream {
namespace {

// The two 12-bit values of one IQ_data.
constexpr unsigned kSampleBytes = 3;
constexpr unsigned kSubsecondBits = 27;

/// A length in bits and the bytes that it rounds up to. Measure fails bytes that the length does not cover.
void BitLengthBytes(Pass& s, const char* length_name, uint16_t& length, const char* name, std::vector<uint8_t>& bytes) {
  s.Bits(16, length_name, length);
  // The sum is computed as int, so the largest length does not wrap: 65535 bits give 8192 bytes,
  // and 9 bits give 2.
  s.Bytes(name, bytes, (length + 7) / 8);
}

// Both FEF payloads start with these 24 bits; 9 of them are reserved, so `s1_field` starts one bit
// into the third byte.
void FefHeader(Pass& s, FEF_part_null& part) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(part.fef_idx));
  T2miReserved(s, 9);
  s.Bits(3, FIELD(part.s1_field));
  s.Bits(4, FIELD(part.s2_field));
}

}  // namespace

void BasebandFrame::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(frame_idx));
  s.Bits(8, FIELD(plp_id));
  s.Bits(1, FIELD(intl_frame_start));
  T2miReserved(s, 7);
}

void IQ_data::Syntax(Pass& s) {
  s.Bits(12, FIELD(I));
  s.Bits(12, FIELD(Q));
}

void AuxiliaryStreamIQData::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(frame_idx));
  s.Bits(4, FIELD(aux_id));
  T2miReserved(s, 12);
  // The count is that of whole samples: 8 bytes left give 2 samples, and 2 bytes stay unread.
  s.List(FIELD(aux_stream_data), Fitting(kSampleBytes));
}

void DVBT2_timestamp::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  T2miReserved(s, 4);
  s.Bits(4, FIELD(bw));
  s.Bits(40, FIELD(seconds_since_2000));
  s.Bits(kSubsecondBits, FIELD(subseconds));
  s.Bits(13, FIELD(utco));
  // The derived values are set just by a read that has succeeded; another kind of pass or a
  // failure leaves them as they were.
  if (!s.reading() || !s.ok()) return;
  // 40 and 27 bits make 67, so the top 3 bits of the seconds are shifted out. The subseconds fill
  // exactly the low 27 bits and overlap nothing.
  combined_time = seconds_since_2000 << kSubsecondBits | subseconds;
  all_ones = seconds_since_2000 == BitMask(40) && subseconds == BitMask(kSubsecondBits) && utco == BitMask(13);
}

void L1_current::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(frame_idx));
  T2miReserved(s, 8);
  // No length precedes these bytes; the size of the array, 21, fixes how many there are.
  s.Values(8, FIELD(L1PRE));
  BitLengthBytes(s, FIELD(L1CONF_LEN), FIELD(L1CONF));
  BitLengthBytes(s, FIELD(L1DYN_CURR_LEN), FIELD(L1DYN_CURR));
  BitLengthBytes(s, FIELD(L1EXT_LEN), FIELD(L1EXT));
}

void InBand::Syntax(Pass& s) {
  s.Bits(8, FIELD(PLP_ID));
  BitLengthBytes(s, FIELD(INBAND_LEN), FIELD(INBAND));
}

void L1_future::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(frame_idx));
  T2miReserved(s, 8);
  BitLengthBytes(s, FIELD(L1DYN_NEXT_LEN), FIELD(L1DYN_NEXT));
  BitLengthBytes(s, FIELD(L1DYN_NEXT2_LEN), FIELD(L1DYN_NEXT2));
  // The count is walked while the arguments are evaluated, which places its byte ahead of the
  // blocks.
  s.List(FIELD(INBAND), s.Count(8, FIELD(NUM_INBAND), INBAND));
}

void FEF_part_null::Syntax(Pass& s) { FefHeader(s, *this); }

void FEF_part_IQ_data::Syntax(Pass& s) {
  FefHeader(s, *this);
  s.List(FIELD(fef_part_data), Fitting(kSampleBytes));
}

}  // namespace bitstream

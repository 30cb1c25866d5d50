/*
 * Parses the pack header and the system header of a program stream. Both parsers return at the
 * first wrong marker they test and call SetValid only at the end, so a header given up halfway is
 * not valid even though some fields are filled. The system header is read only once its whole
 * stated length is there, which IsCutOff tests.
 */
#include "spl/ps/pack_header.h"

#include "spl/frame/bit_reader.h"

namespace SPL_PS {

bool PSPackHeader::Parse(const uint8_t* data, uint32_t size) {
  *this = {};
  if (!IsPackStart(data, size)) return false;
  SPL::BitstreamReader reader(data + SPL::kStartCodeSize, size - SPL::kStartCodeSize);
  reader.SkipBits(2);
  // The 33-bit clock comes as 3, 15 and 15 bits with markers between. Parts 1, 0 and 0 give 1 <<
  // 30, hence the 64-bit type.
  uint64_t base = reader.ReadBits(3);
  if (!reader.ReadFlag()) return false;
  base = base << 15 | reader.ReadBits(15);
  if (!reader.ReadFlag()) return false;
  system_clock_reference_base = base << 15 | reader.ReadBits(15);
  reader.SkipBits(1);
  reader.Read(system_clock_reference_extension, 9);
  if (!reader.ReadFlag()) return false;
  reader.Read(program_mux_rate, 22);
  return SetValid(reader.ReadBits(2) == 0b11 && !reader.HasError());
}

bool PSHdrSysPack::IsCutOff(const uint8_t* data, uint32_t size) {
  // The size test must come before the length is loaded from bytes 4 and 5.
  return IsSystemHeaderStart(data, size) &&
         (size < kPacketPrefixSize || size < kPacketPrefixSize + platform::LoadBe16(data + SPL::kStartCodeSize));
}

bool PSHdrSysPack::Parse(const uint8_t* data, uint32_t size) {
  constexpr uint32_t kBitsPerRateUnit = 400;
  Reset();
  if (!IsSystemHeaderStart(data, size) || IsCutOff(data, size)) return false;
  stream_count = 0;
  header_length = platform::LoadBe16(data + SPL::kStartCodeSize);

  SPL::BitstreamReader reader(data + kPacketPrefixSize, header_length);
  if (!reader.ReadFlag()) return false;
  // A bound of 25200 gives 10080000 bit/s; the largest 22-bit value still fits 32 bits.
  bit_rate = reader.Read(rate_bound, 22) * kBitsPerRateUnit;
  if (!reader.ReadFlag()) return false;
  reader.Read(audio_bound, 6);
  reader.Read(fixed_flag, 1);
  reader.Read(CSPS_flag, 1);
  reader.Read(system_audio_lock_flag, 1);
  reader.Read(system_video_lock_flag, 1);
  if (!reader.ReadFlag()) return false;
  reader.Read(video_bound, 5);
  reader.Read(packet_rate_restriction_flag, 1);
  reader.SkipBits(7);

  // Stream ids have their top bit set, so a zero bit ends the list.
  while (reader.PeekBits(1) != 0) {
    const auto stream_id = static_cast<uint16_t>(reader.ReadBits(8));
    if (reader.ReadBits(2) != 0b11) return false;
    reader.SkipBits(1 + 13);  // P-STD_buffer_bound_scale, P-STD_buffer_size_bound
    // Entries beyond the array are still checked but not kept.
    if (stream_count < stream_ids.size()) stream_ids[stream_count++] = stream_id;
  }
  return SetValid(!reader.HasError());
}

}  // namespace SPL_PS

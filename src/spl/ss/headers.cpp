/*
 * Parses the two MPEG-1 headers from raw bytes. The pack header has a fixed size and is read in
 * one go. The packet header varies in length, so header_size_ serves as a cursor: Holds checks for
 * bytes ahead of it, and ParseFields and ParseTimeStamp move it on until it stands at the payload.
 */
#include "spl/ss/headers.h"

#include "spl/frame/stream_identifier.h"

namespace SPL_SS {

using SPL_PS::kPacketPrefixSize;
using SPL_PS::kTimeStampSize;

bool SSHdrPack::Parse(const uint8_t* data, uint32_t size) {
  constexpr uint32_t kPackSize = 12;
  constexpr uint32_t kMuxRateMask = 0x3FFFFF;
  Reset();
  if (size < kPackSize || !IsPackStart(data, size)) return false;
  const uint8_t* const clock = data + SPL::kStartCodeSize;
  if (!SPL_PS::HasTimeStampMarkers(clock)) return false;
  system_clock_reference = SPL_PS::LoadTimeStamp(clock);
  // The 22-bit rate sits between two marker bits: the shift drops the lower, the mask the upper.
  // 0x800003 gives 1.
  mux_rate = platform::LoadBe24(clock + kTimeStampSize) >> 1 & kMuxRateMask;
  return SetValid();
}

bool SSHdrPacket::Parse(const uint8_t* data, uint32_t size) {
  *this = {};
  if (!IsPacketStart(data, size) || !Holds(kPacketPrefixSize, size)) return false;
  stream_id = data[3];
  packet_length = platform::LoadBe16(data + 4);
  header_size_ = kPacketPrefixSize;
  // private_stream_2 has no further fields, and multiplexers disagree on whether padding has.
  if (IsPrivateStream2Id(stream_id) || IsPaddingStreamId(stream_id) || ParseFields(data, size)) return SetValid();
  // Without this GetPacketSize would still report the length of a rejected header.
  packet_length = 0;
  return false;
}

bool SSHdrPacket::ParseFields(const uint8_t* data, uint32_t size) {
  constexpr uint8_t kStuffingByte = 0xFF;
  constexpr uint8_t kStdBufferCode = 0b01;
  constexpr uint32_t kStdBufferSize = 2;
  constexpr uint8_t kPtsOnly = 0b0010;
  constexpr uint8_t kPtsBeforeDts = 0b0011;
  constexpr uint8_t kDts = 0b0001;
  constexpr uint8_t kNoTimeStamps = 0x0F;

  while (header_size_ < size && data[header_size_] == kStuffingByte) ++header_size_;
  if (!Holds(1, size)) return false;
  // The time stamp codes and 0x0F all begin with bits 00, so 01 cannot be confused with them.
  if (data[header_size_] >> 6 == kStdBufferCode) header_size_ += kStdBufferSize;
  // The two buffer bytes were skipped unchecked, so the cursor may already be past the end here.
  if (!Holds(1, size)) return false;

  // A byte of 0x21 gives code 2, a PTS alone; 0x31 gives 3, a PTS with a DTS behind it.
  time_stamp_code = data[header_size_] >> 4;
  has_dts_ = time_stamp_code == kPtsBeforeDts;
  has_pts_ = has_dts_ || time_stamp_code == kPtsOnly;
  if (has_pts_) {
    return ParseTimeStamp(data, size, time_stamp_code, &pts_) && (!has_dts_ || ParseTimeStamp(data, size, kDts, &dts_));
  }
  // With an open length any other byte is accepted, and as the cursor stays put, it counts as
  // payload.
  if (data[header_size_] != kNoTimeStamps) return packet_length == 0;
  ++header_size_;
  return true;
}

bool SSHdrPacket::ParseTimeStamp(const uint8_t* data, uint32_t size, uint8_t code, uint64_t* time) {
  if (!Holds(kTimeStampSize, size)) return false;
  const uint8_t* const field = data + header_size_;
  header_size_ += kTimeStampSize;
  *time = SPL_PS::LoadTimeStamp(field);
  return field[0] >> 4 == code && SPL_PS::HasTimeStampMarkers(field);
}

bool SSHdrPacket::Holds(uint32_t count, uint32_t size) {
  // With the cursor at 6, five bytes wanted and 9 present, end is 11 and the header counts as cut
  // off. The limit is 65535 + 6 = 65541.
  const uint32_t end = header_size_ + count;
  // No packet is longer, so an endless run of stuffing is not waited for.
  cut_off_ = end > size && end <= SPL_PS::PacketSizeFor(UINT16_MAX);
  return end <= size;
}

}  // namespace SPL_SS

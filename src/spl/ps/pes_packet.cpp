/*
 * Parses the header of a PES packet, with its time stamps and the sub-stream id of private
 * streams. Parse takes the stream id from the bytes and ParseAs from its caller;
 * ParseOptionalHeader then handles the part that some streams lack. The size methods work from the
 * parsed fields, so they mean something only after a parse that returned true.
 */
#include "spl/ps/pes_packet.h"

#include "spl/frame/stream_identifier.h"

namespace SPL_PS {
namespace {

constexpr uint32_t kFixedHeaderSize = 9;

}  // namespace

bool PSPesPacket::HasOptionalHeader(uint8_t stream_id) {
  constexpr uint8_t kEcmId = 0xF0;
  constexpr uint8_t kEmmId = 0xF1;
  constexpr uint8_t kDsmccId = 0xF2;
  constexpr uint8_t kH222TypeEId = 0xF8;
  switch (stream_id) {
    case kProgramStreamMapId:
    case kPaddingStreamId:
    case kPrivateStream2Id:
    case kEcmId:
    case kEmmId:
    case kDsmccId:
    case kH222TypeEId:
      return false;
    default:
      return true;
  }
}

bool PSPesPacket::Parse(const uint8_t* data, uint32_t size, bool strict) {
  // Shields the read of data[3].
  if (size >= SPL::kStartCodeSize) return ParseAs(data[3], data, size, strict);
  Reset();
  return false;
}

bool PSPesPacket::ParseAs(uint8_t id, const uint8_t* data, uint32_t size, bool strict) {
  Reset();
  if (size < kPacketPrefixSize || !SPL::IsStartCodePrefix(data) || !IsPesStreamId(id)) return false;
  stream_id = id;
  PES_packet_length = platform::LoadBe16(data + 4);
  // A failure clears the fields already set, so a reused object keeps nothing of the refused
  // packet.
  if (HasOptionalHeader(stream_id) && !ParseOptionalHeader(data, size, strict)) {
    Reset();
    return false;
  }
  // Must follow the optional header, whose length tells where the payload starts.
  if (HasSubStreamId() && size > GetHeaderSize()) sub_stream_id = data[GetHeaderSize()];
  // Padding and the stream map parse, so that the scan passes over them whole, but they carry no elementary stream.
  SetValid(!IsPaddingStreamId(stream_id) && stream_id != kProgramStreamMapId);
  return true;
}

bool PSPesPacket::ParseOptionalHeader(const uint8_t* data, uint32_t size, bool strict) {
  constexpr uint16_t kMarkerMask = 0xC000;
  constexpr uint16_t kMarker = 0x8000;
  constexpr uint16_t kPtsFlag = 0x0080;
  constexpr uint16_t kDtsFlag = 0x0040;
  if (size < kFixedHeaderSize) return false;
  flags = platform::LoadBe16(data + 6);
  PES_header_data_length = data[8];
  if (strict && (flags & kMarkerMask) != kMarker) return false;
  // A DTS flag without the PTS flag is passed over, and the packet counts as having no time
  // stamps.
  if ((flags & kPtsFlag) == 0) return true;

  const bool with_dts = (flags & kDtsFlag) != 0;
  // With five bytes to a stamp, PTS and DTS together need 9 + 10 = 19 bytes.
  if (size < kFixedHeaderSize + kTimeStampSize * (with_dts ? 2 : 1)) return false;
  const uint8_t* const pts = data + kFixedHeaderSize;
  const uint8_t* const dts = pts + kTimeStampSize;
  pts_ = LoadTimeStamp(pts);
  if (with_dts) dts_ = LoadTimeStamp(dts);
  has_pts_ = HasTimeStampMarkers(pts) && (!with_dts || HasTimeStampMarkers(dts));
  has_dts_ = has_pts_ && with_dts;
  // Without `strict`, wrong stamp markers cost the packet its time stamps but not its acceptance.
  return has_pts_ || !strict;
}

uint32_t PSPesPacket::GetHeaderSize() const {
  // Five bytes of header data, one PTS, make a header of 14 bytes.
  return HasOptionalHeader(stream_id) ? kFixedHeaderSize + PES_header_data_length : kPacketPrefixSize;
}

bool PSPesPacket::HasSubStreamId() const {
  // The stream id first: most packets are of other streams, and need not have their header's size worked out.
  if (!IsPrivateStream1Id(stream_id) && !IsPrivateStream2Id(stream_id)) return false;
  // GetPacketSize() is 0 for an unbounded packet, so the length is tested first. A bounded packet
  // without payload has no sub-stream id.
  return PES_packet_length == 0 || GetPacketSize() > GetHeaderSize();
}

}  // namespace SPL_PS

/*
 * Frames one packet at the start of a chunk, checks it and delivers it. Put sizes the packet from
 * its header and holds that size in `pending_size_` while the chunk is too short or the handler
 * has not accepted the packet; a non-zero size makes the next call skip the header and its events.
 * Delivery, a CRC mismatch and Reset clear it. `synchronised_` decides whether a bad header is
 * rejected at once or left to the CRC.
 */
#include "bitstream/dvb_t2mi/t2mi_parser.h"

#include "platform/crc32.h"

namespace bitstream {

ParserT2MI::ParserT2MI(Handler* handler, const ParserSettings& settings)
    : ParserBase(FORMAT_DVB_T2MI, handler, settings) {}

Result ParserT2MI::Put(const ParserUnit& unit) {
  const std::span<const uint8_t> bytes = unit.bytes();
  if (pending_size_ == 0) {
    BitstreamContext context = ReadContext(bytes);
    pending_size_ = t2mi_packet_size(context);
    if (pending_size_ == 0) return kNotEnoughData;
    LatchPosition();
    const Result read = header_.Read(context);
    if (read != kOk && synchronised_) {
      // Unsynchronised, a bad header is not final: the CRC decides.
      synchronised_ = false;
      // Cleared before the handler is called, so that either return below leaves the next chunk to
      // start with a fresh header.
      pending_size_ = 0;
      const int32_t answer = Raise(SR_EVENT_SYNC_LOST);
      return answer ? answer : read;
    }
    if (!synchronised_) {
      synchronised_ = true;
      // A non-zero answer leaves `pending_size_` set, so the next call resumes at the size check
      // and does not raise this event again.
      if (const int32_t answer = Raise(SR_EVENT_SYNC_FOUND)) return answer;
      if (pending_size_ == 0) return kOk;  // The handler has reset the parser.
    }
  }
  if (bytes.size() < pending_size_) return kNotEnoughData;

  const std::span<const uint8_t> packet = bytes.first(pending_size_);
  // The span includes the packet's own CRC-32, and a CRC of this kind run over data and its
  // checksum ends at 0.
  if (platform::Crc32Mpeg2(packet) != 0) {
    synchronised_ = false;
    pending_size_ = 0;
    return kCrcMismatch;
  }
  const ParserUnit output{.time = unit.time,
                          .format = FORMAT_DVB_T2MI,
                          .data = packet.data(),
                          .size = packet.size(),
                          .pts_dts_delta = unit.pts_dts_delta};
  // An answer other than 0 keeps the packet pending, so that the same chunk may be offered again.
  if (const int32_t answer = Deliver(output, nullptr)) return answer;
  pending_size_ = 0;
  return kOk;
}

Result ParserT2MI::Reset() {
  synchronised_ = false;
  pending_size_ = 0;
  return kOk;
}

Result ParserT2MI::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  return id == SR_PARAM_HEADERS ? kUnknownParam : ParserBase::GetParamPair(id, first, second);
}

Result ParserT2MI::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_PID ? kUnknownParam : ParserBase::GetParamI32(id, value);
}

}  // namespace bitstream

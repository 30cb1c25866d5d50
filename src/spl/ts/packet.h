// The header of a transport packet (ISO/IEC 13818-1, 2.4.3.2).
#pragma once

#include <cstdint>
#include <span>

#include "spl/frame/event.h"
#include "spl/frame/header.h"
#include "spl/ts/adaptation_field.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {

inline constexpr uint8_t kSyncByte = 0x47;
inline constexpr uint32_t kPacketSize = 188;
/// The widest distance between two packets: 16 bytes of parity follow each.
inline constexpr uint32_t kMaxPacketStride = 204;
inline constexpr uint32_t kPacketHeaderSize = 4;

inline constexpr uint16_t kPatPid = 0x0000;
using standards::mpeg2_ts::kNullPid;
inline constexpr size_t kPidCount = 0x2000;

/// Whether `counter` may follow `previous` on one PID: it repeats in a duplicate or in a packet without payload.
constexpr bool IsContinuous(uint8_t previous, uint8_t counter) { return ((counter - previous) & 0x0F) <= 1; }

enum class PidClass : uint32_t { kPat = 0, kOther = 8, kNull = 9 };

class TSPacketHdr final : public SPL::BaseHeaderSimple {
 public:
  static bool IsSyncByte(const uint8_t* p) { return *p == kSyncByte; }

  void Reset() override {
    ReleaseAdaptationField();
    BaseHeaderSimple::Reset();
  }
  void ReleaseAdaptationField() { adaptation_field_.Reset(); }

  /// A packet marked with a transport error parses, but is not valid.
  bool Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (size < kPacketHeaderSize || !IsSyncByte(data)) return false;
    return ParseFields(data, size);
  }
  /// As `Parse`, of a packet whose sync byte and whole stride have been seen already: a run of packets in step
  /// tests each of them once, where it finds them.
  bool ParseInStep(const uint8_t* data, uint32_t size) {
    Reset();
    return ParseFields(data, size);
  }
  /// Also leaves the adaptation field in `field`, which is not valid when the packet has none.
  bool ParseUsing(const uint8_t* data, uint32_t size, TSAdaptationField& field) {
    const bool parsed = Parse(data, size);
    field = adaptation_field_;
    return parsed;
  }

  bool HasTransportError() const { return (indicators_and_pid_ & 0x8000) != 0; }
  bool IsUnitStart() const { return (indicators_and_pid_ & 0x4000) != 0; }
  uint16_t GetPID() const { return indicators_and_pid_ & 0x1FFF; }
  PidClass GetPidClass() const {
    if (GetPID() == kPatPid) return PidClass::kPat;
    return GetPID() == kNullPid ? PidClass::kNull : PidClass::kOther;
  }
  bool IsScrambled() const { return (controls_ & 0xC0) != 0; }
  bool HasPayload() const { return (controls_ & kPayloadBit) != 0; }
  uint8_t GetContinuityCounter() const { return controls_ & 0x0F; }

  bool HasValidAdaptationField() const { return adaptation_field_.IsValid(); }
  /// Without a valid one, all its flags are clear.
  const TSAdaptationField& GetAdaptationField() const { return adaptation_field_; }

  uint8_t GetHeaderLength() const {
    return kPacketHeaderSize + (HasValidAdaptationField() ? 1 + adaptation_field_.adaptation_field_length : 0);
  }
  uint8_t GetPayloadSize() const { return kPacketSize - GetHeaderLength(); }

  /// The distance to the next packet, 188 to 204 bytes. It outlasts `Reset`.
  uint8_t GetPacketSize() const { return packet_size_; }
  void SetPacketSize(uint8_t size) { packet_size_ = size; }

 private:
  bool ParseFields(const uint8_t* data, uint32_t size) {
    indicators_and_pid_ = static_cast<uint16_t>(data[1] << 8 | data[2]);
    controls_ = data[3];
    if (HasTransportError()) return true;
    if ((controls_ & kAdaptationFieldBit) == 0) return SetValid();
    return SetValid(adaptation_field_.Parse(data + kPacketHeaderSize, size - kPacketHeaderSize));
  }

  static constexpr uint8_t kAdaptationFieldBit = 0x20;
  static constexpr uint8_t kPayloadBit = 0x10;

  uint16_t indicators_and_pid_ = 0;
  uint8_t controls_ = 0;
  uint8_t packet_size_ = kPacketSize;
  TSAdaptationField adaptation_field_;
};

/// Its data are a whole packet, and perhaps more.
using TSPacketEvent = SPL::BaseEventParser<TSPacketHdr>;

/// The bytes behind the header and adaptation field.
inline std::span<const uint8_t> GetPayload(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  return {packet.GetData() + header.GetHeaderLength(), header.GetPayloadSize()};
}

}  // namespace SPL_TS

// The header of a transport packet (ISO/IEC 13818-1, 2.4.3.2). The payload is not part of the object.
#pragma once

#include <optional>

#include "bitstream/mpeg2s/packets/adaptation_field.h"
#include "bitstream/mpeg2s/packets/payload_kind.h"

namespace bitstream {

inline constexpr size_t kTransportPacketSize = 188;
inline constexpr uint8_t kSyncByte = 0x47;

struct TransportPacket final : SyntaxObject {
  uint8_t transport_error_indicator{};
  uint8_t payload_unit_start_indicator{};
  uint8_t transport_priority{};
  uint16_t PID{};
  uint8_t transport_scrambling_control{};
  uint8_t adaptation_field_control{};
  uint8_t continuity_counter{};
  AdaptationField adaptation_field;  ///< That of an earlier packet, unless `HasAdaptationField`.

  // Set by a Read that succeeds.
  PayloadKind payload_kind{};  ///< A guess at what starts in the payload.
  uint64_t payload_size{};
  uint64_t pointer_field{};  ///< The first payload byte if a unit starts in the clear, else 0.

  bool HasAdaptationField() const { return adaptation_field_control & kAdaptationFieldBit; }
  bool HasPayload() const { return adaptation_field_control & kPayloadBit; }

  /// The context ends where the packet does, and is left at the first payload byte. Allocates only for private
  /// data and af_descriptors.
  Result Read(BitstreamContext& context) override;
  void Syntax(Pass& s) override;
  bool operator==(const TransportPacket&) const = default;

  /// Steps the counter if the packet has a payload, and returns it.
  uint8_t NextContinuityCounter();
  /// Sets up the header to fill a packet with up to `size` payload bytes; returns how many it takes.
  size_t SetPayloadSize(size_t size, std::optional<uint64_t> pcr = {});
  /// Read's last step: sets the three payload members from the header and the bytes from the context's cursor on,
  /// which stands at the first payload byte.
  void UpdatePayloadState(const BitstreamContext& context);

 private:
  static constexpr uint8_t kPayloadBit = 1;
  static constexpr uint8_t kAdaptationFieldBit = 2;

  bool ReadOrdinary(BitstreamContext& context);
  void CheckAdaptationFieldLength(Pass& s) const;
};

}  // namespace bitstream

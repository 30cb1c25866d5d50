// Cuts the packet payloads of one PID into sections (ISO/IEC 13818-1, 2.4.4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace SPL_TS {

/// table_id and the two bytes that end in section_length.
inline constexpr size_t kSectionPrefixSize = 3;
inline constexpr uint8_t kSectionStuffingByte = 0xFF;

/// section_length + 3 of the section that starts at `bytes`; nothing while they are too few to tell.
std::optional<size_t> SectionSize(std::span<const uint8_t> bytes);

/// The payload of a packet that starts a section, parted where its pointer_field points.
struct PointedPayload {
  std::span<const uint8_t> tail;      ///< The end of the previous section.
  std::span<const uint8_t> sections;  ///< From the first new section on.
};

/// Nothing when the pointer_field is missing or points outside the payload.
std::optional<PointedPayload> SplitAtPointerField(std::span<const uint8_t> payload);

/// The bytes of one section, gathered piece by piece.
class SectionBuffer {
 public:
  /// Takes what the section still lacks from the front of `data` and returns how many bytes that was.
  size_t Append(std::span<const uint8_t> data);
  void Clear() { bytes_.clear(); }

  bool IsComplete() const { return SectionSize(bytes_) == bytes_.size(); }
  /// Begun, but not complete.
  bool IsPending() const { return !bytes_.empty() && !IsComplete(); }
  std::span<const uint8_t> GetBytes() const { return bytes_; }
  /// The bytes that it has room for.
  size_t GetCapacity() const { return bytes_.capacity(); }

 private:
  size_t FillTo(size_t size, std::span<const uint8_t> data);

  std::vector<uint8_t> bytes_;
};

/// Finds every section of a PID once, wherever it starts and ends. It looks at lengths only, not at table_id or CRC.
class SectionAssembler {
 public:
  /// Calls `on_section(bytes)` for each section that ends in this payload. A section that lies wholly in the payload
  /// is a view of it; one that spanned packets is a view of the assembler's buffer, valid during the call.
  /// A bad pointer_field drops the payload and the pending section, and gives false.
  bool Push(std::span<const uint8_t> payload, bool unit_start, auto&& on_section) {
    if (!unit_start) {
      Continue(payload, on_section);
      return true;
    }
    const auto parts = SplitAtPointerField(payload);
    if (parts) Continue(parts->tail, on_section);
    pending_.Clear();
    if (parts) Start(parts->sections, on_section);
    return parts.has_value();
  }

  /// Drops the pending section.
  void Reset() { pending_.Clear(); }
  /// Whether a section has begun and not ended.
  bool IsPending() const { return pending_.IsPending(); }
  /// What its buffer takes up.
  size_t GetCapacity() const { return pending_.GetCapacity(); }

 private:
  void Continue(std::span<const uint8_t> data, auto& on_section) {
    if (!pending_.IsPending()) return;
    pending_.Append(data);
    if (pending_.IsComplete()) on_section(pending_.GetBytes());
  }

  void Start(std::span<const uint8_t> data, auto& on_section) {
    while (!data.empty() && data[0] != kSectionStuffingByte) {
      const auto size = SectionSize(data);
      if (!size || *size > data.size()) {
        pending_.Append(data);
        return;
      }
      on_section(data.first(*size));
      data = data.subspan(*size);
    }
  }

  SectionBuffer pending_;
};

}  // namespace SPL_TS

// Describes a DVD sub-picture stream or, by its language alone, a teletext stream.
#pragma once

#include <cstdint>
#include <string>

#include "spl/frame/probe_count.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_SUBP {

enum class Kind : uint32_t { kSubpicture = 0, kTeletext = 3 };

class SUBPStreamDescriptor : public SPL::StreamDescriptorOf<SUBPStreamDescriptor> {
 public:
  /// Follows a PES payload that starts with the sub-stream id. False for a unit start too short for its header,
  /// and for other data before the first unit start.
  bool AddPacket(const uint8_t* data, uint32_t size, bool unit_start);

  /// Takes the ISO 639 code that begins a teletext descriptor's body and becomes valid: 0, or -1 if it is too short.
  int SetLanguage(const uint8_t* data, uint32_t size);

  /// Forgets the unit under way; all else stays.
  void Reset() override { bytes_counted_.value = 0; }

  Kind GetKind() const { return kind_; }
  const std::string& GetLanguage() const { return language_; }
  uint32_t GetUnitSize() const { return unit_size_.value; }
  uint32_t GetControlSequenceOffset() const { return control_sequence_offset_.value; }
  /// Since the last unit start.
  uint32_t GetBytesCounted() const { return bytes_counted_.value; }

 private:
  SPL::ProbeCount unit_size_;
  SPL::ProbeCount control_sequence_offset_;
  SPL::ProbeCount bytes_counted_;
  Kind kind_{};
  std::string language_;
};

}  // namespace SPL_SUBP

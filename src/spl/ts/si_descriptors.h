// The names in the descriptor loops of the SDT, EIT and NIT (EN 300 468, 6.2).
//
// Texts are the broadcast bytes: a leading character table selector stays in them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace SPL_TS {

/// Understands the service_descriptor. When it is repeated, the last one holds; what was read before a malformed
/// descriptor stays.
class TSTableSDT_Descriptors {
 public:
  /// The code recorded for the understood descriptor.
  static constexpr uint32_t kUnderstood = 0;

  virtual ~TSTableSDT_Descriptors() = default;

  bool Parse(std::span<const uint8_t> loop);
  bool HasDescriptor(uint32_t code = kUnderstood) const { return found_ && code == kUnderstood; }

  uint8_t service_type = 0;
  std::string provider_name;
  std::string service_name;

 private:
  bool found_ = false;
};

/// Understands the short_event_descriptor. When it is repeated, the last one holds; what was read before a malformed
/// descriptor stays.
class TSTableEIT_Descriptors {
 public:
  /// The code recorded for the understood descriptor.
  static constexpr uint32_t kUnderstood = 0;

  virtual ~TSTableEIT_Descriptors() = default;

  bool Parse(std::span<const uint8_t> loop);
  bool HasDescriptor(uint32_t code = kUnderstood) const { return found_ && code == kUnderstood; }

  std::string language;  ///< Three letters of ISO 639-2.
  std::string event_name;
  std::string text;

 private:
  bool found_ = false;
};

/// Understands the network_name_descriptor. When it is repeated, the last one holds; what was read before a malformed
/// descriptor stays.
class TSTableNIT_Descriptors {
 public:
  /// The code recorded for the understood descriptor.
  static constexpr uint32_t kUnderstood = 0;

  virtual ~TSTableNIT_Descriptors() = default;

  bool Parse(std::span<const uint8_t> loop);
  bool HasDescriptor(uint32_t code = kUnderstood) const { return found_ && code == kUnderstood; }

  std::string network_name;

 private:
  bool found_ = false;
};

}  // namespace SPL_TS

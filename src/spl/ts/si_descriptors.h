// The names in the descriptor loops of the SDT, EIT and NIT (EN 300 468, 6.2).
//
// Texts are the broadcast bytes: a leading character table selector stays in them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace SPL_TS {

/// A digest that understands one descriptor of a loop. When it is repeated, the last one holds.
class SIDescriptorDigest {
 public:
  /// The code recorded for the understood descriptor.
  static constexpr uint32_t kUnderstood = 0;

  virtual ~SIDescriptorDigest() = default;

  /// What was read before a malformed descriptor stays.
  bool Parse(std::span<const uint8_t> loop);
  bool HasDescriptor(uint32_t code = kUnderstood) const { return found_ && code == kUnderstood; }

 protected:
  explicit SIDescriptorDigest(uint8_t tag) : tag_(tag) {}

 private:
  virtual bool ParseBody(std::span<const uint8_t> body) = 0;

  uint8_t tag_;
  bool found_ = false;
};

/// Understands the service_descriptor.
class TSTableSDT_Descriptors : public SIDescriptorDigest {
 public:
  TSTableSDT_Descriptors();

  uint8_t service_type = 0;
  std::string provider_name;
  std::string service_name;

 private:
  bool ParseBody(std::span<const uint8_t> body) override;
};

/// Understands the short_event_descriptor.
class TSTableEIT_Descriptors : public SIDescriptorDigest {
 public:
  TSTableEIT_Descriptors();

  std::string language;  ///< Three letters of ISO 639-2.
  std::string event_name;
  std::string text;

 private:
  bool ParseBody(std::span<const uint8_t> body) override;
};

/// Understands the network_name_descriptor.
class TSTableNIT_Descriptors : public SIDescriptorDigest {
 public:
  TSTableNIT_Descriptors();

  std::string network_name;

 private:
  bool ParseBody(std::span<const uint8_t> body) override;
};

}  // namespace SPL_TS

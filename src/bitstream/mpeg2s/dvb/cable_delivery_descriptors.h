// The tuning parameters of DVB-C and C2 (EN 300 468, 6.2.13.1 and 6.4.6). All values stay as coded.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct CableDeliverySystemDescriptor
    : DescriptorOf<CableDeliverySystemDescriptor, TAG_cable_delivery_system_descriptor> {
  // Eight digits in units of 100 Hz: 0x03120000 is 312 MHz.
  uint32_t frequency{};  ///< BCD.
  uint8_t FEC_outer{};
  uint8_t modulation{};
  // Seven digits in units of 100 symbols per second: 0x0068750 is 6.875 Msymbol/s.
  uint32_t symbol_rate{};  ///< BCD.
  uint8_t FEC_inner{};

  void Syntax(Pass& s) override;
  bool operator==(const CableDeliverySystemDescriptor&) const = default;
};

/// Where one physical layer pipe of a C2 system lies.
struct C2Tuning {
  uint8_t plp_id{};
  uint8_t data_slice_id{};
  uint32_t C2_System_tuning_frequency{};
  uint8_t C2_System_tuning_frequency_type{};
  uint8_t active_OFDM_symbol_duration{};
  uint8_t guard_interval{};

  // Has a name of its own because C2DeliverySystemDescriptor also inherits a virtual Syntax, which
  // calls this one.
  void TuningSyntax(Pass& s);
  bool operator==(const C2Tuning&) const = default;
};

struct C2DeliverySystemDescriptor
    : DescriptorOf<C2DeliverySystemDescriptor, TAG_C2_delivery_system_descriptor, DvbExtensionDescriptor>,
      C2Tuning {
  void Syntax(Pass& s) override { TuningSyntax(s); }
  bool operator==(const C2DeliverySystemDescriptor&) const = default;
};

struct C2BundleDeliverySystemDescriptor
    : DescriptorOf<C2BundleDeliverySystemDescriptor, TAG_C2_bundle_delivery_system_descriptor, DvbExtensionDescriptor> {
  struct C2System : C2Tuning {
    uint8_t primary_channel{};
    // Compares the tuning and the flag. Without it the operator of C2Tuning would be used, and
    // `primary_channel` ignored.
    bool operator==(const C2System&) const = default;
  };

  // The size of this list is its only count; there is no field to keep in step.
  std::vector<C2System> C2_system_loop;

  void Syntax(Pass& s) override;
  bool operator==(const C2BundleDeliverySystemDescriptor&) const = default;
};

}  // namespace bitstream

// Countries and their regions: their local time, their names, and which a service is meant for (EN 300 468, 6.2, 6.4).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct LocalTimeOffsetDescriptor : DescriptorOf<LocalTimeOffsetDescriptor, TAG_local_time_offset_descriptor> {
  struct TimeOffset {
    static constexpr unsigned kSize = 13;

    uint32_t country_code{};
    uint8_t country_region_id{};
    uint8_t local_time_offset_polarity{};  ///< 1 for behind UTC.
    uint16_t local_time_offset{};          ///< Four BCD digits, hhmm.
    uint64_t time_of_change{};             ///< See `kUtcTimeBits`.
    uint16_t next_time_offset{};           ///< Four BCD digits, hhmm.
    bool operator==(const TimeOffset&) const = default;
  };

  std::vector<TimeOffset> time_offset;

  LocalTimeOffsetDescriptor() = default;
  LocalTimeOffsetDescriptor(uint8_t length, std::vector<TimeOffset> offsets)
      : DescriptorOf(length), time_offset(std::move(offsets)) {}

  void Syntax(Pass& s) override;
  bool operator==(const LocalTimeOffsetDescriptor&) const = default;
};

struct TargetRegionDescriptor
    : DescriptorOf<TargetRegionDescriptor, TAG_target_region_descriptor, DvbExtensionDescriptor> {
  struct Region {
    uint8_t country_code_flag{};
    uint8_t region_depth{};  ///< How many of the region codes are on the wire.
    uint32_t country_code{};
    uint8_t primary_region_code{};
    uint8_t secondary_region_code{};
    uint16_t tertiary_region_code{};

    void Syntax(Pass& s);
    bool operator==(const Region&) const = default;
  };

  uint32_t country_code{};
  std::vector<Region> regions;

  /// One region alone, in the scope "region", as the descriptor's Visit shows each.
  static Result VisitRegion(BitstreamContext& context, Region& region);

  void Syntax(Pass& s) override;
  bool operator==(const TargetRegionDescriptor&) const = default;
};

struct TargetRegionNameDescriptor
    : DescriptorOf<TargetRegionNameDescriptor, TAG_target_region_name_descriptor, DvbExtensionDescriptor> {
  struct Region {
    uint8_t region_depth{};  ///< How many of the region codes are on the wire; the first always is.
    uint8_t name_length{};
    std::vector<uint8_t> name;  ///< A DVB text.
    uint8_t primary_region_code{};
    uint8_t secondary_region_code{};
    uint16_t tertiary_region_code{};

    void Syntax(Pass& s);
    bool operator==(const Region&) const = default;
  };

  uint32_t country_code{};
  uint32_t ISO_639_language_code{};
  std::vector<Region> regions;

  /// One region from the cursor on, as the region loop reads each.
  static Result ReadRegion(BitstreamContext& context, Region& region);
  /// One region alone, in the scope "region", as the descriptor's Visit shows each.
  static Result VisitRegion(BitstreamContext& context, Region& region);

  void Syntax(Pass& s) override;
  bool operator==(const TargetRegionNameDescriptor&) const = default;
};

}  // namespace bitstream

// The ISO/IEC 14496 section, which carries updates of object descriptors (ISO/IEC 13818-1, 2.11.3.6).
#pragma once

#include <vector>

#include "spl/mpeg4/object_descriptors.h"
#include "spl/ts/table.h"

namespace SPL_TS {

/// Keeps its object descriptors across sections: an update merges into them, and nothing removes one.
class TSSection14496 : public TSTable, private SPL_MPEG4::MPEG4DescriptorParser {
 public:
  using TSTable::Parse;
  /// `config` is that of the object descriptor stream.
  bool Parse(std::span<const uint8_t> section, const SPL_MPEG4::MPEG4DescriptorSLConfig& config);

  /// The first with that ES_ID, or null.
  const SPL_MPEG4::MPEG4DescriptorES* FindESDescriptor(uint16_t ES_ID) const;
  const std::vector<SPL_MPEG4::MPEG4DescriptorOD>& GetObjectDescriptors() const { return objects_; }

 private:
  void OnOD(const SPL_MPEG4::MPEG4DescriptorOD& descriptor) override;

  std::vector<SPL_MPEG4::MPEG4DescriptorOD> objects_;
};

}  // namespace SPL_TS

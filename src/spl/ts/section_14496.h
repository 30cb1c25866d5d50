// The ISO/IEC 14496 section, which carries updates of object descriptors (ISO/IEC 13818-1, 2.11.3.6).
#pragma once

#include <functional>
#include <vector>

#include "spl/mpeg4/object_descriptors.h"
#include "spl/ts/table.h"

namespace SPL_TS {

/// Keeps its object descriptors across sections: an update merges into them. Beyond a budget, the one updated
/// longest ago goes, but those that a stream refers to go only when the others do not make room.
class TSSection14496 : public TSTable, private SPL_MPEG4::MPEG4DescriptorParser {
 public:
  /// Bytes of object descriptors; a real stream has a few.
  static constexpr size_t kBudget = size_t{1} << 20;
  /// Whether a stream refers to the ES_ID; an object descriptor with such an ES descriptor is kept longer.
  using IsReferenced = std::function<bool(uint16_t ES_ID)>;

  explicit TSSection14496(size_t budget = kBudget) : budget_(budget) {}

  using TSTable::Parse;
  /// `config` is that of the object descriptor stream.
  bool Parse(std::span<const uint8_t> section, const SPL_MPEG4::MPEG4DescriptorSLConfig& config,
             const IsReferenced& referenced = {});

  /// The first with that ES_ID, or null.
  const SPL_MPEG4::MPEG4DescriptorES* FindESDescriptor(uint16_t ES_ID) const;
  const std::vector<SPL_MPEG4::MPEG4DescriptorOD>& GetObjectDescriptors() const { return objects_; }
  /// The bytes that they take up.
  size_t GetHeldBytes() const { return held_bytes_; }
  /// Object descriptors dropped for the budget.
  uint64_t GetDroppedCount() const { return dropped_; }

 private:
  struct Age {
    uint64_t stamp = 0;  // of the last update
    size_t bytes = 0;
  };

  void OnOD(const SPL_MPEG4::MPEG4DescriptorOD& descriptor) override;
  /// Keeps the one at `kept`.
  void DropOld(size_t kept);
  /// The oldest but `kept`, of those that no stream refers to when `unreferenced`; none past the end.
  size_t FindOldest(size_t kept, bool unreferenced) const;

  std::vector<SPL_MPEG4::MPEG4DescriptorOD> objects_;
  std::vector<Age> ages_;  // beside each of objects_
  size_t budget_;
  const IsReferenced* referenced_ = nullptr;  // during Parse
  size_t held_bytes_ = 0;
  uint64_t stamp_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace SPL_TS

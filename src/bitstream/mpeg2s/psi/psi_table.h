// The sections of one table or sub-table, in its current and its next version.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

struct PsiTableVersion {
  std::optional<uint8_t> version_number;
  uint64_t received_count = 0;
  /// All of one class. `AddSection` appends; `PsiTable::Update` keeps a slot, maybe empty, for each section_number.
  std::vector<Shared<Section>> sections;

  /// Null for a slot that is empty or not there.
  template <class T>
  T* Get(size_t slot) const {
    return slot < sections.size() ? dynamic_cast<T*>(sections[slot].get()) : nullptr;
  }

  /// The sections that are there, in order.
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> present;
    for (size_t slot = 0; slot < sections.size(); ++slot) {
      if (T* section = Get<T>(slot)) present.push_back(section);
    }
    return present;
  }

  bool operator==(const PsiTableVersion&) const = default;
};

/// Appends the section, whatever its number, and takes over its version.
void AddSection(PsiTableVersion& version, std::shared_ptr<Section> section);

struct PsiTable {
  struct Outcome {
    Shared<Section> previous;  ///< What the current version had in the section's slot.
    bool changed = false;      ///< The section was stored, not being a repetition.
    bool complete = false;     ///< With it, the current version has all its sections.
  };

  PsiTableVersion current;
  PsiTableVersion next;  ///< Sections whose current_next_indicator is 0.

  /// Files a section of a running stream: a new version replaces the old one, and the next version becomes
  /// current with its first section that says so.
  Outcome Update(std::shared_ptr<Section> section);

  bool operator==(const PsiTable&) const = default;
};

/// The fields that tell one sub-table from another, outermost first; those that a kind does not use are 0.
using PsiKey = std::array<uint16_t, 3>;
using PsiTableMap = std::map<PsiKey, PsiTable>;

}  // namespace bitstream

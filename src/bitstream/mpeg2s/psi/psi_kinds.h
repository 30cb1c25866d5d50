// The kinds of table that a collection holds: where each is kept, what keys it, and what it is called outside.
#pragma once

#include <span>
#include <typeinfo>

#include "bitstream/mpeg2s/psi/psi_collection.h"

namespace bitstream {

struct PsiKind {
  using Psi = ProgramSpecificInformation;

  /// The class of the sections, and how they name their sub-table.
  struct Class {
    const std::type_info* type;
    std::array<const char*, 3> key_names{};  ///< Null where unused.
    PsiKey (*key)(const Section&) = nullptr;
  };

  /// Exactly one of the three is set.
  struct Place {
    PsiTable Psi::*table = nullptr;
    /// The first of as many maps as the kind has table ids.
    PsiTableMap* (*maps)(Psi&) = nullptr;
    Shared<Section> Psi::*latest = nullptr;
  };

  /// `TableEvent`s; 0 where the transport-stream reader raises none.
  struct Events {
    uint32_t received = 0;
    uint32_t changed = 0;
    uint32_t complete = 0;
  };

  uint8_t table_id;  ///< The first one.
  uint32_t bit;      ///< In `table_mask`; 0 for none.
  Class section_class;
  Place place;
  const char* json_path;  ///< Null for a kind that only the transport-stream reader stores and nothing outputs.
  Events events;
  uint8_t table_id_count = 1;

  bool Accepts(const Section& section) const { return typeid(section) == *section_class.type; }
  bool IsShownBy(const Psi& psi) const { return json_path && HasTables(psi.table_mask, bit); }

  /// Empty unless the kind is keyed.
  std::span<PsiTableMap> Maps(Psi& psi) const;
  std::span<const PsiTableMap> Maps(const Psi& psi) const { return Maps(const_cast<Psi&>(psi)); }
  /// The table that a section of this kind belongs in, created if need be. Not for a kind kept as `latest`.
  PsiTable& TableOf(Psi& psi, const Section& section) const;
  /// The current sections, in the order of their table ids and keys.
  std::vector<Section*> CurrentSections(const Psi& psi) const;
};

/// In the order in which a collection is written.
std::span<const PsiKind> PsiKinds();

/// Null for a section that no collection holds.
const PsiKind* FindPsiKind(const Section& section);

}  // namespace bitstream

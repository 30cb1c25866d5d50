/*
 * Collects the sections of a table and tells when a version is whole. Update puts a section into
 * the slot of its section_number, in the current or the next version as its current_next_indicator
 * says, and reports what changed; AddSection merely appends. In both, received_count stays the
 * number of filled slots, so completeness is a comparison of two numbers.
 */
#include "bitstream/mpeg2s/psi/psi_table.h"

#include <algorithm>
#include <utility>

namespace bitstream {
namespace {

bool IsComplete(const PsiTableVersion& version) { return version.received_count == version.sections.size(); }

PsiTableVersion EmptySlotsFor(const Section& section, std::optional<uint8_t> version_number) {
  // Section numbers start at 0, so a last_section_number of 3 gives four slots.
  return {version_number, 0, std::vector<Shared<Section>>(section.last_section_number + size_t{1})};
}

}  // namespace

void AddSection(PsiTableVersion& version, std::shared_ptr<Section> section) {
  version.version_number = section->version_number;
  ++version.received_count;
  version.sections.emplace_back(std::move(section));
}

PsiTable::Outcome PsiTable::Update(std::shared_ptr<Section> section) {
  const uint8_t version = section->version_number;
  const size_t number = section->section_number;
  const bool is_current = section->current_next_indicator;
  Outcome outcome;
  // Has to come before the promotion below, which replaces current, so that the caller gets the
  // section of the old version.
  if (number < current.sections.size()) outcome.previous = current.sections[number];

  if (is_current && current.version_number != version && next.version_number == version) {
    current = std::exchange(next, EmptySlotsFor(*section, std::nullopt));
    for (Section* promoted : current.All<Section>()) promoted->current_next_indicator = 1;
    // Set already here because the return for a repetition further down would otherwise lose it.
    outcome.complete = IsComplete(current);
  }

  PsiTableVersion& target = is_current ? current : next;
  // An empty optional differs from any number, so the first section of a fresh version also comes
  // through here.
  if (target.version_number != version) target = EmptySlotsFor(*section, version);
  // The sections of one version need not agree on last_section_number.
  if (number >= target.sections.size())
    target.sections.resize(std::max<size_t>(number, section->last_section_number) + 1);

  Shared<Section>& slot = target.sections[number];
  if (slot && SectionEqual(*slot, *section)) return outcome;
  // Replacing a section within a version must not count twice, or the version would seem complete
  // too early.
  if (!slot) ++target.received_count;
  slot = std::move(section);
  outcome.changed = true;
  outcome.complete = is_current && IsComplete(target);
  return outcome;
}

}  // namespace bitstream

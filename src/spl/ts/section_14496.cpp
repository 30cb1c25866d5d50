/*
 * Applies object descriptor updates to a kept collection and trims that to a byte budget. Parse
 * strips the section and sync layer headers and hands the command body to ParseDescriptors, which
 * reports back through OnOD. OnOD merges or adds, recounts the bytes and calls DropOld when they
 * exceed the budget. objects_ and ages_ run in parallel by index, so an insertion or removal in
 * one must be made in the other.
 */
#include "spl/ts/section_14496.h"

#include <algorithm>

#include "spl/mpeg4/sync_layer.h"

namespace SPL_TS {

using SPL_MPEG4::MPEG4DescriptorES;
using SPL_MPEG4::MPEG4DescriptorOD;

namespace {

constexpr uint8_t kObjectDescrUpdateTag = 0x01;

// Counts the vector object of each set as well as its content, so many empty sets still weigh on
// the budget.
size_t HeldBytes(const SPL_MPEG4::MPEG4ConfigAVCSpecific::ParameterSets& sets) {
  size_t bytes = 0;
  for (const auto& set : sets)
    bytes += sizeof(SPL_MPEG4::MPEG4ConfigAVCSpecific::ParameterSets::value_type) + set.size();
  return bytes;
}

/// What a copy takes up.
size_t HeldBytes(const MPEG4DescriptorOD& object) {
  size_t bytes = sizeof object + object.URLstring.size();
  for (const MPEG4DescriptorES& stream : object.esDescr) {
    const auto& config = stream.decConfigDescr.decSpecificInfo;
    bytes += sizeof stream + stream.URLstring.size() + config.audio.data.size() + config.avc.data.size() +
             config.generic.data.size() + HeldBytes(config.avc.sequenceParameterSets) +
             HeldBytes(config.avc.pictureParameterSets) + HeldBytes(config.avc.sequenceParameterSetExts);
  }
  return bytes;
}

}  // namespace

bool TSSection14496::Parse(std::span<const uint8_t> section, const SPL_MPEG4::MPEG4DescriptorSLConfig& config,
                           const IsReferenced& referenced) {
  const auto reader = OpenSection(section);
  SPL_MPEG4::MPEG4HdrSyncLayer header;
  if (!reader || table_id != TableId::kObjectDescriptors || !header.Parse(reader->GetRest(), config)) return false;
  const auto payload = reader->GetRest().subspan(header.header_length);
  const auto command = SPL_MPEG4::ReadFramed(payload);
  // Another tag leaves the collection as it was, and the section still counts as valid.
  if (command && payload[0] == kObjectDescrUpdateTag) {
    // Points to the caller's function, which may be a temporary, so it is cleared again once the
    // descriptors are parsed.
    referenced_ = &referenced;
    ParseDescriptors(command->body);
    referenced_ = nullptr;
  }
  return SetValid();
}

const SPL_MPEG4::MPEG4DescriptorES* TSSection14496::FindESDescriptor(uint16_t ES_ID) const {
  for (const MPEG4DescriptorOD& object : objects_) {
    if (const auto* stream = object.FindES(ES_ID)) return stream;
  }
  return nullptr;
}

void TSSection14496::OnOD(const MPEG4DescriptorOD& descriptor) {
  const auto known = std::ranges::find(objects_, descriptor.ObjectDescriptorID, &MPEG4DescriptorOD::ObjectDescriptorID);
  // For a new id this is the old size, which is just where push_back puts it: with three held,
  // index 3. The iterator itself may not survive the push_back, the index does.
  const auto index = static_cast<size_t>(known - objects_.begin());
  if (known != objects_.end()) {
    // The old count comes off before Merge changes the size; the new one is added below.
    held_bytes_ -= ages_[index].bytes;
    known->Merge(descriptor);
  } else {
    objects_.push_back(descriptor);
    ages_.emplace_back();
  }
  ages_[index] = {++stamp_, HeldBytes(objects_[index])};
  held_bytes_ += ages_[index].bytes;
  if (held_bytes_ > budget_) DropOld(index);
}

void TSSection14496::DropOld(size_t kept) {
  // Linear, but there are no more than 1,024 object descriptor ids, and this runs only beyond the budget.
  while (held_bytes_ > budget_ && objects_.size() > 1) {
    size_t oldest = FindOldest(kept, true);
    if (oldest == objects_.size()) oldest = FindOldest(kept, false);
    held_bytes_ -= ages_[oldest].bytes;
    objects_.erase(objects_.begin() + static_cast<ptrdiff_t>(oldest));
    ages_.erase(ages_.begin() + static_cast<ptrdiff_t>(oldest));
    // Erasing in front of the kept one moves it down: kept 5 becomes 4 after index 2 goes.
    if (oldest < kept) --kept;
    ++dropped_;
  }
}

size_t TSSection14496::FindOldest(size_t kept, bool unreferenced) const {
  const auto is_referenced = [this](const MPEG4DescriptorOD& object) {
    // The caller may have passed no function; then no object counts as referenced.
    return referenced_ && *referenced_ && std::ranges::any_of(object.esDescr, *referenced_, &MPEG4DescriptorES::ES_ID);
  };
  // The size stands for "none yet", so the first candidate is taken without comparing stamps.
  size_t oldest = objects_.size();
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (i == kept || (oldest != objects_.size() && ages_[i].stamp >= ages_[oldest].stamp)) continue;
    if (!unreferenced || !is_referenced(objects_[i])) oldest = i;
  }
  return oldest;
}

}  // namespace SPL_TS

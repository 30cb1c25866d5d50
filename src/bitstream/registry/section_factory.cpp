/*
 * Peeks at the table_id to choose a class, creates the object and lets it parse itself within the
 * size that the section declares.
 */
#include "bitstream/registry/section_factory.h"

#include "bitstream/registry/row.h"

namespace bitstream {
namespace {

std::shared_ptr<Section> NewSection(uint8_t table_id) {
  // The cast is unchecked, so whatever is registered under `TagSpace::kSection` must derive from
  // `Section`.
  auto section = std::static_pointer_cast<Section>(CreateObject(TagSpace::kSection, table_id));
  return section ? section : std::make_shared<PrivateSection>();
}

}  // namespace

std::shared_ptr<Section> CreateSection(BitstreamContext& context) {
  const bool json = context.mode == VisitMode::kJsonRead;
  if (!json && BytesLeft(context) == 0) return nullptr;
  const auto table_id = static_cast<uint8_t>(PeekTag(context, "table_id", 0, 8).value_or(0));
  Report(context, ReportCategory::kSectionStart, table_id, kOk);
  if (table_id == TABLE_ID_Forbidden) {
    if (!json) SkipStuffingBytes(context);
    return nullptr;
  }
  if (json) {
    const std::shared_ptr<Section> section = NewSection(table_id);
    return section->Visit(context) == kOk ? section : nullptr;
  }

  const size_t size = GetSectionSize(context);
  // With 100 bytes left and a size of 183, this returns before an object is made or an outcome
  // reported.
  if (size == 0 || size > BytesLeft(context)) return nullptr;
  const std::shared_ptr<Section> section = NewSection(table_id);
  const Result result = ReadWithin(context, size, *section);
  // After a failure the stuffing stays: the next call meets its 0xFF, skips the run and returns
  // null.
  if (result == kOk) SkipStuffingBytes(context);
  ReportSection(context, table_id, result);
  return result == kOk ? section : nullptr;
}

void SkipStuffingBytes(BitstreamContext& context) {
  while (BytesLeft(context) > 0 && *context.cursor == TABLE_ID_Forbidden) ++context.cursor;
}

}  // namespace bitstream

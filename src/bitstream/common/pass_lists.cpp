// The primitives of `Pass` for counts, lists, byte strings and texts.
#include <algorithm>

#include "bitstream/common/dvb_text.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

/// A count up to this is believed even where the bits left are fewer, since elements may be empty.
constexpr uint64_t kHarmlessCount = 256;

/// The member of a DVB text's JSON object that holds its bytes, where its text does not.
constexpr char kDvbTextBytes[] = "bytes";

}  // namespace

Extent Pass::CountField(unsigned bits, const char* name, IntegerRef count, size_t size, unsigned bias) {
  if (measuring() && ok()) {
    if (size < bias || size - bias > BitMask(bits)) {
      Fail(kBadData);
    } else {
      count.Set(size - bias);
    }
  }
  Integer(bits, name, count);
  return {count, bias};
}

size_t Pass::ElementCount(size_t held, const Extent& extent) {
  if (reading_json()) {
    extent.Store(JsonArraySize(context_));
    return JsonArraySize(context_);
  }
  if (!reading()) {
    if (measuring() && !extent.to_end() && extent.count() != held) Fail(kBadData);
    return held;
  }
  if (extent.to_end()) return BytesLeft() / std::max(extent.element_bytes(), 1U);
  if (static_cast<int64_t>(extent.count()) < 0) Fail(kBadData);
  if (ok() && extent.count() > kHarmlessCount) Need(extent.count());
  return extent.count();
}

void Pass::Repeat(const char* name, size_t held, const Extent& extent, const ListStyle& style, bool records,
                  IndexCallback element) {
  if (!ok()) return;
  const auto context_if = [&](bool wanted) { return wanted ? VisitContext() : nullptr; };
  const ScopeGuard heading(context_if(style.heading), style.heading);
  const NodeGuard array = Node(name, style.flat ? NodeKind::kFlatArray : NodeKind::kArray);
  const size_t count = ElementCount(held, extent);
  const bool open_ended = reading() && extent.to_end() && extent.element_bytes() == 0;
  for (size_t index = 0; ok() && (open_ended ? BytesLeft() > 0 : index < count); ++index) {
    const NodeGuard node(context_if(records), NodeKind::kObject, "");
    const ScopeGuard item(context_if(style.item), style.item);
    const uint64_t start = BitPosition();
    element(index);
    if (open_ended && BitPosition() == start) Fail(kBadData);
  }
}

void Pass::Bytes(const char* name, std::vector<uint8_t>& bytes, Extent extent) {
  if (!ok()) return;
  if (!reading() || context_.bit_pos != 0) return Values(8, name, bytes, extent);
  const size_t count = ElementCount(0, extent);
  if (!ok() || !Need(count * 8)) return;
  bytes.assign(context_.cursor, context_.cursor + count);
  context_.cursor += count;
}

void Pass::Text(const char* name, std::vector<uint8_t>& text, Extent extent) {
  if (!ok()) return;
  const NodeGuard node = Node(name);
  const ScopeGuard scope = Scope("dvb_text");
  if (writing_json()) {
    const uint32_t table = GetCharacterTable(text);
    JsonWriteField(context_, "character_table", static_cast<int32_t>(table));
    Note("character_table_name", GetCharacterTableName(table));
    const std::string utf8 = DecodeDvbText(text);
    JsonWriteField(context_, "text", utf8);
    // What the text cannot carry (a table that we do not convert, a byte without a character, a mark without a
    // letter, a NUL, which ends a JSON string here) comes beside it as the bytes.
    if (EncodeDvbTextBytes(utf8.c_str(), table) != text) Bytes(kDvbTextBytes, text, extent);
  } else if (reading_json() && JsonHasMember(context_, kDvbTextBytes)) {
    Bytes(kDvbTextBytes, text, extent);
  } else if (reading_json()) {
    int32_t table = 0;
    std::string utf8;
    JsonReadField(context_, "character_table", table);
    JsonReadField(context_, "text", utf8);
    EncodeDvbText(text, utf8, static_cast<uint32_t>(table));
    extent.Store(text.size());
  } else {
    Bytes(name, text, extent);
    if (reading() && ok() && !text.empty()) Report(context_, ReportCategory::kDvbText, GetCharacterTable(text), kOk);
  }
}

}  // namespace bitstream

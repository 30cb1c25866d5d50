/*
 * Moves fields between typed values and a RapidJSON tree, using the cursor kept in
 * BitstreamContext. NodeGuard enters an object or array by repointing json_value and restarting
 * array_index, and its destructor puts the parent's cursor back, so guards have to end in the
 * reverse order of their creation. In between, JsonWriteField and JsonReadField work on the
 * current node, by name in an object and by position in an array. PeekTag looks ahead on a copy of
 * the context.
 */
#include <rapidjson/document.h>

#include <utility>

#include "bitstream/common/json_member.h"
#include "bitstream/common/visit.h"

namespace bitstream {
namespace {

using rapidjson::Value;

/// The value that JSON read takes next; null if the document has none.
Value* Take(BitstreamContext& context, std::string_view name) {
  if (!context.array_indexed) return FindJsonMember(context.json_value, name);
  // The index moves on even past the end or when the caller then rejects the value, so the next
  // read gets the following element.
  const uint32_t index = context.array_index++;
  return index < JsonArraySize(context) ? &(*context.json_value)[index] : nullptr;
}

/// A new null value at the end of the current node. It stays in place until the next one is added there.
Value& Add(BitstreamContext& context, std::string_view name) {
  Value& parent = *context.json_value;
  auto& allocator = *context.json_allocator;
  if (context.array_indexed) return *(parent.PushBack(Value(), allocator).End() - 1);
  // AddMember needs an object, so a node that is still null, such as a fresh root, becomes one
  // here.
  if (!parent.IsObject()) parent.SetObject();
  parent.AddMember(Value(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator), Value(), allocator);
  return (parent.MemberEnd() - 1)->value;
}

}  // namespace

NodeGuard::NodeGuard(BitstreamContext* context, NodeKind kind, std::string_view name) : context_(context), kind_(kind) {
  if (!context) return;
  const bool array = kind != NodeKind::kObject;
  Value* node = parent_ = context->json_value;
  if (context->mode == VisitMode::kHex && kind == NodeKind::kArray) {
    // The opening brace gets no terminator, but the elements and the closing brace do. In the
    // layout of a hex ScopeGuard, an array with the one byte 1 prints as " { 0x01, },".
    const char terminator = std::exchange(context->terminator, '\0');
    SinkPrintf(*context, "{");
    context->terminator = terminator;
  } else if (context->mode == VisitMode::kJsonWrite) {
    node = &(Add(*context, name) = Value(array ? rapidjson::kArrayType : rapidjson::kObjectType));
  } else if (context->mode == VisitMode::kJsonRead) {
    Value* found = Take(*context, name);
    // A named object that is absent or of another type leaves the cursor on the parent, so its
    // fields are looked up there. An array, or an element of one, takes what was found, even null.
    if (array || context->array_indexed || (found && found->IsObject())) node = found;
  }
  context->json_value = node;
  // Saved only after Add or Take, which still need the parent's indexing; the saved index already
  // points past this node.
  parent_index_ = std::exchange(context->array_index, 0);
  parent_indexed_ = std::exchange(context->array_indexed, array);
}

NodeGuard::~NodeGuard() {
  if (!context_) return;
  context_->json_value = parent_;
  context_->array_index = parent_index_;
  context_->array_indexed = parent_indexed_;
  if (context_->mode == VisitMode::kHex && kind_ == NodeKind::kArray) SinkPrintf(*context_, "}");
}

template <class T>
void JsonWriteField(BitstreamContext& context, std::string_view name, const T& value) {
  // A member that already has this name is overwritten, so writing a field twice leaves one key.
  Value* existing = FindJsonMember(context.json_value, name);
  Value& target = existing ? *existing : Add(context, name);
  if constexpr (std::is_same_v<T, std::string>) {
    target.SetString(value.c_str(), *context.json_allocator);
  } else {
    target = Value(value);
  }
}

template <class T>
bool JsonReadField(BitstreamContext& context, std::string_view name, T& value) {
  using Stored = std::conditional_t<std::is_same_v<T, std::string>, const char*, T>;
  const Value* source = Take(context, name);
  // The type must fit exactly: -1 is no uint32_t. On false, `value` keeps what it had.
  if (!source || !source->Is<Stored>()) return false;
  value = source->Get<Stored>();
  return true;
}

template void JsonWriteField(BitstreamContext&, std::string_view, const int32_t&);
template void JsonWriteField(BitstreamContext&, std::string_view, const uint32_t&);
template void JsonWriteField(BitstreamContext&, std::string_view, const uint64_t&);
template void JsonWriteField(BitstreamContext&, std::string_view, const std::string&);
template bool JsonReadField(BitstreamContext&, std::string_view, int32_t&);
template bool JsonReadField(BitstreamContext&, std::string_view, uint32_t&);
template bool JsonReadField(BitstreamContext&, std::string_view, uint64_t&);
template bool JsonReadField(BitstreamContext&, std::string_view, std::string&);

bool JsonHasMember(const BitstreamContext& context, std::string_view name) {
  return FindJsonMember(context.json_value, name) != nullptr;
}

size_t JsonArraySize(const BitstreamContext& context) {
  return context.json_value && context.json_value->IsArray() ? context.json_value->Size() : 0;
}

std::optional<uint32_t> PeekTag(const BitstreamContext& context, std::string_view name, unsigned offset,
                                unsigned bits) {
  BitstreamContext ahead = context;
  if (context.mode == VisitMode::kJsonRead) {
    uint32_t tag = 0;
    if (!JsonReadField(ahead, name, tag)) return std::nullopt;
    return static_cast<uint32_t>(tag & BitMask(bits));
  }
  // Both parts must be there: an 8-bit tag behind an offset of 8 needs 16 bits. JSON read ignores
  // the offset, since the tag is found by name.
  if (BitsLeft(context) < offset + bits) return std::nullopt;
  SkipBits(ahead, offset);
  return static_cast<uint32_t>(PeekBits(ahead, bits));
}

}  // namespace bitstream

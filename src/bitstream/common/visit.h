// What the Visit pass is made of: the text sink, text scopes, JSON nodes and the binding of single values.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

#include "bitstream/common/context.h"
#include "platform/compiler.h"

namespace bitstream {

/// The name that is shown for a member expression: "cell.cell_id" gives "cell_id".
std::string_view TrimFieldName(std::string_view expression);

/// Appends the indentation, one piece of text and the terminator. Without a buffer it only counts.
void SinkPrintf(BitstreamContext& context, const char* format, ...) VELUNDA_PRINTF(2, 3);
void SinkVPrintf(BitstreamContext& context, const char* format, va_list arguments) VELUNDA_PRINTF(2, 0);

/// One field as a line of text or an item of hex; `kNotImplemented` in the other modes.
Result PrintField(BitstreamContext& context, unsigned bits, std::string_view name, uint32_t value);
Result PrintField64(BitstreamContext& context, unsigned bits, std::string_view name, uint64_t value);

/// While it lives, text is indented under `header` (null for none). Inert without a context and in the JSON modes.
class [[nodiscard]] ScopeGuard {
 public:
  ScopeGuard(BitstreamContext* context, const char* header);
  ScopeGuard(const ScopeGuard&) = delete;
  ~ScopeGuard();

 private:
  BitstreamContext* context_ = nullptr;
  uint64_t indent_ = 0;
  char fill_ = 0;
  char terminator_ = 0;
};

enum class NodeKind {
  kObject,
  kArray,      ///< Hex puts braces around it.
  kFlatArray,  ///< An array in JSON only.
};

/// While it lives, JSON values go into, or come from, the member `name` of the current object or the next element
/// of the current array. A missing object member is read from the enclosing object. Inert without a context.
class [[nodiscard]] NodeGuard {
 public:
  NodeGuard(BitstreamContext* context, NodeKind kind, std::string_view name);
  NodeGuard(const NodeGuard&) = delete;
  ~NodeGuard();

 private:
  BitstreamContext* context_;
  NodeKind kind_;
  rapidjson::Value* parent_ = nullptr;
  uint32_t parent_index_ = 0;
  bool parent_indexed_ = false;
};

/// Sets the member `name` of the current object, or appends to the current array.
/// `T` is int32_t, uint32_t, uint64_t or std::string; a string ends at its first NUL.
template <class T>
void JsonWriteField(BitstreamContext& context, std::string_view name, const T& value);

/// The reverse. Gives false and leaves `value` alone if the JSON has nothing there that a `T` can hold.
template <class T>
bool JsonReadField(BitstreamContext& context, std::string_view name, T& value);

bool JsonHasMember(const BitstreamContext& context, std::string_view name);

/// The number of elements of the current node; 0 unless it is an array.
size_t JsonArraySize(const BitstreamContext& context);

/// The tag that chooses the next object's class, without consuming it: `bits` (up to 32) bits that start
/// `offset` bits ahead or, in JSON read, the member `name` cut to that width.
std::optional<uint32_t> PeekTag(const BitstreamContext& context, std::string_view name, unsigned offset, unsigned bits);

}  // namespace bitstream

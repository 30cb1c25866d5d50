/*
 * Prints fields as readable text or as hex initialisers into the buffer of a BitstreamContext,
 * whose bit_pos counts characters here. The position advances by the full length even when there
 * is no room, so a pass without a buffer measures the output. Both PrintField functions end in
 * SinkVPrintf, which frames each piece with the indent and terminator that ScopeGuard sets and
 * later restores.
 */
#include <cinttypes>
#include <cstdio>

#include "bitstream/common/visit.h"

namespace bitstream {
namespace {

constexpr uint64_t kIndentStep = 4;

/// The free part of the text buffer, closing NUL included; empty while counting.
std::span<char> Room(const BitstreamContext& context) {
  if (context.bit_pos >= context.size) return {};
  // A text context is given writable memory.
  return {reinterpret_cast<char*>(const_cast<uint8_t*>(context.begin)) + context.bit_pos,
          context.size - context.bit_pos};
}

void Put(BitstreamContext& context, char character) {
  // One place is kept for the NUL: with size 10 and bit_pos 9 the character is dropped but still
  // counted.
  if (const std::span<char> room = Room(context); room.size() > 1) {
    room[0] = character;
    room[1] = '\0';
  }
  ++context.bit_pos;
}

void SetLayout(BitstreamContext& context, uint64_t indent, char fill, char terminator) {
  context.indent = indent;
  context.fill = fill;
  context.terminator = terminator;
}

Result Print(BitstreamContext& context, unsigned bits, std::string_view name, uint64_t value, const char* suffix) {
  switch (context.mode) {
    case VisitMode::kText:
      SinkPrintf(context, "%.*s = 0x%" PRIX64 " (%" PRIu64 ")", static_cast<int>(name.size()), name.data(), value,
                 value);
      return kOk;
    case VisitMode::kHex:
      // The width is two digits for each started byte: 12 bits give (12 + 7) / 8 * 2 = 4 digits.
      SinkPrintf(context, "0x%0*" PRIX64 "%s", static_cast<int>((bits + 7) / 8 * 2), value, suffix);
      return kOk;
    default:
      return kNotImplemented;
  }
}

}  // namespace

std::string_view TrimFieldName(std::string_view expression) {
  // If nothing matches, npos + 1 wraps to 0 and the whole expression stays. "c.context_id" becomes
  // "context_id".
  expression.remove_prefix(expression.find_last_of("*&.>(") + 1);
  if (expression.ends_with(')')) expression.remove_suffix(1);
  return expression;
}

void SinkVPrintf(BitstreamContext& context, const char* format, va_list arguments) {
  for (uint64_t i = 0; i < context.indent; ++i) Put(context, context.fill);
  const std::span<char> room = Room(context);
  // vsnprintf returns the untruncated length and accepts a null buffer of size 0, which is what
  // makes counting work. An error is negative and adds nothing.
  if (const int length = std::vsnprintf(room.data(), room.size(), format, arguments); length > 0) {
    context.bit_pos += static_cast<uint64_t>(length);
  }
  if (context.terminator) Put(context, context.terminator);
}

void SinkPrintf(BitstreamContext& context, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  SinkVPrintf(context, format, arguments);
  va_end(arguments);
}

Result PrintField(BitstreamContext& context, unsigned bits, std::string_view name, uint32_t value) {
  return Print(context, bits, name, value, "");
}

Result PrintField64(BitstreamContext& context, unsigned bits, std::string_view name, uint64_t value) {
  return Print(context, bits, name, value, "ULL");
}

ScopeGuard::ScopeGuard(BitstreamContext* context, const char* header) {
  if (!context || context->mode > VisitMode::kHex) return;
  context_ = context;
  indent_ = context->indent;
  fill_ = context->fill;
  terminator_ = context->terminator;

  const bool hex = context->mode == VisitMode::kHex;
  // A hex header stands on a new line and ends in a colon; the fields after it get one space in
  // front and a comma behind. The wider indent therefore lasts only in text mode.
  if (hex) SetLayout(*context, 1, '\n', ':');
  if (header) SinkPrintf(*context, "%s", header);
  context->indent += kIndentStep;
  if (hex) SetLayout(*context, 1, ' ', ',');
}

ScopeGuard::~ScopeGuard() {
  if (context_) SetLayout(*context_, indent_, fill_, terminator_);
}

}  // namespace bitstream

// The state of one job (a read, a measure, a write or a rendering), and plain bit access on it.
#pragma once

#include <rapidjson/fwd.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <typeinfo>

#include "bitstream/common/result.h"

namespace bitstream {

enum class VisitMode : uint32_t { kText, kHex, kJsonWrite, kJsonRead };

/// What a report is about; each comment names the identifier that comes with it.
enum class ReportCategory : uint32_t {
  kSectionStart,            ///< table_id, before the section is read
  kSection,                 ///< table_id
  kDescriptor,              ///< descriptor_tag
  kExtensionDescriptor,     ///< extension tag under 0x3F
  kDvbExtensionDescriptor,  ///< extension tag under 0x7F
  kSpliceDescriptor,        ///< splice_descriptor_tag
  kAitDescriptor,           ///< descriptor_tag
  kDsmccMessage,            ///< dsmcc_type
  kPrivateData,             ///< data_field_tag
  kRegisteredPrivateData,   ///< format_identifier
  kDataUnit,                ///< data_unit_id
  kDvbText,                 ///< character table id
};

struct BitstreamContext;

/// An object that an enclosing one lends to its parts for a pass, with its type, so that a part takes it only as
/// what it is.
struct ParentSlot {
  const void* object = nullptr;
  const std::type_info* type = nullptr;
};

/// Told, on the reading thread, what was read and with which result.
using ReportCallback = void (*)(void* user, const BitstreamContext& context, ReportCategory category, uint32_t id,
                                Result result);

/// A plain record that owns nothing: copying it saves a position and copying it back restores it.
/// A default context is ready to measure.
struct BitstreamContext {
  const uint8_t* begin = nullptr;  ///< The data, or the text buffer (null while text is only counted).
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;  ///< Narrowed while a length-prefixed element is read.
  uint64_t size = 0;             ///< Bytes in the buffer; in Measure, whole bytes counted.
  uint64_t bit_pos = 0;          ///< Bits used of the current byte, 0 to 7; in text modes, characters produced.
  uint8_t cur_byte = 0;          ///< Write: the byte being assembled, in its low `bit_pos` bits.
  bool overflow = false;         ///< Write: a byte was dropped at `end`. Codec reads: bits past it were wanted.
  uint16_t ep_history = 0xFFFF;  ///< The last two bytes passed in a NAL unit's payload.
  uint64_t ep_count = 0;         ///< Emulation prevention bytes skipped or inserted.

  ReportCallback report = nullptr;
  void* report_user = nullptr;

  uint64_t indent = 0;  ///< `fill` characters before each piece of text.
  VisitMode mode = VisitMode::kText;
  char fill = ' ';
  char terminator = '\n';  ///< Follows each piece of text; 0 for none.

  rapidjson::Value* json_value = nullptr;  ///< The current node; in JSON read, null where the document has none.
  rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>* json_allocator = nullptr;
  uint32_t array_index = 0;    ///< The next element, while `array_indexed`.
  bool array_indexed = false;  ///< The current node is an array, so fields go by position and not by name.

  /// Set by an object for the parts that read fields of it, and kept after the pass.
  std::array<ParentSlot, 4> parents{};
};

template <class T>
void SetParent(BitstreamContext& context, size_t slot, const T* object) {
  context.parents.at(slot) = {object, &typeid(T)};
}

/// Null unless the slot holds a `T`.
template <class T>
const T* GetParent(const BitstreamContext& context, size_t slot) {
  const ParentSlot& parent = context.parents.at(slot);
  return parent.object && *parent.type == typeid(T) ? static_cast<const T*>(parent.object) : nullptr;
}

inline BitstreamContext ReadContext(std::span<const uint8_t> data) {
  return {.begin = data.data(), .cursor = data.data(), .end = data.data() + data.size(), .size = data.size()};
}

/// Only a context made here may be written to.
inline BitstreamContext WriteContext(std::span<uint8_t> buffer) { return ReadContext(buffer); }

inline void Report(const BitstreamContext& context, ReportCategory category, uint32_t id, Result result) {
  if (context.report) context.report(context.report_user, context, category, id, result);
}

inline void ReportSection(const BitstreamContext& context, uint8_t table_id, Result result) {
  Report(context, ReportCategory::kSection, table_id, result);
}
inline void ReportDescriptor(const BitstreamContext& context, uint8_t descriptor_tag, Result result) {
  Report(context, ReportCategory::kDescriptor, descriptor_tag, result);
}
/// A descriptor under tag 0x3F (ISO/IEC 13818-1, 2.6.90).
inline void ReportExtensionDescriptor(const BitstreamContext& context, uint8_t extension_tag, Result result) {
  Report(context, ReportCategory::kExtensionDescriptor, extension_tag, result);
}
/// A descriptor under tag 0x7F (EN 300 468, 6.2.16).
inline void ReportDvbExtensionDescriptor(const BitstreamContext& context, uint8_t extension_tag, Result result) {
  Report(context, ReportCategory::kDvbExtensionDescriptor, extension_tag, result);
}

inline uint64_t BitsLeft(const BitstreamContext& context) {
  return context.cursor < context.end ? static_cast<uint64_t>(context.end - context.cursor) * 8 - context.bit_pos : 0;
}

/// Whole bytes only.
inline size_t BytesLeft(const BitstreamContext& context) { return BitsLeft(context) / 8; }

/// The bytes from the one under the cursor to the end.
inline std::span<const uint8_t> RemainingBytes(const BitstreamContext& context) {
  return {context.cursor, context.cursor < context.end ? context.end : context.cursor};
}

/// The next `bits` (0 to 64) bits, most significant first, without moving; zeros stand in for those past the end.
uint64_t PeekBits(const BitstreamContext& context, unsigned bits);

/// Stops at the end.
void SkipBits(BitstreamContext& context, uint64_t bits);

/// Reads 0 to 64 bits. At the end, or if the field does not wholly fit, gives `kNotEnoughData` and changes nothing.
Result ReadBits64(BitstreamContext& context, uint64_t& value, unsigned bits);

template <unsigned kBits, std::unsigned_integral T>
Result ReadBits(BitstreamContext& context, T& value) {
  static_assert(kBits <= 8 * sizeof(T));
  uint64_t wide = value;
  const Result result = ReadBits64(context, wide, kBits);
  value = static_cast<T>(wide);
  return result;
}

/// Stores a whole byte at the cursor, or sets `overflow` at the end.
inline void StoreByte(BitstreamContext& context, uint8_t byte) {
  if (context.cursor < context.end) {
    *const_cast<uint8_t*>(context.cursor++) = byte;  // WriteContext was given writable memory.
  } else {
    context.overflow = true;
  }
}

/// Appends the low `bits` (0 to 64) bits of `value`. A last partial byte stays in `cur_byte`.
void WriteBits(BitstreamContext& context, unsigned bits, uint64_t value);

/// `WriteBits` for a field whose width is known only at run time: 0 to 64 bits, the high part first. Gives kOk.
Result WriteBits64(BitstreamContext& context, uint64_t value, unsigned bits);

/// The Measure pass's counterpart of `WriteBits`.
inline void CountBits(BitstreamContext& context, uint64_t bits) {
  bits += context.bit_pos;
  context.size += bits / 8;
  context.bit_pos = bits % 8;
}

/// The largest value of a field of 0 to 64 bits.
constexpr uint64_t BitMask(unsigned bits) { return bits < 64 ? (uint64_t{1} << bits) - 1 : ~uint64_t{0}; }

}  // namespace bitstream

/*
 * Runs a syntax description in several modes: reading, writing or measuring bits, and visiting
 * fields by name for text or JSON. Integer sends a field either to Transfer, which moves the bits,
 * or to VisitInteger. After a failure both Integer and Transfer do nothing, so a caller can run on
 * and check the result at the end. A Region confines reading to a declared length, or fills that
 * length in while measuring, so measuring has to come before writing.
 */
#include "bitstream/common/pass.h"

#include <algorithm>
#include <cinttypes>

#include "logging/log.h"
#include "platform/text.h"

namespace bitstream {

uint64_t Pass::BitPosition() const {
  if (visiting()) return 0;
  // A measuring pass counts whole bytes in `size` instead of moving a cursor; 3 bytes and 5 bits
  // give 29.
  const uint64_t bytes = measuring() ? context_.size : static_cast<uint64_t>(context_.cursor - context_.begin);
  return bytes * 8 + context_.bit_pos;
}

bool Pass::Need(uint64_t bits) {
  if (bits <= BitsLeft(context_)) return true;
  if (region_ && overrun_ == kBadData) {
    // Bits since the region began, rounded up to bytes, plus the extra: 40 read and 16 wanted with
    // an extra of 2 need (40 + 16 + 7) / 8 + 2 = 9.
    const uint64_t needed = (BitPosition() - region_->start_ + bits + 7) / 8 + region_->extra_;
    RequireGe(region_->name_, region_->length_.Get(), "N", needed);
  }
  Fail(overrun_);
  return false;
}

uint64_t Pass::Transfer(unsigned bits, uint64_t value) {
  if (!ok()) return value;
  if (reading() && Need(bits)) {
    value = PeekBits(context_, bits);
    SkipBits(context_, bits);
  } else if (writing()) {
    WriteBits(context_, bits, value);
    if (context_.overflow) Fail(kNotEnoughData);
  } else if (measuring()) {
    CountBits(context_, bits);
  }
  return value;
}

void Pass::Integer(unsigned bits, const char* name, IntegerRef field) {
  if (!ok()) return;
  if (visiting()) return VisitInteger(bits, TrimFieldName(name), field);
  if (!reading()) {
    Transfer(bits, field.Get());
  } else if (const uint64_t value = Transfer(bits, 0); ok()) {
    field.Set(value, bits);
  }
}

void Pass::VisitInteger(unsigned bits, std::string_view name, IntegerRef field) {
  // The argument's type picks the JSON number type: a signed 32-bit field with all bits set is
  // handed on as -1, not as 4294967295.
  const auto bind = [&](auto value) {
    if (writing_json()) {
      JsonWriteField(context_, name, value);
    } else if (JsonReadField(context_, name, value)) {
      field.Set(static_cast<uint64_t>(value), bits);
    }
  };
  const uint64_t value = field.Get();
  if (!json()) {
    field.is_wide() ? PrintField64(context_, bits, name, value)
                    : PrintField(context_, bits, name, static_cast<uint32_t>(value));
  } else if (field.is_wide()) {
    bind(value);
  } else if (field.is_signed()) {
    bind(static_cast<int32_t>(value));
  } else {
    bind(static_cast<uint32_t>(value));
  }
}

uint64_t Pass::Reserved(unsigned bits, uint64_t value) {
  // A value holds at most 64 bits, so 100 bits go as 64 and 36. The last piece is masked to its
  // width, and its value is the one returned.
  for (; bits > 64; bits -= 64) Transfer(64, value);
  return Transfer(bits, value & BitMask(bits));
}

void Pass::Stuffing(size_t count, uint8_t value) {
  if (!ok() || visiting()) return;
  // The cap keeps the product within 64 bits for any count. Reading skips the bytes without
  // comparing them with `value`.
  const uint64_t bits = std::min<uint64_t>(count, UINT32_MAX) * 8;
  if (!reading()) {
    for (; count > 0 && ok(); --count) Transfer(8, value);
  } else if (Need(bits)) {
    SkipBits(context_, bits);
  }
}

bool Pass::Present(bool& present, const char* name, size_t bytes) {
  if (!ok()) return false;
  if (reading()) present = BytesLeft() >= bytes;
  if (reading_json()) present = JsonHasMember(context_, TrimFieldName(name));
  return present;
}

Pass::Region::Region(Pass& pass, unsigned bits, const char* name, IntegerRef length, RegionRules rules)
    : pass_(pass),
      bits_(bits),
      name_(name),
      length_(length),
      extra_(rules.extra),
      start_(pass.BitPosition()),
      outer_end_(pass.context_.end),
      outer_(pass.region_),
      outer_overrun_(pass.overrun_) {
  if (pass.reading()) {
    // Signed, so that a length of 1 with an extra of 2 gives -1 and fails instead of becoming a
    // huge size.
    const int64_t size = static_cast<int64_t>(length.Get()) - extra_;
    if (size < 0) pass.Fail(kBadData);
    size_ = static_cast<uint64_t>(size);
    if (rules.checked) pass.RequireGe("bitstream_remaining_bytes(bs)", pass.BytesLeft(), name, size_);
    if (!pass.ok() || !pass.Need(size_ * 8)) return;
    // A region that starts inside a byte also ends inside one: 3 bytes from bit 4 reach into a
    // fourth, hence the one added.
    pass.context_.end = pass.context_.cursor + size_ + (start_ % 8 != 0);
    pass.region_ = this;
  }
  open_ = pass.ok();
}

Pass::Region::~Region() {
  if (!open_) return;
  BitstreamContext& context = pass_.context_;
  pass_.overrun_ = outer_overrun_;
  if (pass_.reading()) {
    // Jumps to the declared end however much was read, so unread content is skipped. A start at
    // bit 84 with 3 bytes ends at byte 13, bit 4.
    context.cursor = context.begin + start_ / 8 + size_;
    context.bit_pos = start_ % 8;
    context.end = outer_end_;
    pass_.region_ = outer_;
  } else if (pass_.measuring()) {
    const uint64_t bits = pass_.BitPosition() - start_;
    const uint64_t length = bits / 8 + extra_;
    // The measured length goes into the field, where a later write pass finds it. A partial byte
    // fails, as does a length of 256 in an 8-bit field.
    length_.Set(length);
    if (bits % 8 != 0 || length > BitMask(bits_)) pass_.Fail(kBadData);
  }
}

NodeGuard Pass::Node(const char* name, NodeKind kind) {
  return {VisitContext(), kind, visiting() ? TrimFieldName(name) : ""};
}

void Pass::Note(const char* name, const char* text) {
  if (writing_json()) JsonWriteField(context_, name, std::string(text));
}

void Pass::JsonString(const char* name, std::string& text) {
  if (writing_json()) JsonWriteField(context_, TrimFieldName(name), text);
  if (reading_json() && ok()) JsonReadField(context_, TrimFieldName(name), text);
}

void Pass::Require(bool condition, const char* format, ...) {
  // Returning once the pass has failed means that only the first broken rule is logged.
  if (condition || !reading() || !ok()) return;
  Fail(kBadData);
  va_list arguments;
  va_start(arguments, format);
  QLOG_AT(logging::kError, 0, "", log_source_, log_function_, "%s", platform::FormatV(format, arguments).c_str());
  va_end(arguments);
}

void Pass::Compare(bool holds, const char* name, uint64_t value, const char* relation, const char* bound_name,
                   uint64_t bound) {
  // The message shows the relation that was required, not the one found, as in size(3) >= N(9).
  Require(holds, "%s(%" PRIu64 ") %s %s(%" PRIu64 ")", name, value, relation, bound_name, bound);
}

void Pass::RequireEq(const char* name, uint64_t value, const char* bound_name, uint64_t bound) {
  Compare(value == bound, name, value, "==", bound_name, bound);
}

void Pass::RequireNe(const char* name, uint64_t value, const char* bound_name, uint64_t bound) {
  Compare(value != bound, name, value, "!=", bound_name, bound);
}

void Pass::RequireLt(const char* name, uint64_t value, const char* bound_name, uint64_t bound) {
  Compare(value < bound, name, value, "<", bound_name, bound);
}

void Pass::RequireLe(const char* name, uint64_t value, const char* bound_name, uint64_t bound) {
  Compare(value <= bound, name, value, "<=", bound_name, bound);
}

void Pass::RequireGe(const char* name, uint64_t value, const char* bound_name, uint64_t bound) {
  Compare(value >= bound, name, value, ">=", bound_name, bound);
}

void Pass::RequireRange(const char* name, uint64_t value, const char* min_name, uint64_t min, const char* max_name,
                        uint64_t max) {
  // Both ends belong to the range.
  Require(min <= value && value <= max, "%s(%" PRIu64 ") not in range [%s(%" PRIu64 "), %s(%" PRIu64 ")]", name, value,
          min_name, min, max_name, max);
}

}  // namespace bitstream

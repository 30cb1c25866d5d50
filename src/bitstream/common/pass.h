// The vocabulary of syntax functions: each primitive reads, writes, measures or visits, as the pass requires.
//
// It serves every structure of bitstream/ that is an object with Read, Write, Measure and Visit: tables, descriptors,
// packets, messages, and the codec headers that print (ProRes, DV, JPEG XS). The AVC, HEVC, MPEG-2 video, MPEG
// audio, AAC, AC-3 and DVB subtitle headers are records with operations of their own and use CodecPass
// (codec_pass.h); spl/, which does not include bitstream/, has FieldReader and FieldWriter (spl/frame/field_pass.h).
// docs/adding-a-descriptor.md shows it in use and compares the three.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "bitstream/common/field.h"
#include "bitstream/common/pass_types.h"
#include "bitstream/common/stream.h"
#include "bitstream/common/visit.h"

namespace bitstream {

/// One run over a syntax function. It keeps its first failure and ignores all later calls.
///
/// It is one class and not four template arguments, so that a syntax function is compiled once.
class Pass {
 public:
  enum Kind { kRead, kWrite, kMeasure, kVisit };
  class Region;
  struct GroupGuard {
    NodeGuard node;
    ScopeGuard scope;
  };

  Pass(Kind kind, BitstreamContext& context) : kind_(kind), context_(context) {}
  Pass(const Pass&) = delete;

  // The state, for the lines where one pass really differs.

  Kind kind() const { return kind_; }
  bool reading() const { return kind_ == kRead; }
  bool writing() const { return kind_ == kWrite; }
  bool measuring() const { return kind_ == kMeasure; }
  bool visiting() const { return kind_ == kVisit; }
  bool writing_json() const { return visiting() && context_.mode == VisitMode::kJsonWrite; }
  bool reading_json() const { return visiting() && context_.mode == VisitMode::kJsonRead; }
  bool json() const { return writing_json() || reading_json(); }
  /// Whether the object takes its values from outside: from bytes or from JSON.
  bool filling() const { return reading() || reading_json(); }

  bool ok() const { return result_ == kOk; }
  Result result() const { return result_; }
  BitstreamContext& context() const { return context_; }
  /// Bits read, written or counted since the context's start; 0 in Visit.
  uint64_t BitPosition() const;
  /// Read: the whole bytes up to the end of the innermost region.
  size_t BytesLeft() const { return bitstream::BytesLeft(context_); }

  // Fields.

  /// An integer of 0 to 64 bits; a signed member is in two's complement.
  template <std::integral T>
  void Bits(unsigned bits, const char* name, T& value) {
    Integer(bits, name, IntegerRef(value));
  }

  /// Bits without a member, which are not visited. Returns what Read found, else `value`.
  uint64_t Reserved(unsigned bits, uint64_t value = ~uint64_t{0});
  /// Bytes without a member: skipped by Read and written as `value`.
  void Stuffing(size_t count, uint8_t value = 0xFF);
  /// Reserved bits up to the next byte boundary.
  void Align(uint64_t value = ~uint64_t{0}) { Reserved(static_cast<unsigned>(-BitPosition() % 8), value); }

  /// Whether a tail that may be left out is there. Read sets `present` if `bytes` bytes are left, JSON read if the
  /// tail's first field `name` is.
  bool Present(bool& present, const char* name, size_t bytes = 1);

  /// A last field that may be left out.
  template <std::integral T>
  void OptionalBits(unsigned bits, const char* name, std::optional<T>& value) {
    bool present = value.has_value();
    if (Present(present, name, (bits + 7) / 8)) return Bits(bits, name, value ? *value : value.emplace());
    if (filling()) value.reset();
  }

  // Lengths and counts. Measure sets them, and fails if one does not fit its field.

  /// A field that counts the bytes after it, up to the end of the returned guard's life. Read stays inside them
  /// and goes on at their end.
  template <std::unsigned_integral T>
  Region Length(unsigned bits, const char* name, T& length, RegionRules rules = {});
  /// The same for a length that an earlier `Bits` has carried: the region starts here.
  template <std::unsigned_integral T>
  Region Within(unsigned bits, const char* name, T& length, RegionRules rules = {});

  /// What Read gives when a field passes the end of the innermost region, and of those opened inside it later.
  /// `kBadData` is logged as "<length>(..) >= N(..)". A pass starts with `kNotEnoughData`.
  void OnOverrun(Result result) { overrun_ = result; }

  /// A field that holds the size of `list`, less `bias`. Give the result to the list, however far away that is.
  template <std::unsigned_integral T, class Container>
  [[nodiscard]] Extent Count(unsigned bits, const char* name, T& count, const Container& list, unsigned bias = 0) {
    return CountField(bits, name, IntegerRef(count), list.size(), bias);
  }

  // Strings and lists. Read sizes them by their `Extent`, JSON read by their array; the rest take them as held.

  void Bytes(const char* name, std::vector<uint8_t>& bytes, Extent extent);
  /// The bytes up to the end of the region.
  void Rest(const char* name, std::vector<uint8_t>& bytes) { Bytes(name, bytes, kToEnd); }
  /// Bytes behind their count.
  template <std::unsigned_integral T>
  void CountedBytes(unsigned bits, const char* count_name, T& count, const char* name, std::vector<uint8_t>& bytes) {
    Bytes(name, bytes, Count(bits, count_name, count, bytes));
  }

  /// A DVB text, held as its bytes. Read reports its character table; JSON carries it decoded.
  void Text(const char* name, std::vector<uint8_t>& text, Extent extent);
  template <std::unsigned_integral T>
  void CountedText(unsigned bits, const char* count_name, T& count, const char* name, std::vector<uint8_t>& text) {
    Text(name, text, Count(bits, count_name, count, text));
  }

  /// Integers of one width; `kToEnd` takes as many as fit whole.
  template <std::integral T>
  void Values(unsigned bits, const char* name, std::vector<T>& values, Extent extent) {
    if (extent.to_end() && reading()) extent = BitsLeft(context_) / bits;
    List(name, values, extent, [&](T& value) { Bits(bits, name, value); });
  }

  template <std::integral T, size_t kSize>
  void Values(unsigned bits, const char* name, std::array<T, kSize>& values) {
    const NodeGuard node = Node(name, NodeKind::kArray);
    for (T& value : values) Bits(bits, name, value);
  }

  /// Calls `syntax` with each element. In JSON a record is an object; an integer or a vector stands bare, so its
  /// `syntax` visits exactly one field or list. An element that fails is not kept.
  template <class T, std::invocable<T&> Syntax>
  void List(const char* name, std::vector<T>& list, Extent extent, ListStyle style, Syntax&& syntax) {
    if (filling() && ok()) list.clear();
    Repeat(name, list.size(), extent, style, kIsRecord<T>, [&](size_t index) {
      syntax(filling() ? list.emplace_back() : list[index]);
      if (filling() && !ok()) list.pop_back();
    });
  }

  template <class T, std::invocable<T&> Syntax>
  void List(const char* name, std::vector<T>& list, Extent extent, Syntax&& syntax) {
    List(name, list, extent, {}, syntax);
  }

  /// Elements that have a syntax function of their own.
  template <class T>
  void List(const char* name, std::vector<T>& list, Extent extent, ListStyle style = {}) {
    List(name, list, extent, style, [this](T& element) { Nested(element); });
  }

  /// A member that has a syntax function of its own, in the current JSON object.
  template <class T>
  void Nested(T& object) {
    if constexpr (std::is_base_of_v<SyntaxObject, T>) {
      object.Walk(*this);
    } else {
      object.Syntax(*this);
    }
  }

  /// An object whose class a factory chooses. `make(context)` creates it and, except in JSON read, reads it; it
  /// gives null if it cannot. Returns false if there is no object, and leaves the verdict to the caller.
  template <class T, class Factory>
  [[nodiscard]] bool Object(Shared<T>& object, Factory&& make) {
    if (filling() && ok()) object = make(context_);
    if (object && !reading()) Nested(*object);
    return object != nullptr;
  }

  /// A list of such objects. One that `make` refuses is left out: `make` steps over it, or stays where it is to
  /// fail the list as cut short.
  template <class T, class Factory>
  void Objects(const char* name, std::vector<Shared<T>>& list, Extent extent, Factory&& make, ListStyle style = {}) {
    List(name, list, extent, style, [&](Shared<T>& object) {
      const uint64_t start = BitPosition();
      if (Object(object, make)) return;
      if (!filling()) Fail(kBadData);
      if (reading() && BitPosition() == start) Fail(kNotEnoughData);
    });
    if (!filling()) return;
    std::erase_if(list, [](const Shared<T>& object) { return !object; });
    if (reading_json()) extent.Store(list.size());
  }

  // Presentation. None of it touches the wire.

  /// Indents text under a header line; null for no line.
  ScopeGuard Scope(const char* header = nullptr) { return {VisitContext(), header}; }
  /// A named JSON object or array.
  NodeGuard Node(const char* name, NodeKind kind = NodeKind::kObject);
  /// Both, under one name.
  [[nodiscard]] GroupGuard Group(const char* name) { return {Node(name), Scope(name)}; }
  /// A string that JSON write adds for the reader's benefit, such as a class's name.
  void Note(const char* name, const char* text);
  /// A string member that only JSON carries, in both directions.
  void JsonString(const char* name, std::string& text);

  // Checks. Only Read checks; a failure logs one line, such as "a(3) >= b(4)", and gives `kBadData`.

  void RequireEq(const char* name, uint64_t value, const char* bound_name, uint64_t bound);
  void RequireNe(const char* name, uint64_t value, const char* bound_name, uint64_t bound);
  void RequireLt(const char* name, uint64_t value, const char* bound_name, uint64_t bound);
  void RequireLe(const char* name, uint64_t value, const char* bound_name, uint64_t bound);
  void RequireGe(const char* name, uint64_t value, const char* bound_name, uint64_t bound);
  /// Logs "name(..) not in range [min_name(..), max_name(..)]".
  void RequireRange(const char* name, uint64_t value, const char* min_name, uint64_t min, const char* max_name,
                    uint64_t max);
  /// For any other message.
  void Require(bool condition, const char* format, ...) VELUNDA_PRINTF(3, 4);

  /// Ends any pass with `result`, unless that is `kOk`. Logs nothing.
  void Fail(Result result) {
    if (ok()) result_ = result;
  }

  /// The source and function that failed checks are logged under from here on.
  void LogAs(const char* source, const char* function = "Read") {
    log_source_ = source;
    log_function_ = function;
  }

 private:
  BitstreamContext* VisitContext() const { return visiting() ? &context_ : nullptr; }
  /// Read: whether `bits` more bits are there; fails the pass if not.
  bool Need(uint64_t bits);
  /// Reads, writes or counts, and returns the field's value.
  uint64_t Transfer(unsigned bits, uint64_t value);
  void Integer(unsigned bits, const char* name, IntegerRef field);
  void VisitInteger(unsigned bits, std::string_view name, IntegerRef field);
  Extent CountField(unsigned bits, const char* name, IntegerRef count, size_t size, unsigned bias);
  size_t ElementCount(size_t held, const Extent& extent);
  void Repeat(const char* name, size_t held, const Extent& extent, const ListStyle& style, bool records,
              IndexCallback element);
  void Compare(bool holds, const char* name, uint64_t value, const char* relation, const char* bound_name,
               uint64_t bound);

  const Kind kind_;
  BitstreamContext& context_;
  Result result_ = kOk;
  Result overrun_ = kNotEnoughData;
  const Region* region_ = nullptr;  ///< Read: the innermost one.
  const char* log_source_ = "bitstream";
  const char* log_function_ = "Read";
};

/// The bytes that a length field counts; see `Pass::Length`.
class [[nodiscard]] Pass::Region {
 public:
  Region(Pass& pass, unsigned bits, const char* name, IntegerRef length, RegionRules rules);
  Region(const Region&) = delete;
  ~Region();

 private:
  friend class Pass;

  Pass& pass_;
  unsigned bits_;
  const char* name_;
  IntegerRef length_;
  int extra_;
  uint64_t start_;  ///< In bits.
  uint64_t size_ = 0;
  bool open_ = false;
  const uint8_t* outer_end_;
  const Region* outer_;
  Result outer_overrun_;
};

/// One element of a loop, alone, as its owner's loop runs it: Read logs its checks under `log_source` and the
/// function "operator ()", as a loop-entry reader; Visit heads it with `item` (none for null), inside the JSON object
/// that the caller has opened for it.
template <class Syntax>
Result RunElement(Pass::Kind kind, BitstreamContext& context, const char* log_source, const char* item,
                  Syntax&& syntax) {
  Pass s(kind, context);
  s.LogAs(log_source, "operator ()");
  const ScopeGuard scope = s.Scope(item);
  syntax(s);
  return s.result();
}

template <std::unsigned_integral T>
Pass::Region Pass::Within(unsigned bits, const char* name, T& length, RegionRules rules) {
  return {*this, bits, name, IntegerRef(length), rules};
}

template <std::unsigned_integral T>
Pass::Region Pass::Length(unsigned bits, const char* name, T& length, RegionRules rules) {
  Bits(bits, name, length);
  return Within(bits, name, length, rules);
}

}  // namespace bitstream

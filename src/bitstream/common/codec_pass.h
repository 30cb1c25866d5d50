// Runs a codec header's syntax, written once, as a read, a measuring or a write pass.
//
// It serves the AVC, HEVC, MPEG-2 video, MPEG audio, AAC, AC-3 and DVB subtitle headers, which are plain records:
// bit fields in data that the caller has cut out, with ue(v), se(v) and emulation prevention where the codec has
// them, and checks logged under fixed operation and source names. It renders nothing and has no lengths; a structure
// that must print, or that has lengths and loops, is an object of Pass (pass.h).
//
//   void hrd_parameters_OP(CodecPass& s, avc_hrd* hrd) {
//     s.Ue(FIELD(hrd->cpb_cnt_minus1));
//     SYNTAX_REQUIRE(s, hrd->cpb_cnt_minus1, <=, 31);
//     for (size_t i : s.Each(hrd->cpb_cnt_minus1 + 1, hrd->cbr_flag)) s.Bits(1, FIELD(hrd->cbr_flag[i]));
//   }
//   CODEC_OPERATIONS(hrd_parameters, kAvcSyntax);  // hrd_parameters_OP_READ(context, &hrd), _OP_SIZE, _OP_WRITE
//
// The measuring pass keeps the operations' fixed suffix _OP_SIZE. A pass keeps its first failure and ignores later
// calls. The field that failed a check keeps its value, so whatever indexes an array goes through `Each` or `Ensure`.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bitstream/common/field.h"
#include "bitstream/common/rbsp.h"
#include "logging/log.h"

namespace bitstream {

/// What the headers of one family have in common.
struct CodecSyntax {
  const char* log_source;  ///< Named as the source file of a failed check.
  bool escaped;            ///< The data carry emulation prevention bytes.
  bool bounded = false;    ///< A read of a field that does not wholly fit gives `kNotEnoughData`, not zeros.
};

/// Is shown each named field as a pass reads or emits it.
class FieldObserver {
 public:
  virtual void OnField(std::string_view name, int64_t value) = 0;

 protected:
  ~FieldObserver() = default;
};

class CodecPass {
 public:
  enum class Mode { kRead, kMeasure, kWrite };
  class Indices;

  /// Opened by a syntax function that leaves checks to helpers, so that they are logged under its name.
  class Scope {
   public:
    Scope(CodecPass& pass, const char* function) : pass_(pass), outer_(std::exchange(pass.scope_, function)) {}
    Scope(const Scope&) = delete;
    ~Scope() { pass_.scope_ = outer_; }

   private:
    CodecPass& pass_;
    const char* outer_;
  };

  CodecPass(BitstreamContext& context, Mode mode, const CodecSyntax& syntax, FieldObserver* observer = nullptr)
      : context_(context), mode_(mode), syntax_(syntax), observer_(observer) {}

  BitstreamContext& context() const { return context_; }
  Mode mode() const { return mode_; }
  bool reading() const { return mode_ == Mode::kRead; }
  bool measuring() const { return mode_ == Mode::kMeasure; }
  bool writing() const { return mode_ == Mode::kWrite; }
  bool ok() const { return result_ == kOk; }
  /// Only a read checks values, and only up to its first failure.
  bool checking() const { return reading() && ok(); }
  /// The first failure; `kNoRoom` when a write reached the end of its output.
  Result result() const;

  /// Does nothing for `kOk` or after a failure.
  void Fail(Result code) {
    if (ok()) result_ = code;
  }

  /// Fails silently, in every mode, unless `condition` holds. Returns `ok()`.
  bool Ensure(bool condition, Result code = kBadData) {
    if (!condition) Fail(code);
    return ok();
  }

  /// Runs a nested structure and returns its failure without keeping it. After a failure it runs nothing.
  Result Try(auto&& nested) {
    if (!ok()) return kOk;
    nested();
    return std::exchange(result_, kOk);
  }

  /// Runs what stands outside a NAL unit's payload, such as its header, without emulation prevention.
  void Raw(auto&& nested) {
    const bool escaped = std::exchange(syntax_.escaped, false);
    nested();
    syntax_.escaped = escaped;
  }

  /// u(n), or i(n) for a signed field, of 0 to 32 bits. Past the end of the data a read gives zeros, unless `bounded`.
  template <std::integral T>
  void Bits(unsigned bits, const char* name, T& value) {
    value = static_cast<T>(CodeBits(bits, name, value, std::is_signed_v<T>));
  }
  void Ue(const char* name, uint32_t& value);
  void Se(const char* name, int32_t& value);

  /// Bits that a read ignores and a write fills with `value`.
  void Reserved(unsigned bits, uint32_t value = ~uint32_t{0});
  /// The same up to the next byte boundary.
  void Align(uint32_t value);
  /// rbsp_trailing_bits; a read does not look at them.
  void TrailingBits();

  void Bytes(std::span<uint8_t> bytes);
  /// A read takes `count` bytes, which must be there; the other passes emit all that the vector holds.
  void Bytes(uint64_t count, std::vector<uint8_t>& bytes);

  /// The indices below `count`, until the pass fails. A count beyond the array fails it.
  Indices Each(uint64_t count, const auto& array);
  /// The same for a vector, which a read first sizes if `count` entries of at least `bits` bits can still follow.
  template <class T>
  Indices Each(uint64_t count, std::vector<T>& entries, unsigned bits);

  /// Read: the next bits, without moving.
  uint32_t Peek(unsigned bits) const;
  /// Read: `more_rbsp_data`, and false after a failure.
  bool MoreRbspData();

  const char* log_source() const { return syntax_.log_source; }
  /// The function's name for the log: one that ends in _OP gains _READ, _SIZE or _WRITE, and any other gives way
  /// to the open `Scope`.
  std::array<char, 96> OperationName(std::string_view function) const;

 private:
  int64_t CodeBits(unsigned bits, const char* name, int64_t value, bool is_signed);
  uint32_t Code(unsigned bits, uint32_t value);
  uint32_t CodeUe(uint32_t value);
  void Show(const char* name, int64_t value) const;

  BitstreamContext& context_;
  const Mode mode_;
  CodecSyntax syntax_;
  FieldObserver* const observer_;
  Result result_ = kOk;
  const char* scope_ = nullptr;
  const uint8_t* stop_bit_end_ = nullptr;  ///< The end of data for which `stop_bit_` was found.
  BitPosition stop_bit_;
};

class CodecPass::Indices {
 public:
  Indices(const CodecPass& pass, size_t count) : pass_(pass), count_(count) {}
  Indices begin() const { return *this; }
  std::default_sentinel_t end() const { return {}; }
  bool operator==(std::default_sentinel_t) const { return index_ >= count_ || !pass_.ok(); }
  void operator++() { ++index_; }
  size_t operator*() const { return index_; }

 private:
  const CodecPass& pass_;
  size_t count_;
  size_t index_ = 0;
};

CodecPass::Indices CodecPass::Each(uint64_t count, const auto& array) {
  Ensure(count <= std::size(array));
  return {*this, count};
}

template <class T>
CodecPass::Indices CodecPass::Each(uint64_t count, std::vector<T>& entries, unsigned bits) {
  if (reading() && Ensure(count <= BitsLeft(context_) / std::max(bits, 1U))) entries.resize(count);
  return Each(count, entries);
}

constexpr bool InRange(int64_t value, int64_t low, int64_t high) { return low <= value && value <= high; }

/// One pass of one syntax function, called as `operation(context, record...)`.
template <class... Arguments>
class CodecOperation {
 public:
  using Function = void (*)(CodecPass&, Arguments...);

  constexpr CodecOperation(Function function, CodecPass::Mode mode, const CodecSyntax& syntax)
      : function_(function), mode_(mode), syntax_(syntax) {}

  Result operator()(BitstreamContext& context, Arguments... arguments) const {
    return CatchOutOfMemory([&] {
      CodecPass pass(context, mode_, syntax_);
      function_(pass, arguments...);
      return pass.result();
    });
  }

 private:
  Function function_;
  CodecPass::Mode mode_;
  CodecSyntax syntax_;
};

template <class... Arguments>
CodecOperation(void (*)(CodecPass&, Arguments...), CodecPass::Mode, const CodecSyntax&) -> CodecOperation<Arguments...>;

/// Defines name_OP_READ, name_OP_SIZE and name_OP_WRITE over the syntax function name_OP.
#define CODEC_OPERATIONS(name, syntax)                                                          \
  inline constexpr CodecOperation name##_OP_READ(name##_OP, CodecPass::Mode::kRead, syntax);    \
  inline constexpr CodecOperation name##_OP_SIZE(name##_OP, CodecPass::Mode::kMeasure, syntax); \
  inline constexpr CodecOperation name##_OP_WRITE(name##_OP, CodecPass::Mode::kWrite, syntax)

inline void rbsp_trailing_bits_OP(CodecPass& s) { s.TrailingBits(); }
CODEC_OPERATIONS(rbsp_trailing_bits, (CodecSyntax{"", true}));

}  // namespace bitstream

/// Logs an error under the name of the running operation.
#define SYNTAX_LOG(s, ...) \
  QLOG_AT(::logging::kError, 0, "", (s).log_source(), (s).OperationName(__func__).data(), __VA_ARGS__)

/// In a read: unless `condition` holds, logs the format and its arguments and fails with `code`.
#define SYNTAX_REQUIRE_THAT(s, condition, code, ...) \
  do {                                               \
    if ((s).checking() && !(condition)) {            \
      SYNTAX_LOG(s, __VA_ARGS__);                    \
      (s).Fail(code);                                \
    }                                                \
  } while (false)

/// In a read: compares two integers, and on failure logs "value(7) <= bound(3)" with the expressions as written.
#define SYNTAX_REQUIRE(s, value, op, bound) SYNTAX_REQUIRE_CODE(s, value, op, bound, ::bitstream::kBadData)

// `op` is an operator token, which cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SYNTAX_REQUIRE_CODE(s, value, op, bound, code)                                                       \
  SYNTAX_REQUIRE_THAT(                                                                                       \
      s, static_cast<int64_t>(value) op static_cast<int64_t>(bound), code,                                   \
      SYNTAX_IS_SIGNED(value) ? #value "(%d) " #op " " #bound "(%d)" : #value "(%u) " #op " " #bound "(%u)", \
      static_cast<uint32_t>(value), static_cast<uint32_t>(bound))
// NOLINTEND(bugprone-macro-parentheses)

/// The same for an inclusive range: "value(7) not in range [low(0), high(3)]".
#define SYNTAX_REQUIRE_RANGE(s, value, low, high)                                                         \
  SYNTAX_REQUIRE_THAT(s, ::bitstream::InRange(value, low, high), ::bitstream::kBadData,                   \
                      SYNTAX_IS_SIGNED(value) ? #value "(%d) not in range [" #low "(%d), " #high "(%d)]"  \
                                              : #value "(%u) not in range [" #low "(%u), " #high "(%u)]", \
                      static_cast<uint32_t>(value), static_cast<uint32_t>(low), static_cast<uint32_t>(high))

#define SYNTAX_IS_SIGNED(value) std::is_signed_v<std::remove_cvref_t<decltype(value)>>

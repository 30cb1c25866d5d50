// The one check that every bitstream class goes through, given bytes packed by hand from its standard.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "bitstream/common/render.h"
#include "support/bytes.h"

namespace test {

/// Bytes, or the hexadecimal digits of them.
struct Wire : Bytes {
  Wire(const char* digits) : Bytes(Hex(digits)) {}
  Wire(Bytes bytes) : Bytes(std::move(bytes)) {}
};

struct WireOptions {
  /// What Write gives where that is not the input: reserved bits that were not ones, bytes that were skipped.
  std::optional<Wire> rewritten{};
  /// JSON cannot carry all of it, such as a text in a table that we do not convert.
  bool lossy_json = false;
  /// The object has no length of its own and ends with its data, so a shorter input may read too.
  bool open_ended = false;
};

/// What the check needs to know of a class.
struct ClassInfo {
  const std::type_info& type;
  std::unique_ptr<bitstream::IStream> (*create)();
  bool (*equal)(const bitstream::IStream&, const bitstream::IStream&);

  template <class T>
  static ClassInfo Of() {
    using bitstream::IStream;
    return {typeid(T), [] { return std::unique_ptr<IStream>(new T()); },
            [](const IStream& a, const IStream& b) { return static_cast<const T&>(a) == static_cast<const T&>(b); }};
  }
};

void CheckWire(const ClassInfo& info, const Bytes& wire, const std::string& fields, const WireOptions& options);
void CheckRefused(const ClassInfo& info, const Bytes& wire, bitstream::Result result, const std::string& message);

/// Checks that `wire` reads with the values in `fields`; that it is rewritten, directly and through JSON; that
/// printing changes nothing; that equality sees every bit; and that no truncation or short buffer is overrun.
/// A descriptor or section must also come from its factory, and a padded or shortened copy must spare the next.
///
/// `fields` holds path=value words, looked up in the object's JSON. A value is a number (decimal or 0x), 'text',
/// [numbers], or - for a member that must be absent; the path step # is the size of an array:
///   "CA_PID=0x100 entries.#=2 entries.1.audio_type=3 name.text='Das Erste' private_data_byte=[1,0xFF] FormatId=-"
template <class T>
void ExpectWire(const Wire& wire, const std::string& fields, const WireOptions& options = {}) {
  CheckWire(ClassInfo::Of<T>(), wire, fields, options);
}

/// Checks that Read gives `result` and logs exactly `message` (nothing, if that is empty).
template <class T>
void ExpectRefused(const Wire& wire, const std::string& message, bitstream::Result result = bitstream::kBadData) {
  CheckRefused(ClassInfo::Of<T>(), wire, result, message);
}

/// The `fields` part of `ExpectWire`, for an object from anywhere.
void ExpectFields(const bitstream::IStream& object, const std::string& fields);

/// Reads `wire` into `object`, from a block of exactly that size.
bitstream::Result ReadInto(bitstream::IStream& object, ByteSpan wire);

/// Expects success.
template <class T>
T ReadAs(const Wire& wire) {
  T object;
  EXPECT_EQ(ReadInto(object, wire), bitstream::kOk) << ToHex(wire);
  return object;
}

bitstream::Result MeasureResult(bitstream::IStream& object);

/// Reads one loop element alone from `wire`, which must hold it exactly, and gives what `read` made of it.
template <class Element>
Element ReadElement(const Wire& wire,
                    const std::function<bitstream::Result(bitstream::BitstreamContext&, Element&)>& read) {
  bitstream::BitstreamContext context{
      .begin = wire.data(), .cursor = wire.data(), .end = wire.data() + wire.size(), .size = wire.size()};
  Element element{};
  EXPECT_EQ(read(context, element), bitstream::kOk) << ToHex(wire);
  EXPECT_EQ(context.cursor, context.end) << ToHex(wire);
  EXPECT_EQ(context.bit_pos, 0u) << ToHex(wire);
  return element;
}

/// Checks that `visit`, which shows one loop element alone, shows it in JSON as `owner` does at `pointer`, and in
/// text under the heading `item` (none for null).
void ExpectShownAlone(const bitstream::IStream& owner, const char* pointer, const char* item,
                      const std::function<bitstream::Result(bitstream::BitstreamContext&)>& visit);

/// Measures and writes; expects success.
Bytes Written(bitstream::IStream& object);

/// Collects the reports of the contexts that it is attached to, as "category:id:result" in hexadecimal.
struct ReportLog {
  std::vector<std::string> reports;

  bitstream::BitstreamContext Attach(bitstream::BitstreamContext context);
};

}  // namespace test

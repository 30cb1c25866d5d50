/*
 * Puts one packed example of a bitstream class through a chain of checks: read it, compare its
 * JSON with expected values, print it, rewrite it, then feed the reader damaged copies. CheckWire
 * builds a WireChecker, whose first successful read gives the object that the later steps compare
 * against. Steps that write work on fresh copies, so this reference stays as it was read.
 * Functions at the end, such as ReadInto and Written, are building blocks that tests can also call
 * alone.
 */
#include "bitstream/support/wire_check.h"

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/registry/section_factory.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace bitstream;
using rapidjson::Value;

constexpr size_t kCrcSize = 4;

/// Splits at white space outside single quotes.
std::vector<std::string> Words(const std::string& text) {
  // Starts with one open word. A run of spaces opens no second empty one, so just the last word
  // can be empty, and it is dropped at the end.
  std::vector<std::string> words(1);
  bool quoted = false;
  for (const char c : text) {
    // Toggled before the test, so both quotes stay in the word; InDecimal later tells a text from
    // a number by them.
    quoted ^= c == '\'';
    if (quoted || (c != ' ' && c != '\n')) {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

/// The value at a path in the notation of the expectations, with numbers in decimal.
std::string Lookup(const Value* value, const std::string& path) {
  for (const std::string& step : Split(path, '.')) {
    if (value->IsArray()) {
      if (step == "#") return std::to_string(value->Size());
      const auto index = static_cast<rapidjson::SizeType>(std::stoul(step));
      // An index past the end gives the same "-" as a missing member, so an expectation can state
      // that an entry is absent.
      if (index >= value->Size()) return "-";
      value = &(*value)[index];
    } else if (value->IsObject() && value->HasMember(step)) {
      value = &(*value)[step];
    } else {
      return "-";
    }
  }
  return value->IsString() ? "'" + std::string(value->GetString()) + "'" : JsonToString(*value);
}

// Brings an expected value into the form that Lookup returns: "[1,0xFF]" becomes "[1,255]". Quoted
// texts pass untouched, so a "0x" inside them survives.
std::string InDecimal(const std::string& value) {
  if (value.starts_with('\'')) return value;
  std::string decimal;
  for (size_t i = 0, used = 1; i < value.size(); i += used, used = 1) {
    // For a hexadecimal number stoull sets `used` to the characters it consumed, 4 for "0xFF", and
    // the loop skips that many; otherwise one character is copied.
    decimal += value.compare(i, 2, "0x") ? value.substr(i, 1) : std::to_string(std::stoull(value.substr(i), &used, 16));
  }
  return decimal;
}

// Uses `sample` for its type alone. The table id handed to ReadDescriptor selects the splice,
// application or general reading of the same tag byte.
std::shared_ptr<IStream> FromFactory(const IStream& sample, BitstreamContext& context) {
  if (dynamic_cast<const Section*>(&sample)) return CreateSection(context);
  if (dynamic_cast<const BiopDescriptor*>(&sample)) return CreateDsmccDescriptor(context);
  if (dynamic_cast<const SpliceDescriptor*>(&sample)) return ReadDescriptor(context, TABLE_ID_splice_info_section);
  const bool ait = dynamic_cast<const AbstractApplicationDescriptor*>(&sample);
  return ReadDescriptor(context, ait ? TABLE_ID_application_information_section : 0);
}

// Holds references to its arguments, so it must not outlive the call that made it.
class WireChecker {
 public:
  WireChecker(const ClassInfo& info, const Bytes& wire, const WireOptions& options)
      : info_(info),
        wire_(wire),
        options_(options),
        output_(options.rewritten ? *options.rewritten : wire),
        object_(info.create()),
        is_section_(dynamic_cast<Section*>(object_.get())),
        has_crc_(is_section_ && wire.size() > kSectionHeaderSize + kCrcSize &&
                 WithCrc(ByteSpan(wire).first(wire.size() - kCrcSize)) == wire) {}

  // A failed ASSERT in a step ends that step alone, while a failed first Read ends the run, since
  // there is then nothing to compare with.
  void Run(const std::string& fields) {
    BitstreamContext context = ReadContext(wire_);
    ASSERT_EQ(object_->Read(context), kOk);
    EXPECT_EQ(BitsLeft(context), 0U) << "Read stops short";
    ExpectFields(*object_, fields);
    Printing();
    Rewriting();
    if (!options_.lossy_json) Json();
    // From here on the input is damaged on purpose, so the log is captured until the run ends.
    const LogCapture quiet;
    Truncations();
    Equality();
    if (is_section_ || dynamic_cast<bitstream::Descriptor*>(object_.get())) Neighbours();
  }

 private:
  /// Null if `bytes` do not read.
  std::unique_ptr<IStream> Parse(ByteSpan bytes) const {
    std::unique_ptr<IStream> object = info_.create();
    return ReadInto(*object, bytes) == kOk ? std::move(object) : nullptr;
  }

  void Printing() const {
    for (const VisitMode mode : {VisitMode::kText, VisitMode::kHex, VisitMode::kJsonWrite}) {
      EXPECT_NE(to_string(object_.get(), mode), "");
    }
    EXPECT_TRUE(info_.equal(*object_, *Parse(wire_))) << "printing changed it, or two readings differ";
  }

  void Rewriting() const {
    // A separate copy is written, so that object_ can still show whether writing altered anything.
    const std::unique_ptr<IStream> copy = Parse(wire_);
    EXPECT_EQ(ToHex(Written(*copy)), ToHex(output_));
    EXPECT_TRUE(options_.rewritten || info_.equal(*copy, *object_)) << "Measure or Write changed it";
    // Buffers that are empty, half size and one byte short: for an output of 10 bytes these are 0,
    // 5 and 9.
    for (const size_t size : {size_t{0}, output_.size() / 2, output_.size() - 1}) {
      Bytes buffer(size);
      BitstreamContext context = WriteContext(buffer);
      EXPECT_EQ(copy->Write(context), kNotEnoughData) << "into " << size << " bytes";
    }
  }

  // Prints to JSON, fills a blank object from it and expects the same bytes, so a value missing
  // from the JSON shows up here.
  void Json() const {
    const std::string json = to_string(object_.get(), VisitMode::kJsonWrite);
    const std::unique_ptr<IStream> copy = info_.create();
    ASSERT_EQ(from_string(*copy, json.c_str()), kOk) << json;
    EXPECT_EQ(ToHex(Written(*copy)), ToHex(output_)) << json;
    EXPECT_TRUE(options_.rewritten || info_.equal(*copy, *object_)) << json;
  }

  void Truncations() const {
    // Tries each proper prefix, including the empty one. Open-ended classes are still run through
    // them, but their result is not judged.
    for (size_t size = 0; size < wire_.size(); ++size) {
      const bool read = Parse(ByteSpan(wire_).first(size)) != nullptr;
      EXPECT_TRUE(options_.open_ended || !read) << "read from " << size << " bytes";
    }
  }

  Bytes WithoutCrc() const { return {wire_.begin(), wire_.end() - (has_crc_ ? kCrcSize : 0)}; }
  // Undoes WithoutCrc after a change to the bytes, so that a section is not refused merely for a
  // stale CRC.
  Bytes Sealed(const Bytes& bytes) const { return has_crc_ ? WithCrc(bytes) : bytes; }

  /// A flipped bit that reaches the output must make the object unequal. Long inputs are sampled.
  void Equality() const {
    const Bytes plain = WithoutCrc();
    // Below 128 bytes the step is 1 and each bit is tried. For 300 bytes it is 300 / 128 * 2 + 1 =
    // 5; being odd, it still reaches all eight positions within a byte.
    for (size_t bit = 0; bit < plain.size() * 8; bit += plain.size() / 128 * 2 + 1) {
      Bytes changed = plain;
      // Bits count from the most significant: bit 10 is mask 0x20 of byte 1.
      changed[bit / 8] ^= 0x80 >> bit % 8;
      const std::unique_ptr<IStream> other = Parse(Sealed(changed));
      if (!other) continue;
      // Compared before writing, so that nothing AppendBytes does to the object can affect the
      // answer.
      const bool equal = info_.equal(*object_, *other);
      Bytes written;
      // Equal objects must write equal bytes. A flipped bit that the reader ignores passes,
      // because the output does not change.
      if (AppendBytes(*other, written) == kOk && equal) {
        EXPECT_EQ(ToHex(written), ToHex(output_)) << "equality overlooks bit " << bit;
      }
    }
  }

  /// The wire with its body cut or padded to `size` bytes, and its length field to match.
  Bytes Resized(size_t size) const {
    Bytes bytes = WithoutCrc();
    bytes.resize((is_section_ ? kSectionHeaderSize : 2) + size, 0x5A);
    // The length field also counts the CRC that Sealed appends.
    const size_t length = size + (has_crc_ ? kCrcSize : 0);
    // A section length has 12 bits: 304 is 0x130, so 1 goes into the low half of byte 1 and 0x30
    // into byte 2. The upper half of byte 1 is kept.
    if (is_section_) bytes[1] = static_cast<uint8_t>((bytes[1] & 0xF0) | length >> 8);
    bytes[is_section_ ? 2 : 1] = static_cast<uint8_t>(length);
    return Sealed(bytes);
  }

  // Places a copy with a wrong body size before the intact wire. Whatever the factory makes of the
  // first, it must consume exactly that one, so that the second still reads.
  void Neighbours() const {
    const size_t body = WithoutCrc().size() - (is_section_ ? kSectionHeaderSize : 2);
    // Three bytes beyond the real body, capped at what the length field can express with room left
    // for a CRC.
    const size_t largest = std::min<size_t>(body + 3, is_section_ ? kMaxSectionLength - kCrcSize : 255);
    for (size_t size = 0; size <= largest; ++size) {
      const Bytes pair = Join({Resized(size), wire_});
      BitstreamContext context = ReadContext(pair);
      // The result is dropped on purpose, as a refusal is as good as an object here; the position
      // afterwards is what counts.
      FromFactory(*object_, context);
      ASSERT_EQ(BytesLeft(context), wire_.size()) << "after a body of " << size << " bytes";
      const std::shared_ptr<IStream> next = FromFactory(*object_, context);
      const IStream* made = next.get();
      ASSERT_TRUE(made && typeid(*made) == info_.type) << "the registry has no row for it";
      ASSERT_TRUE(info_.equal(*next, *object_));
    }
  }

  const ClassInfo& info_;
  const Bytes& wire_;
  const WireOptions& options_;
  const Bytes output_;
  // Must stay declared before the two flags below, which are initialised from it in declaration
  // order.
  const std::unique_ptr<IStream> object_;
  const bool is_section_;
  const bool has_crc_;
};

}  // namespace

void CheckWire(const ClassInfo& info, const Bytes& wire, const std::string& fields, const WireOptions& options) {
  SCOPED_TRACE(std::string(info.type.name()) + " " + ToHex(wire));
  WireChecker(info, wire, options).Run(fields);
}

void CheckRefused(const ClassInfo& info, const Bytes& wire, Result result, const std::string& message) {
  SCOPED_TRACE(std::string(info.type.name()) + " " + ToHex(wire));
  // Has to exist before the read, whose messages it collects.
  const LogCapture log;
  EXPECT_EQ(ReadInto(*info.create(), wire), result);
  // The count is a bool: one expected message, or an empty list if `message` is empty, in which
  // case any logged line fails.
  EXPECT_EQ(log.messages(), std::vector<std::string>(!message.empty(), message));
}

// Runs `visit` twice, once into an empty JSON object and once into a text buffer, and compares the
// first with the part of the owner's JSON at `pointer`.
void ExpectShownAlone(const IStream& owner, const char* pointer, const char* item,
                      const std::function<Result(BitstreamContext&)>& visit) {
  rapidjson::Document whole;
  whole.Parse(to_string(&owner, VisitMode::kJsonWrite).c_str());
  const Value* shown = rapidjson::Pointer(pointer).Get(whole);
  ASSERT_NE(shown, nullptr) << pointer;

  rapidjson::Document alone(rapidjson::kObjectType);
  BitstreamContext json{.mode = VisitMode::kJsonWrite, .json_value = &alone, .json_allocator = &alone.GetAllocator()};
  EXPECT_EQ(visit(json), kOk);
  EXPECT_EQ(JsonToString(alone), JsonToString(*shown)) << pointer;

  std::string text(4096, '\0');
  BitstreamContext printing = WriteContext({reinterpret_cast<uint8_t*>(text.data()), text.size()});
  EXPECT_EQ(visit(printing), kOk);
  // The code takes bit_pos as the number of characters printed and cuts the unused zeros off.
  text.resize(printing.bit_pos);
  const std::string heading = item ? std::string(item) + "\n" : "";
  EXPECT_EQ(text.substr(0, heading.size()), heading) << text;
  // Something must follow the heading; without a heading, any text will do.
  EXPECT_GT(text.size(), heading.size()) << text;
}

void ExpectFields(const IStream& object, const std::string& fields) {
  const std::string json = to_string(&object, VisitMode::kJsonWrite);
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse<rapidjson::kParseIterativeFlag>(json.c_str()).HasParseError()) << json;
  for (const std::string& word : Words(fields)) {
    // Splits at the first equals sign, so a text value may contain more of them.
    const size_t equals = word.find('=');
    ASSERT_NE(equals, std::string::npos) << word;
    EXPECT_EQ(Lookup(&document, word.substr(0, equals)), InDecimal(word.substr(equals + 1))) << word << " in " << json;
  }
}

Result ReadInto(IStream& object, ByteSpan wire) {
  // The block is freed on return, so whatever the object keeps for later use must not point into
  // it.
  const Bytes block(wire.begin(), wire.end());
  BitstreamContext context = ReadContext(block);
  return object.Read(context);
}

Result MeasureResult(IStream& object) {
  BitstreamContext context;
  return object.Measure(context);
}

// A failure is recorded but does not stop the caller, which then compares whatever bytes were
// appended.
Bytes Written(IStream& object) {
  Bytes bytes;
  EXPECT_EQ(AppendBytes(object, bytes), kOk);
  return bytes;
}

// The returned context holds a pointer to this log, so the log must stay in place as long as the
// context can report.
BitstreamContext ReportLog::Attach(BitstreamContext context) {
  context.report_user = this;
  context.report = [](void* user, const BitstreamContext&, ReportCategory category, uint32_t id, Result result) {
    static_cast<ReportLog*>(user)->reports.push_back(
        platform::Format("%X:%X:%X", static_cast<unsigned>(category), id, result));
  };
  return context;
}

}  // namespace test

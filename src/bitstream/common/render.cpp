/*
 * Turns an object into text, hex or JSON, and fills it from JSON, by driving the object's own
 * `Visit`. Text and hex take two walks, one to size the string and one to fill it, while JSON
 * passes through a rapidjson document that the context only borrows. `to_string` reduces a failure
 * to an empty string, and `from_string` hands back a result code.
 */
#include "bitstream/common/render.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bitstream/common/log_sources.h"
#include "logging/log.h"

namespace bitstream {
namespace {

Result VisitJson(IStream& object, VisitMode mode, rapidjson::Document& document) {
  BitstreamContext context{.mode = mode, .json_value = &document, .json_allocator = &document.GetAllocator()};
  return object.Visit(context);
}

std::string RenderJson(IStream& object) {
  // The root has to be an object before the walk starts, because fields are set as members of the
  // current node.
  rapidjson::Document document(rapidjson::kObjectType);
  return VisitJson(object, VisitMode::kJsonWrite, document) == kOk ? JsonToString(document) : "";
}

/// One walk counts the characters and a second one stores them.
std::string RenderText(IStream& object, VisitMode mode) {
  BitstreamContext counter{.mode = mode};
  if (object.Visit(counter) != kOk) return {};
  // The counting walk leaves its total in `bit_pos`. The one extra character is taken off again
  // below, so a count of 10 gives a buffer of 11 and a text of 10.
  std::string text(counter.bit_pos + 1, '\0');
  BitstreamContext filler = WriteContext({reinterpret_cast<uint8_t*>(text.data()), text.size()});
  filler.mode = mode;
  if (object.Visit(filler) != kOk) return {};
  text.pop_back();
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

}  // namespace

std::string to_string(const IStream* object, VisitMode mode) {
  // This relies on the order of the enumerators: `kJsonRead` comes after `kJsonWrite` and is
  // turned away here, which is what makes the cast below sound.
  if (!object || mode > VisitMode::kJsonWrite) return {};
  auto& visited = const_cast<IStream&>(*object);  // Only JSON read changes what it visits.
  try {
    return mode == VisitMode::kJsonWrite ? RenderJson(visited) : RenderText(visited, mode);
  } catch (const std::exception& error) {
    QLOG_AT(logging::kError, 0, "", log_sources::kRender, __func__, "%s", error.what());
    return {};
  }
}

std::string JsonToString(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer writer(buffer);
  // `Accept` fails on a NaN, for instance, which JSON cannot express.
  return value.Accept(writer) ? std::string(buffer.GetString(), buffer.GetSize()) : "";
}

Result from_string(IStream& object, const char* json) {
  if (!json) return kNullArgument;
  rapidjson::Document document;
  // The default parser recurses, so deep nesting would overflow the stack.
  if (document.Parse<rapidjson::kParseIterativeFlag>(json).HasParseError()) {
    QLOG_AT(logging::kError, 0, "", log_sources::kRender, __func__, "doc.HasParseError(), offset:%u \"%s\"",
            static_cast<unsigned>(document.GetErrorOffset()), rapidjson::GetParseError_En(document.GetParseError()));
    return kBadJson;
  }
  if (const Result result = VisitJson(object, VisitMode::kJsonRead, document)) return result;
  // The total is discarded; the pass runs because it sets the lengths and counts that a later
  // `Write` takes as they are.
  BitstreamContext counter;
  return object.Measure(counter);
}

}  // namespace bitstream

// The JSON of a whole stream's tables against ffprobe's reading of the same stream.
#include <gtest/gtest.h>

#include "bitstream/common/json_member.h"
#include "bitstream/common/render.h"
#include "bitstream/ts_reader/ts_client.h"

namespace bitstream {
namespace {

using namespace test;
using rapidjson::Value;

/// Such as "program 1 pcr 256" and "stream 257 language fra".
using Facts = std::set<std::string>;

// A missing array gives an empty span, so callers can loop without a test of their own.
std::span<Value> Items(Value* object, const char* name) {
  Value* array = FindJsonMember(object, name);
  return array ? std::span(array->Begin(), array->Size()) : std::span<Value>();
}

// The member must exist. Strings come back in JSON quotes and numbers without, which fixes the
// spelling of the facts on both sides.
std::string Text(Value& object, const char* name) { return JsonToString(object[name]); }

// Unpacks three characters from 24 bits, the first one highest: 0x667261 gives "fra".
std::string Language(Value& object) {
  const uint32_t code = object["ISO_639_language_code"].GetUint();
  return {static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code)};
}

// Reduces the descriptors of one stream to a single language fact, following the precedence that
// ffprobe shows in its tags.
void AddStreamFacts(Value& element, Facts& facts) {
  std::string languages;
  for (Value& descriptor : Items(&element, "descriptors")) {
    // ffprobe prefers the language of a supplementary audio descriptor.
    if (descriptor.HasMember("ISO_639_language_code")) languages = Language(descriptor);
    const int tag = descriptor["descriptor_tag"].GetInt();
    // The tag is tested because other descriptors may have entries too, and Language needs the
    // code in each of them.
    const bool lists_languages =
        tag == TAG_ISO_639_language_descriptor || tag == TAG_subtitling_descriptor || tag == TAG_teletext_descriptor;
    // The first list wins, whereas a descriptor with a code of its own replaces what was found
    // before it.
    if (!lists_languages || !languages.empty()) continue;
    // Several entries are joined with commas, such as "fra,deu".
    for (Value& entry : Items(&descriptor, "entries")) languages += (languages.empty() ? "" : ",") + Language(entry);
  }
  // The quotes are added by hand to match JsonToString, which spells the language on the ffprobe
  // side.
  if (!languages.empty()) facts.insert("stream " + Text(element, "elementary_PID") + " language \"" + languages + '"');
}

void AddServiceFacts(Value& service, Facts& facts) {
  for (Value& descriptor : Items(&service, "descriptors")) {
    // Recognised by its member rather than its tag; descriptors without a service name add
    // nothing.
    if (Value* name = FindJsonMember(&descriptor, "service_name")) {
      facts.insert("program " + Text(service, "service_id") + " name " + Text(*name, "text"));
    }
  }
}

// Flattens the JSON of the tables into a set of sentences. Neither the order of sections nor a
// fact found twice then matters in the comparison.
Facts OurFacts(const std::string& json) {
  rapidjson::Document root;
  root.Parse(json.c_str());
  Facts facts;
  for (Value& pmt : Items(&root, "PMT")) {
    const std::string program = "program " + Text(pmt, "program_number");
    facts.insert(program + " pmt " + Text(pmt, "PID") + " pcr " + Text(pmt, "PCR_PID"));
    for (Value& element : Items(&pmt, "program_elements")) {
      facts.insert(program + " stream " + Text(element, "elementary_PID"));
      AddStreamFacts(element, facts);
    }
  }
  // Names come from the SDT, which nests its services two levels deeper than the PMT nests its
  // elements.
  for (Value& entry : Items(FindJsonMember(&root, "SDT"), "actual")) {
    for (Value& section : Items(&entry, "sub_table")) {
      for (Value& service : Items(&section, "services")) AddServiceFacts(service, facts);
    }
  }
  return facts;
}

// Builds the same sentences from ffprobe's output. The wording must match OurFacts to the letter,
// since the sets are compared as text.
Facts FfprobeFacts(const std::string& path) {
  rapidjson::Document root;
  root.Parse(Shell("ffprobe -v quiet -show_programs -of json " + Quote(path)).c_str());
  Facts facts;
  for (Value& entry : Items(&root, "programs")) {
    const std::string program = "program " + Text(entry, "program_id");
    if (Value* name = FindJsonMember(FindJsonMember(&entry, "tags"), "service_name")) {
      facts.insert(program + " name " + JsonToString(*name));
    }
    for (Value& stream : Items(&entry, "streams")) {
      // ffprobe gives the PID as hexadecimal text: "0x101" becomes 257, as in our JSON.
      const std::string pid = std::to_string(std::stoi(stream["id"].GetString(), nullptr, 16));
      // Inserted again for each stream of the program; the set keeps one.
      facts.insert(program + " pmt " + Text(entry, "pmt_pid") + " pcr " + Text(entry, "pcr_pid"));
      facts.insert(program + " stream " + pid);
      if (Value* language = FindJsonMember(FindJsonMember(&stream, "tags"), "language")) {
        facts.insert("stream " + pid + " language " + JsonToString(*language));
      }
    }
  }
  return facts;
}

void CheckAgainstFfprobe(const std::string& path) {
  SCOPED_TRACE(path);
  TsClient client;
  client.PutAll(ReadFile(path));
  ProgramSpecificInformation psi = client.psi(), copy;
  // Selects all tables, and must be set before the JSON is made from them.
  psi.table_mask = ~0u;
  const std::string json = to_string(&psi, VisitMode::kJsonWrite);
  // Two empty sets would be equal, so at least one fact is required first.
  EXPECT_FALSE(OurFacts(json).empty());
  EXPECT_EQ(OurFacts(json), FfprobeFacts(path));

  Bytes direct, through_json;
  // The tables are also rebuilt from their JSON, and both objects must then write identical bytes.
  // This covers fields that the facts do not mention.
  ASSERT_EQ(from_string(copy, json.c_str()), kOk);
  ASSERT_EQ(AppendBytes(psi, direct), kOk);
  ASSERT_EQ(AppendBytes(copy, through_json), kOk);
  EXPECT_EQ(ToHex(through_json), ToHex(direct));
}

TEST(TsPrograms, OfAMultiplexEqualFfprobes) { CheckAgainstFfprobe(TwoPrograms()); }

// Runs the same comparison on recorded streams, and is skipped where the corpus is not installed.
// The trace in CheckAgainstFfprobe names the stream that failed.
TEST(TsPrograms, OfRealCapturesEqualFfprobes) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string name :
       {"ait", "h264-eac3", "h264-teletext", "hevc-aac-scte35", "latm", "mpe", "mpeg2-dts", "mpeg2-mp2", "t2mi"}) {
    CheckAgainstFfprobe(CorpusPath("streams/" + name + ".ts"));
  }
}

}  // namespace
}  // namespace bitstream

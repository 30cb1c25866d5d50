/*
 * Defines the program map section in one `Syntax` for reading and writing alike, and an element
 * syntax that it shares with `ReadElement`. The section header and the program descriptors come
 * first, because those descriptors decide which private tags apply in the elements' own descriptor
 * loops. The elements then follow up to the end of the section. JSON output also gets format
 * details, which are not fields of the section.
 */
#include "bitstream/mpeg2s/psi/program_map_section.h"

#include <cstddef>
#include <span>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/psi/format_info_json.h"
#include "bitstream/registry/descriptor_factory.h"
#include "standards/mpeg2_ts.h"

namespace bitstream {
namespace {

/// No descriptors and no elements.
constexpr uint16_t kEmptySectionLength = 13;
constexpr size_t kFormatTextSize = 1024;
/// stream_type, elementary_PID and ES_info_length, with their reserved bits (ISO/IEC 13818-1, table 2-33).
constexpr size_t kElementHeaderSize = 5;

/// How many elements the bytes up to the end of the section begin, as far as their ES_info_length fields go.
size_t CountElements(std::span<const uint8_t> bytes) {
  // Each round jumps over one element, and the break keeps `at` within the size, so the
  // subtraction in the loop test cannot wrap. In 12 bytes, a first ES_info_length of 2 leads to 7
  // and a second of 0 to 12: two elements. One whose descriptors pass the end is not counted; as
  // the result only reserves memory, that does not change what is read.
  size_t count = 0;
  for (size_t at = 0; bytes.size() - at >= kElementHeaderSize; ++count) {
    at += kElementHeaderSize + ((bytes[at + 3] & 0x0F) << 8 | bytes[at + 4]);
    if (at > bytes.size()) break;
  }
  return count;
}

// Meant for JSON output only, as it uses the context's json_value and json_allocator. A format
// that is neither audio nor picture adds nothing.
void WriteFormatInfo(Pass& s, const ProgramMapSection::Element& e) {
  const BitstreamContext& context = s.context();
  char text[kFormatTextSize] = {};
  if (IsAudioFormat(e.format)) {
    FormatAudioInfo(text, sizeof text, e.audio_info);
    s.Note("format_info", text);
    // `context` is a reference, so json_value is looked up after this guard is made, and the guard
    // lives until the fields are set.
    const NodeGuard node = s.Node("audio_info");
    AudioInfoJson(*context.json_value, *context.json_allocator, e.audio_info, false);
  } else if (IsPictureFormat(e.format)) {
    FormatVideoInfo(text, sizeof text, e.video_info);
    s.Note("format_info", (std::string(GetMediaFormatName(e.format, false)) + ' ' + text).c_str());
    const NodeGuard node = s.Node("video_info");
    VideoInfoJson(*context.json_value, *context.json_allocator, e.video_info, false);
  }
}

}  // namespace

ProgramMapSection::Element::Element(uint8_t type, uint16_t pid, uint16_t info_length, DescriptorList loop)
    : stream_type(type), elementary_PID(pid), ES_info_length(info_length), descriptors(std::move(loop)) {}

// Compares what the section carries for an element. The format and the audio and video info play
// no part, so elements that differ only there are equal.
bool ProgramMapSection::Element::operator==(const Element& other) const {
  return stream_type == other.stream_type && elementary_PID == other.elementary_PID &&
         ES_info_length == other.ES_info_length && descriptors == other.descriptors;
}

// Passes 0 for section_length, program_info_length and the CRC, which the caller does not supply
// here.
ProgramMapSection::ProgramMapSection(uint16_t program, uint8_t version, uint8_t current, uint8_t number,
                                     uint8_t last_number, uint16_t pcr_pid, DescriptorList loop,
                                     std::vector<Element> streams)
    : ProgramMapSection(0, program, version, current, number, last_number, pcr_pid, 0, std::move(loop),
                        std::move(streams), 0) {}

ProgramMapSection::ProgramMapSection(uint16_t length, uint16_t program, uint8_t version, uint8_t current,
                                     uint8_t number, uint8_t last_number, uint16_t pcr_pid, uint16_t info_length,
                                     DescriptorList loop, std::vector<Element> streams, uint32_t crc)
    : SectionOf(length, version, current, number, last_number, crc),
      program_number(program),
      PCR_PID(pcr_pid),
      program_info_length(info_length),
      descriptors(std::move(loop)),
      elements(std::move(streams)) {}

// psi_origin_info and the two service names are not compared here, as they are no part of the
// section's own fields.
bool ProgramMapSection::operator==(const ProgramMapSection& other) const {
  return Section::operator==(other) && program_number == other.program_number && PCR_PID == other.PCR_PID &&
         program_info_length == other.program_info_length && descriptors == other.descriptors &&
         elements == other.elements;
}

void ProgramMapSection::Syntax(Pass& s) {
  s.Nested(psi_origin_info);
  s.Note("service_provider_name", service_provider_name.c_str());
  s.Note("service_name", service_name.c_str());

  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_TS_program_map_section));
  PsiLength(s);
  // The sum in the text is 104 bits, so 13 bytes: nine of fixed fields and four of CRC.
  s.RequireRange(FIELD(section_length), "((16+2+5+1+8+8+3+13+4+12 + 32) / 8)", kEmptySectionLength, "1021",
                 kMaxPsiSectionLength);
  s.Bits(16, FIELD(program_number));
  s.Reserved(2);
  CheckedNumbering(s);
  s.Reserved(3);
  s.Bits(13, FIELD(PCR_PID));
  s.Reserved(4);
  DescriptorLoop(s, 12, FIELD(program_info_length), "program_info", descriptors, table_id);
  // Has to follow the program descriptors, from which the tags are worked out, and precede the
  // elements that use them.
  const PrivateTags programme = PrivateTagsOfProgramme(table_id, descriptors);
  // Made once to size, rather than grown an element at a time, each growth moving all those before it.
  if (s.reading()) elements.reserve(CountElements(RemainingBytes(s.context())));
  s.List("program_elements", elements, kToEnd, {.item = "element"},
         [&](Element& e) { ElementSyntax(s, e, programme); });
}

// Reads one element at the cursor in a pass of its own, without adding it to `elements`. This
// section's table_id and descriptors must already be set, since the private tags are worked out
// from them.
Result ProgramMapSection::ReadElement(BitstreamContext& context, Element& element) const {
  Pass s(Pass::kRead, context);
  ElementSyntax(s, element, PrivateTagsOfProgramme(table_id, descriptors));
  return s.result();
}

// Takes the programme's tags as an argument, so that `Syntax` works them out once for the section
// and not again for each element.
void ProgramMapSection::ElementSyntax(Pass& s, Element& e, PrivateTags programme) const {
  if (s.writing_json()) s.Note("format", GetMediaFormatName(e.format, true));
  e.PsiOriginInfo::Syntax(s);
  if (s.writing_json()) WriteFormatInfo(s, e);

  s.LogAs(log_sources::kMpeg2sSections, "operator ()");
  s.Bits(8, FIELD(e.stream_type));
  s.Reserved(3);
  s.Bits(13, FIELD(e.elementary_PID));
  s.Reserved(4);
  // A stream of splice information has SCTE 35's descriptors (cue_identifier_descriptor) whatever its programme.
  const PrivateTags own =
      e.stream_type == standards::mpeg2_ts::StreamType::kSpliceInfo ? PrivateTags::kAtsc : programme;
  DescriptorLoop(s, 12, FIELD(e.ES_info_length), FIELD(e.descriptors), {table_id, own});
  // Undoes the element's log setting, so that what the pass reports next counts as the section's.
  s.LogAs(log_sources::kMpeg2sSections);
}

}  // namespace bitstream

/*
 * Sorts the elements of a PMT by payload kind and media format. A PMT that looks like a T2-MI feed
 * is settled first and as a whole; otherwise the stream type is looked up in a constant table, and
 * descriptors then supply the format of the private types. The results are written into the
 * elements themselves, and the class of a program is derived from those formats alone, so
 * classification has to come first. Nothing is kept between calls.
 */
#include "bitstream/readers/ts/stream_classes.h"

#include <algorithm>

#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "standards/mpeg2_ts.h"

namespace bitstream::stream_reader::ts {
namespace {

using Element = ProgramMapSection::Element;
namespace StreamType = standards::mpeg2_ts::StreamType;
namespace format_identifier = standards::mpeg2_ts::format_identifier;

// MPEG-2 Systems reserves the PIDs below 16, so an element that claims one is not accepted as a
// T2-MI feed.
constexpr uint16_t kFirstAssignablePid = 0x0010;

struct StreamClass {
  uint8_t stream_type;
  MediaFormat format;
  PayloadKind kind = PayloadKind::kPes;
  uint32_t registration = 0;  // That the program must have, for a user-private type.
};

// ISO/IEC 13818-1, table 2-34. The two private types have their format from their descriptors.
constexpr StreamClass kStreamClasses[] = {
    {StreamType::kMpeg1Video, FORMAT_MPEG1V},
    {StreamType::kMpeg2Video, FORMAT_MPEG2V},
    {StreamType::kMpeg1Audio, FORMAT_MPEG1A},
    {StreamType::kMpeg2Audio, FORMAT_MPEG2A},
    {StreamType::kPrivateSections, 0, PayloadKind::kSection},
    {StreamType::kPrivatePes, 0},
    {StreamType::kAacAdts, FORMAT_AAC_ADTS},
    {StreamType::kMpeg4Video, FORMAT_MPEG4},
    {StreamType::kAacLatm, FORMAT_AAC_LOAS},
    {StreamType::kH264, FORMAT_AVC},
    {StreamType::kHevc, FORMAT_HEVC},
    {StreamType::kJpegXs, FORMAT_JXES},
    {StreamType::kAc3, FORMAT_AC3, PayloadKind::kPes, format_identifier::kHdmv},
    {StreamType::kSpliceInfo, FORMAT_SCTE35, PayloadKind::kSection, format_identifier::kCuei},
};

uint32_t RegistrationOf(const ProgramMapSection& pmt) {
  uint32_t identifier = 0;
  for (const auto& descriptor : pmt.descriptors) {
    const auto* registration = dynamic_cast<const RegistrationDescriptor*>(descriptor.get());
    // The last registration descriptor wins. With none the result stays 0, which meets no table
    // row that demands a registration.
    if (registration) identifier = registration->format_identifier;
  }
  return identifier;
}

/// A T2-MI feed is a stream of one program with one private element, which need not have any descriptor.
bool IsT2miFeed(const ProgramMapSection& pmt, const PsiTableVersion& pat) {
  const auto* association = pat.Get<ProgramAssociationSection>(0);
  // One section with one program is required, so in a multiplex of several programs a private
  // element without descriptors is not mistaken for a feed.
  if (pat.sections.size() != 1 || !association || association->programs.size() != 1) return false;
  if (pmt.elements.size() != 1) return false;
  const Element& element = pmt.elements.front();
  if (element.stream_type != StreamType::kPrivatePes) return false;
  if (element.elementary_PID < kFirstAssignablePid || element.elementary_PID == kNullPid) return false;
  // Missing descriptors count as a match only when both loops are empty. An element with just a
  // subtitling descriptor, say, fails here and is classified as private PES.
  return (pmt.descriptors.empty() && element.descriptors.empty()) || FindT2miDescriptor(pmt.descriptors) ||
         FindT2miDescriptor(element.descriptors);
}

void Classify(Element& element, uint32_t registration) {
  const auto* known = std::ranges::find(kStreamClasses, element.stream_type, &StreamClass::stream_type);
  // The comparison with the end must come first, since an unlisted type leaves nothing to read.
  // The AC-3 row applies only under the HDMV registration; without it the element gets `kNone` and
  // format 0.
  const bool applies =
      known != std::end(kStreamClasses) && (!known->registration || known->registration == registration);
  element.payload_kind = applies ? known->kind : PayloadKind::kNone;
  element.format = applies ? known->format : 0;

  for (const auto& descriptor : element.descriptors) {
    if (element.stream_type == StreamType::kPrivatePes) {
      // A descriptor that tells no format yields 0 and leaves the field alone, so the last one
      // that does tell wins.
      if (const MediaFormat format = PrivateDataFormat(*descriptor)) element.format = format;
    } else if (element.stream_type == StreamType::kPrivateSections) {
      if (descriptor->descriptor_tag == TAG_application_signalling_descriptor) element.format = FORMAT_DVB_AIT;
    }
  }
}

}  // namespace

void ClassifyElements(ProgramMapSection& pmt, const PsiTableVersion& pat) {
  // Must precede the table lookup, which would make the same element plain PES with format 0.
  if (IsT2miFeed(pmt, pat)) {
    pmt.elements.front().payload_kind = PayloadKind::kT2mi;
    pmt.elements.front().format = FORMAT_DVB_T2MI;
    return;
  }
  const uint32_t registration = RegistrationOf(pmt);
  for (Element& element : pmt.elements) Classify(element, registration);
}

MediaClass ClassOfProgram(const PsiTableVersion& pmt) {
  MediaClass result = MediaClass::kOther;
  for (const ProgramMapSection* section : pmt.All<ProgramMapSection>()) {
    for (const Element& element : section->elements) {
      // A picture format settles the answer at once, while audio is only noted, because a later
      // element or section may still hold video.
      if (IsPictureFormat(element.format)) return MediaClass::kVideo;
      if (IsAudioFormat(element.format)) result = MediaClass::kAudio;
    }
  }
  return result;
}

MediaFormat PrivateDataFormat(const Descriptor& descriptor) {
  switch (descriptor.descriptor_tag) {
    case TAG_vbi_data_descriptor:
    case TAG_vbi_teletext_descriptor:
    case TAG_teletext_descriptor:
      return FORMAT_DVB_TTX;
    case TAG_subtitling_descriptor:
      return FORMAT_DVB_SUB;
    case TAG_AC3_descriptor:
      return FORMAT_AC3;
    case TAG_enhanced_ac3_descriptor:
      return FORMAT_EAC3;
    default:
      return 0;
  }
}

bool FindT2miDescriptor(const DescriptorList& descriptors) {
  return std::ranges::any_of(descriptors, [](const auto& descriptor) {
    // DVB extension descriptors share one outer tag and are told apart by a second tag inside,
    // hence the cast before the comparison.
    const auto* extension = dynamic_cast<const DvbExtensionDescriptor*>(descriptor.get());
    return extension && extension->extension_descriptor_tag == TAG_T2MI_descriptor;
  });
}

}  // namespace bitstream::stream_reader::ts

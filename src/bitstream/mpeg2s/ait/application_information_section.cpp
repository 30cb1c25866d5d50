/*
 * Lays out a section of the application information table and compares such sections. `Syntax`
 * goes from the section header through the common descriptors to the loop of applications, each
 * with a descriptor loop of its own. Equality is written by hand, because the descriptor lists at
 * both levels are compared by `AitDescriptorListEqual` and not by their own operator.
 */
#include "bitstream/mpeg2s/ait/application_information_section.h"

#include <tuple>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/descriptors/descriptor_equality.h"

namespace bitstream {

// Delegates with 0 for the section length, both loop lengths and the CRC, for a caller who has
// contents but no coded values.
ApplicationInformationSection::ApplicationInformationSection(uint8_t version, uint8_t current, uint8_t number,
                                                             uint8_t last_number, uint8_t test, uint16_t type,
                                                             DescriptorList common, std::vector<Application> entries)
    : ApplicationInformationSection(0, version, current, number, last_number, test, type, 0, std::move(common), 0,
                                    std::move(entries), 0) {}

// Stores the lengths and the CRC as given, without checking them against the lists.
ApplicationInformationSection::ApplicationInformationSection(uint16_t length, uint8_t version, uint8_t current,
                                                             uint8_t number, uint8_t last_number, uint8_t test,
                                                             uint16_t type, uint16_t common_length,
                                                             DescriptorList common, uint16_t loop_length,
                                                             std::vector<Application> entries, uint32_t crc)
    : SectionOf(length, version, current, number, last_number, crc),
      test_application_flag(test),
      application_type(type),
      common_descriptors_length(common_length),
      descriptors(std::move(common)),
      application_loop_length(loop_length),
      applications(std::move(entries)) {}

void ApplicationInformationSection::Syntax(Pass& s) {
  s.LogAs(log_sources::kSignallingSections);
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_application_information_section));
  s.Reserved(3);
  s.Bits(12, FIELD(section_length));
  // This bit and the 15 of the type fill the 16 bits where other long sections carry their table
  // id extension.
  s.Bits(1, FIELD(test_application_flag));
  s.Bits(15, FIELD(application_type));
  s.Reserved(2);
  Numbering(s);
  s.Reserved(4);
  // The table id goes along because descriptor tags have meanings of their own in an AIT; the tag
  // alone does not identify a descriptor.
  DescriptorLoop(s, 12, FIELD(common_descriptors_length), FIELD(descriptors), table_id);
  s.Reserved(4);
  // Has to stay alive until the list is done, since it bounds the applications to their coded
  // length.
  const Pass::Region loop = s.Length(12, FIELD(application_loop_length));
  s.List(FIELD(applications), kToEnd, {.item = "application"}, [&](Application& a) {
    s.Nested(a.application_identifier);
    s.Bits(8, FIELD(a.application_control_code));
    // These 4 bits and the 12-bit length fill two bytes. An application without descriptors thus
    // takes 6 + 1 + 2 = 9 bytes.
    s.Reserved(4);
    // Logs read this check as the step that reads one application, under the name it has always had there.
    s.LogAs(log_sources::kSignallingSections, "operator ()");
    DescriptorLoop(s, 12, FIELD(a.application_descriptor_loop_length), FIELD(a.descriptors), table_id, "a.descriptors");
    // Drops the special name again, so that it does not stick to the fields of the next
    // application.
    s.LogAs(log_sources::kSignallingSections);
  });
}

// The lambda lists the fields once for both sides. A new field has to be added there, or two
// applications that differ in it still compare equal.
bool ApplicationInformationSection::Application::operator==(const Application& other) const {
  const auto fields = [](const Application& a) {
    return std::tie(a.application_identifier, a.application_control_code, a.application_descriptor_loop_length);
  };
  return fields(*this) == fields(other) && AitDescriptorListEqual(descriptors, other.descriptors);
}

// The base compares what it holds, the tie the fields added here. `applications` is part of the
// tie and so reaches `Application::operator==` for its elements.
bool ApplicationInformationSection::operator==(const ApplicationInformationSection& other) const {
  const auto fields = [](const ApplicationInformationSection& s) {
    return std::tie(s.test_application_flag, s.application_type, s.common_descriptors_length, s.application_loop_length,
                    s.applications);
  };
  return SectionOf::operator==(other) && fields(*this) == fields(other) &&
         AitDescriptorListEqual(descriptors, other.descriptors);
}

}  // namespace bitstream

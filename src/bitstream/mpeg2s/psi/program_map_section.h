// The program map section (ISO/IEC 13818-1, 2.4.4.8), with room for what a reader learns about the program.
// Twin of spl/ts/psi_tables.h: that one reads what the demultiplexer needs, this one the whole syntax to print and
// write.
#pragma once

#include "bitstream/common/media_info.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/packets/payload_kind.h"
#include "bitstream/mpeg2s/psi/psi_origin_info.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

struct ProgramMapSection : SectionOf<ProgramMapSection, TABLE_ID_TS_program_map_section> {
  struct Element : PsiOriginInfo {
    uint8_t stream_type{};
    uint16_t elementary_PID{};
    uint16_t ES_info_length{};
    DescriptorList descriptors;

    // Set by the transport-stream reader. Not on the wire, not compared, and not read back from JSON.
    PayloadKind payload_kind{};
    MediaFormat format{};
    AudioInfo audio_info;  ///< Applies if `format` is audio.
    VideoInfo video_info;  ///< Applies if `format` is video or a still image.

    Element() = default;
    Element(uint8_t type, uint16_t pid, uint16_t info_length, DescriptorList loop);
    bool operator==(const Element& other) const;
  };

  PsiOriginInfo psi_origin_info;
  uint16_t program_number{};
  uint16_t PCR_PID{};
  uint16_t program_info_length{};
  DescriptorList descriptors;
  std::vector<Element> elements;

  // From the service description, likewise for JSON output only.
  std::string service_provider_name;
  std::string service_name;

  ProgramMapSection() = default;
  ProgramMapSection(uint16_t program, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                    uint16_t pcr_pid, DescriptorList loop, std::vector<Element> streams);
  ProgramMapSection(uint16_t length, uint16_t program, uint8_t version, uint8_t current, uint8_t number,
                    uint8_t last_number, uint16_t pcr_pid, uint16_t info_length, DescriptorList loop,
                    std::vector<Element> streams, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const ProgramMapSection& other) const;

  /// Reads one element at the cursor as `Read` does, its descriptors in this section's tag space.
  Result ReadElement(BitstreamContext& context, Element& element) const;

 private:
  /// `programme` owns the private tags of the stream's loop unless the stream says otherwise.
  void ElementSyntax(Pass& s, Element& e, PrivateTags programme) const;
};

}  // namespace bitstream

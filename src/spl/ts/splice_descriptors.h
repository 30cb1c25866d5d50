// The splice descriptors of SCTE 35, clause 10.
// Twin of bitstream/mpeg2s/scte35/splice_descriptors.h and segmentation_descriptor.h: those have the whole syntax to
// print and write, this one what the demultiplexer needs to rewrite a section in place.
#pragma once

#include <memory>

#include "spl/ts/splice_element.h"

namespace SPL_TS::SCTE35 {

/// `Parse` and `Write` cover the fields between the identifier and the private bytes.
struct SpliceDescriptor : SpliceElement {
  uint8_t splice_descriptor_tag = 0;
  uint8_t descriptor_length = 0;
  uint32_t identifier = 0;
  std::vector<uint8_t> private_bytes;  ///< Whatever follows the known fields.
  /// Its body does not hold its fields: `private_bytes` are the whole body, identifier and all, written back as it
  /// came, and none of its times is moved.
  bool unread = false;
};

/// A private descriptor, one with a reserved tag, or one whose body does not hold its fields.
struct SpliceDescriptor_Opaque : SpliceElementOf<SpliceDescriptor_Opaque, SpliceDescriptor> {
  void Syntax(auto& /*s*/) {}
};

struct SpliceDescriptor_Avail : SpliceElementOf<SpliceDescriptor_Avail, SpliceDescriptor> {
  uint32_t provider_avail_id = 0;

  void Syntax(auto& s);
};

struct SpliceDescriptor_DTMF : SpliceElementOf<SpliceDescriptor_DTMF, SpliceDescriptor> {
  uint8_t preroll = 0;
  std::vector<uint8_t> DTMF_chars;

  void Syntax(auto& s);
};

struct SpliceDescriptor_Segmentation : SpliceElementOf<SpliceDescriptor_Segmentation, SpliceDescriptor> {
  struct Component {
    uint8_t component_tag = 0;
    uint64_t pts_offset = 0;
  };

  uint32_t segmentation_event_id = 0;
  bool segmentation_event_cancel_indicator = false;
  bool program_segmentation_flag = false;
  bool segmentation_duration_flag = false;
  bool delivery_not_restricted_flag = false;
  bool web_delivery_allowed_flag = false;
  bool no_regional_blackout_flag = false;
  bool archive_allowed_flag = false;
  uint8_t device_restrictions = 0;
  std::vector<Component> components;
  uint64_t segmentation_duration = 0;
  uint8_t segmentation_upid_type = 0;
  std::vector<uint8_t> segmentation_upid;
  uint8_t segmentation_type_id = 0;
  uint8_t segment_num = 0;
  uint8_t segments_expected = 0;
  bool has_sub_segments = false;
  uint8_t sub_segment_num = 0;
  uint8_t sub_segments_expected = 0;

  void Syntax(auto& s);

 private:
  void FlagsSyntax(auto& s);
};

struct SpliceDescriptor_Time : SpliceElementOf<SpliceDescriptor_Time, SpliceDescriptor> {
  uint64_t TAI_seconds = 0;
  uint64_t TAI_ns = 0;
  uint64_t UTC_offset = 0;

  void Syntax(auto& s);
};

struct SpliceDescriptor_Audio : SpliceElementOf<SpliceDescriptor_Audio, SpliceDescriptor> {
  struct Component {
    uint8_t component_tag = 0;
    uint32_t ISO_code = 0;
    uint8_t Bit_Stream_Mode = 0;
    uint8_t Num_Channels = 0;
    bool Full_Srvc_Audio = false;
  };

  std::vector<Component> components;

  void Syntax(auto& s);
};

/// `body` is what descriptor_length covers. One too short for its fields, or longer than allowed, is kept unread.
std::unique_ptr<SpliceDescriptor> ReadSpliceDescriptor(uint8_t tag, std::span<const uint8_t> body);
void WriteSpliceDescriptor(SPL::FieldWriter& writer, SpliceDescriptor& descriptor);

extern template class SpliceElementOf<SpliceDescriptor_Avail, SpliceDescriptor>;
extern template class SpliceElementOf<SpliceDescriptor_DTMF, SpliceDescriptor>;
extern template class SpliceElementOf<SpliceDescriptor_Segmentation, SpliceDescriptor>;
extern template class SpliceElementOf<SpliceDescriptor_Time, SpliceDescriptor>;
extern template class SpliceElementOf<SpliceDescriptor_Audio, SpliceDescriptor>;

}  // namespace SPL_TS::SCTE35

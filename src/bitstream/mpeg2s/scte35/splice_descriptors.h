// The avail, DTMF, time and audio descriptors of a splice information section (SCTE 35, 10.3).
// Twin of spl/ts/splice_descriptors.h: that one reads what rewriting a section needs, this one the whole syntax to
// print and write.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct AvailDescriptor : DescriptorOf<AvailDescriptor, TAG_Avail_descriptor, SpliceDescriptor> {
  uint32_t provider_avail_id{};

  AvailDescriptor() = default;
  AvailDescriptor(uint8_t length, uint32_t avail_id) : DescriptorOf(length), provider_avail_id(avail_id) {}

  void Syntax(Pass& s) override;
  bool operator==(const AvailDescriptor&) const = default;
};

struct DtmfDescriptor : DescriptorOf<DtmfDescriptor, TAG_DTMF_descriptor, SpliceDescriptor> {
  uint8_t preroll{};  ///< Tenths of a second.
  uint8_t dtmf_count{};
  std::vector<uint8_t> DTMF;

  void Syntax(Pass& s) override;
  bool operator==(const DtmfDescriptor&) const = default;
};

struct TimeDescriptor : DescriptorOf<TimeDescriptor, TAG_Time_descriptor, SpliceDescriptor> {
  uint64_t TAI_seconds{};
  uint32_t TAI_ns{};
  uint16_t UTC_offset{};

  void Syntax(Pass& s) override;
  bool operator==(const TimeDescriptor&) const = default;
};

struct AudioDescriptor : DescriptorOf<AudioDescriptor, TAG_Audio_descriptor, SpliceDescriptor> {
  struct AudioStream {
    uint8_t component_tag{};
    uint32_t ISO_code{};
    uint8_t bit_stream_mode{};
    uint8_t num_channels{};
    uint8_t full_srvc_audio{};
    bool operator==(const AudioStream&) const = default;
  };

  uint8_t audio_count{};
  std::vector<AudioStream> streams;

  void Syntax(Pass& s) override;
  bool operator==(const AudioDescriptor&) const = default;
};

}  // namespace bitstream

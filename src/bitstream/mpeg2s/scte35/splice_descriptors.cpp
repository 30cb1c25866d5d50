#include "bitstream/mpeg2s/scte35/splice_descriptors.h"

namespace bitstream {

void AvailDescriptor::Syntax(Pass& s) { s.Bits(32, FIELD(provider_avail_id)); }

void DtmfDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(preroll));
  const Extent count = s.Count(3, FIELD(dtmf_count), DTMF);
  s.Reserved(5);
  s.Bytes(FIELD(DTMF), count);
}

void TimeDescriptor::Syntax(Pass& s) {
  s.Bits(48, FIELD(TAI_seconds));
  s.Bits(32, FIELD(TAI_ns));
  s.Bits(16, FIELD(UTC_offset));
}

void AudioDescriptor::Syntax(Pass& s) {
  const Extent count = s.Count(4, FIELD(audio_count), streams);
  s.Reserved(4);
  s.List(FIELD(streams), count, [&](AudioStream& stream) {
    s.Bits(8, FIELD(stream.component_tag));
    s.Bits(24, FIELD(stream.ISO_code));
    s.Bits(3, FIELD(stream.bit_stream_mode));
    s.Bits(4, FIELD(stream.num_channels));
    s.Bits(1, FIELD(stream.full_srvc_audio));
  });
}

}  // namespace bitstream

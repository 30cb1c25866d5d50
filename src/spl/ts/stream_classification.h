// Which streams of a PMT can be parsed, what detection should look for in each, and what their PES packets carry.
#pragma once

#include <cstdint>

#include "spl/frame/es_type.h"
#include "spl/mpeg4/object_descriptors.h"
#include "spl/ts/pmt_descriptors.h"

namespace SPL_TS {

bool IsKnownStream(uint8_t stream_type, const TSTablePMTDescriptors& descriptors);

/// `kNone` leaves it to the stream_type's usual codec, or to the PES stream_id.
SPL::ESType RequestedTypeOf(uint8_t stream_type, const TSTablePMTDescriptors& descriptors);

/// Whether the signalling names a codec that no probe can confirm: DTS without a core, as Blu-ray's secondary audio
/// (stream_type 0xA2 under "HDMV", DTS Express) and DTS-UHD carry it. The probe of DTS looks for core frames.
bool IsUnconfirmable(uint8_t stream_type, const TSTablePMTDescriptors& descriptors);

/// The stream_id of the kind that PES packets of such a stream carry: the first of video's or of audio's,
/// private_stream_1, or extended_stream_id for Blu-ray's audio that has it; 0 where the stream does not tell, as for
/// a sync layer stream, whose requested type is `kNone`.
uint8_t StreamIdOfKind(uint8_t stream_type, SPL::ESType requested);

/// The stream_type that the content of a sync layer stream would have on its own; 0 for neither video nor audio.
uint8_t StreamTypeOfContent(const SPL_MPEG4::MPEG4DescriptorES& stream);

}  // namespace SPL_TS

/*
 * Ties the ATSC and SCTE stream descriptors to their tags; CreateDescriptor uses the classes from
 * 0x80 up only where private_tags is kAtsc, or in JSON read.
 */
#include "bitstream/mpeg2s/atsc/ac3_audio_stream_descriptor.h"
#include "bitstream/mpeg2s/atsc/user_private_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows AtscRows() {
  static constexpr Row kRows[] = {
      RowOf<Ac3AudioStreamDescriptor>(),          RowOf<CaptionServiceDescriptor>(), RowOf<CueIdentifierDescriptor>(),
      RowOf<ScteAdaptationFieldDataDescriptor>(), RowOf<AncDataDescriptor>(),        RowOf<EbpDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

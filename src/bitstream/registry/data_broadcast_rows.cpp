/*
 * Ties the data broadcast, application signalling and XAIT descriptors to their tags, one row to a
 * class and one tag to a row.
 */
#include "bitstream/mpeg2s/dvb/data_broadcast_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows DataBroadcastRows() {
  static constexpr Row kRows[] = {
      RowOf<DataBroadcastDescriptor>(),         RowOf<DataBroadcastIdDescriptor>(),
      RowOf<ApplicationSignallingDescriptor>(), RowOf<TimeSliceFecIdentifierDescriptor>(),
      RowOf<XaitLocationDescriptor>(),          RowOf<XaitPidDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

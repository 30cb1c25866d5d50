/*
 * Ties the DVB descriptors for satellite, cable and terrestrial delivery, with those for cells and
 * frequencies, and the satellite access section to their tags.
 */
#include "bitstream/mpeg2s/dvb/cable_delivery_descriptors.h"
#include "bitstream/mpeg2s/dvb/satellite_access_section.h"
#include "bitstream/mpeg2s/dvb/satellite_delivery_descriptors.h"
#include "bitstream/mpeg2s/dvb/terrestrial_delivery_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows DvbDeliveryRows() {
  // A delivery descriptor without a row would not stop a loop: its lookup gives null, Fill keeps
  // the bytes raw, and the outcome is reported as kUnknownTag.
  static constexpr Row kRows[] = {
      RowOf<SatelliteAccessSection>(),
      RowOf<SatelliteDeliverySystemDescriptor>(),
      RowOf<S2SatelliteDeliverySystemDescriptor>(),
      RowOf<S2xSatelliteDeliverySystemDescriptor>(),
      RowOf<S2xv2SatelliteDeliverySystemDescriptor>(),
      RowOf<CableDeliverySystemDescriptor>(),
      RowOf<C2DeliverySystemDescriptor>(),
      RowOf<C2BundleDeliverySystemDescriptor>(),
      RowOf<TerrestrialDeliverySystemDescriptor>(),
      RowOf<T2DeliverySystemDescriptor>(),
      RowOf<ShDeliverySystemDescriptor>(),
      RowOf<T2MI_descriptor>(),
      RowOf<FrequencyListDescriptor>(),
      RowOf<CellListDescriptor>(),
      RowOf<CellFrequencyLinkDescriptor>(),
      RowOf<NetworkChangeNotifyDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

/*
 * Ties the DVB descriptors for events, services, networks, bouquets, regions and content
 * references to their tags.
 */
#include "bitstream/mpeg2s/dvb/event_descriptors.h"
#include "bitstream/mpeg2s/dvb/linkage_descriptor.h"
#include "bitstream/mpeg2s/dvb/multiplex_descriptors.h"
#include "bitstream/mpeg2s/dvb/naming_descriptors.h"
#include "bitstream/mpeg2s/dvb/reference_descriptors.h"
#include "bitstream/mpeg2s/dvb/region_descriptors.h"
#include "bitstream/mpeg2s/dvb/service_descriptors.h"
#include "bitstream/mpeg2s/dvb/tv_anytime_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

// PrivateDataSpecifierDescriptor matters beyond its own data: PrivateTagsAfter looks for an object
// of this class to end the ATSC and SCTE reading of private tags. Without its row the descriptor
// would be kept raw, the cast there would fail, and the tags after it would keep their former
// owner.
Rows DvbServiceRows() {
  // The lambda in RowOf captures nothing, so it converts to a plain function pointer, and the
  // whole array can be constexpr.
  static constexpr Row kRows[] = {
      RowOf<ShortEventDescriptor>(),
      RowOf<ExtendedEventDescriptor>(),
      RowOf<ContentDescriptor>(),
      RowOf<ParentalRatingDescriptor>(),
      RowOf<PdcDescriptor>(),
      RowOf<LinkageDescriptor>(),
      RowOf<TransportStreamDescriptor>(),
      RowOf<PartialTransportStreamDescriptor>(),
      RowOf<PrivateDataSpecifierDescriptor>(),
      RowOf<NetworkNameDescriptor>(),
      RowOf<BouquetNameDescriptor>(),
      RowOf<ServiceDescriptor>(),
      RowOf<MultilingualNetworkNameDescriptor>(),
      RowOf<MultilingualBouquetNameDescriptor>(),
      RowOf<MultilingualServiceNameDescriptor>(),
      RowOf<NvodReferenceDescriptor>(),
      RowOf<TimeShiftedServiceDescriptor>(),
      RowOf<TimeShiftedEventDescriptor>(),
      RowOf<MosaicDescriptor>(),
      RowOf<AnnouncementSupportDescriptor>(),
      RowOf<LocalTimeOffsetDescriptor>(),
      RowOf<TargetRegionDescriptor>(),
      RowOf<TargetRegionNameDescriptor>(),
      RowOf<ServiceListDescriptor>(),
      RowOf<CountryAvailabilityDescriptor>(),
      RowOf<ServiceAvailabilityDescriptor>(),
      RowOf<CaIdentifierDescriptor>(),
      RowOf<ServiceIdentifierDescriptor>(),
      RowOf<TelephoneDescriptor>(),
      RowOf<ServiceMoveDescriptor>(),
      RowOf<ServiceRelocatedDescriptor>(),
      RowOf<DefaultAuthorityDescriptor>(),
      RowOf<RelatedContentDescriptor>(),
      RowOf<TvaIdDescriptor>(),
      RowOf<ContentIdentifierDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

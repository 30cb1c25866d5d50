/*
 * Ties the DSM-CC descriptors and sections to their tags and table_ids.
 */
#include "bitstream/dsmcc/descriptors.h"
#include "bitstream/dsmcc/sections.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows DsmccRows() {
  // Both kinds can share the list because each row takes its space from the class's kSpace, so a
  // descriptor tag and an equal table_id land in different slots.
  static constexpr Row kRows[] = {
      RowOf<CarouselIdentifierDescriptor>(),
      RowOf<AssociationTagDescriptor>(),
      RowOf<DeferredAssociationTagsDescriptor>(),
      RowOf<NptReferenceDescriptor>(),
      RowOf<NptEndpointDescriptor>(),
      RowOf<StreamModeDescriptor>(),
      RowOf<StreamEventDescriptor>(),
      RowOf<CompressedModuleDescriptor>(),
      RowOf<CachingPriorityDescriptor>(),
      RowOf<ContentTypeDescriptor>(),
      RowOf<DsmccSectionContainingMpeData>(),
      RowOf<DsmccSectionContainingUnMessage>(),
      RowOf<DsmccSectionContainingDownloadDataMessage>(),
      RowOf<DsmccSectionContainingStreamDescriptors>(),
      RowOf<DatagramSection>(),
  };
  return kRows;
}

}  // namespace bitstream

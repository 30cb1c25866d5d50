/*
 * Ties the classes for AIT sections and for the descriptors in their loops to the tags they serve,
 * as rows that an index can look up by tag space and tag.
 */
#include "bitstream/mpeg2s/ait/application_descriptors.h"
#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/ait/java_html_descriptors.h"
#include "bitstream/mpeg2s/ait/relation_descriptors.h"
#include "bitstream/mpeg2s/ait/transport_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows AitRows() {
  // The array is static because the span returned below only points at it, and an index built from
  // the rows goes on to keep pointers to single rows after this call.
  static constexpr Row kRows[] = {
      RowOf<ApplicationInformationSection>(),
      RowOf<ApplicationDescriptor>(),
      RowOf<ApplicationNameDescriptor>(),
      RowOf<ApplicationIconsDescriptor>(),
      RowOf<ApplicationStorageDescriptor>(),
      RowOf<ApplicationUsageDescriptor>(),
      RowOf<GraphicsConstraintsDescriptor>(),
      RowOf<DvbJApplicationDescriptor>(),
      RowOf<DvbJApplicationLocationDescriptor>(),
      RowOf<DvbHtmlApplicationDescriptor>(),
      RowOf<DvbHtmlApplicationLocationDescriptor>(),
      RowOf<DvbHtmlApplicationBoundaryDescriptor>(),
      RowOf<ExternalApplicationAuthorizationDescriptor>(),
      RowOf<DelegatedApplicationDescriptor>(),
      RowOf<PlugInDescriptor>(),
      RowOf<ProviderExportDescriptor>(),
      RowOf<ProviderUsageDescriptor>(),
      RowOf<TransportProtocolDescriptor>(),
      RowOf<SimpleApplicationLocationDescriptor>(),
      RowOf<IpSignallingDescriptor>(),
      RowOf<PreFetchDescriptor>(),
      RowOf<DiiLocationDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

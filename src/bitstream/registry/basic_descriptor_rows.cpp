/*
 * Ties the basic MPEG-2 systems descriptors, such as registration, CA and language, to their tags.
 */
#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

// RegistrationDescriptor needs its row: without it a registration would be kept as raw bytes, and
// PrivateTagsOfProgramme, which looks for that class, would pass over it.
Rows BasicDescriptorRows() {
  static constexpr Row kRows[] = {
      RowOf<VideoStreamDescriptor>(),
      RowOf<AudioStreamDescriptor>(),
      RowOf<HierarchyDescriptor>(),
      RowOf<RegistrationDescriptor>(),
      RowOf<DataStreamAlignmentDescriptor>(),
      RowOf<TargetBackgroundGridDescriptor>(),
      RowOf<VideoWindowDescriptor>(),
      RowOf<CaDescriptor>(),
      RowOf<Iso639LanguageDescriptor>(),
      RowOf<SystemClockDescriptor>(),
      RowOf<MultiplexBufferUtilizationDescriptor>(),
      RowOf<CopyrightDescriptor>(),
      RowOf<MaximumBitrateDescriptor>(),
      RowOf<PrivateDataIndicatorDescriptor>(),
      RowOf<SmoothingBufferDescriptor>(),
      RowOf<StdDescriptor>(),
      RowOf<IbpDescriptor>(),
      RowOf<TransportProfileDescriptor>(),
      RowOf<AfExtensionsDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

/*
 * Ties the descriptors for MPEG codecs and their systems layer to their tags, among them MPEG-4,
 * AVC, HEVC, JPEG 2000, stereoscopic video, metadata and MPEG-H audio.
 */
#include "bitstream/mpeg2s/descriptors/avc_descriptors.h"
#include "bitstream/mpeg2s/descriptors/hevc_descriptors.h"
#include "bitstream/mpeg2s/descriptors/j2k_descriptor.h"
#include "bitstream/mpeg2s/descriptors/metadata_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg4_media_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg4_systems_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_loudness_descriptor.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_scene_descriptor.h"
#include "bitstream/mpeg2s/descriptors/stereoscopic_descriptors.h"
#include "bitstream/mpeg2s/descriptors/virtual_segmentation_descriptor.h"
#include "bitstream/registry/row.h"

namespace bitstream {

// Classes in the kMpegExtension space are found by a second tag. For the bytes 0x3F 0x03 0x05,
// CreateExtension takes 0x05, the byte after the header, and asks for its row in that space, so
// the kTag of such a class has to be the second tag and not 0x3F.
Rows MpegCodecRows() {
  // A new class must not claim a tag already taken in its space, in this list or in another
  // family: BuildIndex asserts on it, and with asserts off the later row replaces the earlier.
  static constexpr Row kRows[] = {
      RowOf<IodDescriptor>(),
      RowOf<ODUpdateDescriptor>(),
      RowOf<SlDescriptor>(),
      RowOf<FmcDescriptor>(),
      RowOf<ExternalEsIdDescriptor>(),
      RowOf<MuxCodeDescriptor>(),
      RowOf<FmxBufferSizeDescriptor>(),
      RowOf<MultiplexBufferDescriptor>(),
      RowOf<FlexMuxTimingDescriptor>(),
      RowOf<Mpeg4VideoDescriptor>(),
      RowOf<Mpeg4AudioDescriptor>(),
      RowOf<Mpeg4TextDescriptor>(),
      RowOf<Mpeg4AudioExtensionDescriptor>(),
      RowOf<Mpeg2AacAudioDescriptor>(),
      RowOf<AvcVideoDescriptor>(),
      RowOf<AvcTimingAndHrdDescriptor>(),
      RowOf<AuxiliaryVideoStreamDescriptor>(),
      RowOf<SvcExtensionDescriptor>(),
      RowOf<MvcExtensionDescriptor>(),
      RowOf<MvcOperationPointDescriptor>(),
      RowOf<ContentLabelingDescriptor>(),
      RowOf<MetadataPointerDescriptor>(),
      RowOf<MetadataDescriptor>(),
      RowOf<MetadataStdDescriptor>(),
      RowOf<GreenExtensionDescriptor>(),
      RowOf<QualityExtensionDescriptor>(),
      RowOf<HevcVideoDescriptor>(),
      RowOf<HevcTimingAndHrdDescriptor>(),
      RowOf<HevcOperationPointDescriptor>(),
      RowOf<HevcHierarchyExtensionDescriptor>(),
      RowOf<HevcTileSubstreamDescriptor>(),
      RowOf<HevcSubregionDescriptor>(),
      RowOf<J2kVideoDescriptor>(),
      RowOf<Mpeg2StereoscopicVideoFormatDescriptor>(),
      RowOf<StereoscopicProgramInfoDescriptor>(),
      RowOf<StereoscopicVideoInfoDescriptor>(),
      RowOf<VirtualSegmentationDescriptor>(),
      RowOf<MpegH3dAudioDescriptor>(),
      RowOf<MpegH3dAudioConfigDescriptor>(),
      RowOf<MpegH3dAudioCommandDescriptor>(),
      RowOf<MpegH3dAudioMultiStreamDescriptor>(),
      RowOf<MpegH3dAudioTextLabelDescriptor>(),
      RowOf<MpegH3dAudioSceneDescriptor>(),
      RowOf<MpegH3dAudioDrcLoudnessDescriptor>(),
  };
  // The array converts to a span that carries its length, so a row added above needs no count to
  // be changed.
  return kRows;
}

}  // namespace bitstream

/*
 * Ties the DVB descriptors for audio, video, text and data components, and for scrambling and
 * transmission, to their tags.
 */
#include "bitstream/mpeg2s/dvb/audio_descriptors.h"
#include "bitstream/mpeg2s/dvb/component_descriptors.h"
#include "bitstream/mpeg2s/dvb/dts_descriptors.h"
#include "bitstream/mpeg2s/dvb/presentation_descriptors.h"
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "bitstream/mpeg2s/dvb/transmission_descriptors.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows DvbComponentRows() {
  // A list may mix the main table with extension spaces, and its order has no effect: the space
  // and tag of a row choose its slot in the index, and a lookup goes straight to that slot.
  static constexpr Row kRows[] = {
      RowOf<Ac3Descriptor>(),
      RowOf<EnhancedAc3Descriptor>(),
      RowOf<AacDescriptor>(),
      RowOf<Ac4Descriptor>(),
      RowOf<SupplementaryAudioDescriptor>(),
      RowOf<AudioPreselectionDescriptor>(),
      RowOf<DtsDescriptor>(),
      RowOf<DtsHdDescriptor>(),
      RowOf<DtsNeuralDescriptor>(),
      RowOf<DtsUhdDescriptor>(),
      RowOf<ComponentDescriptor>(),
      RowOf<MultilingualComponentDescriptor>(),
      RowOf<StreamIdentifierDescriptor>(),
      RowOf<AncillaryDataDescriptor>(),
      RowOf<AdaptationFieldDataDescriptor>(),
      RowOf<VideoDepthRangeDescriptor>(),
      RowOf<VvcSubpicturesDescriptor>(),
      RowOf<TeletextDescriptor>(),
      RowOf<VbiTeletextDescriptor>(),
      RowOf<VbiDataDescriptor>(),
      RowOf<SubtitlingDescriptor>(),
      RowOf<TtmlSubtitlingDescriptor>(),
      RowOf<ImageIconDescriptor>(),
      RowOf<MessageDescriptor>(),
      RowOf<UriLinkageDescriptor>(),
      RowOf<ScramblingDescriptor>(),
      RowOf<EcmRepetitionRateDescriptor>(),
      RowOf<FtaContentManagementDescriptor>(),
      RowOf<ProtectionMessageDescriptor>(),
      RowOf<ShortSmoothingBufferDescriptor>(),
      RowOf<StuffingDescriptor>(),
      RowOf<DsngDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream

// Probes, parses and counts arbitrary bytes as H.264, with start codes and with length prefixes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/h264/annex_b.h"
#include "spl/h264/nalu_processor.h"
#include "spl/h264/state_slices.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/h264/subset_sps.h"
#include "spl/mpeg4/decoder_specific_info.h"

namespace {

using namespace SPL_H264;

class Exerciser : public H264Stream {
  bool OnH264HdrSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::SkipInfo* skip) override {
    const H264HdrSeqParSet& sps = *event->GetHeader();
    sps.GetDisplayWidth(sps.GetCropRect().right);
    sps.GetPicStructDuration(8);
    sps.GetBitRate();
    return H264Stream::OnH264HdrSeqParSet(event, skip);
  }

  bool OnH264HdrSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::SkipInfo* skip) override {
    H264HdrSlice slice = *event->GetHeader();
    pictures_.ProcessSlice(slice);
    pictures_.ComputeOutputOrder(slice);
    SPL::BitstreamReader reader = BoundedRbspReader(event->GetData() + 4, event->GetSize() - 4);
    slice.ParseRefPicListModification(reader);
    slice.ParsePredWeightTable(reader);
    slice.ParseDecRefPicMarking(reader);
    return H264Stream::OnH264HdrSlice(event, skip);
  }

  H264StateSlices pictures_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t length) {
  const auto size = static_cast<int32_t>(length);
  H264StreamDescriptor descriptor;
  descriptor.Detect(data, size, size & 1, size & 2);

  SPL::ParserProcessor<H264Parser, H264ParserConsumer, Exerciser> processor;
  processor.GetConsumer().SetStreamDescriptor(descriptor);
  processor.Process(0, data, size, false, true);
  // The parser keeps clear of the buffer's end; the consumer must not rely on that.
  for (int32_t left = std::min(size, 32); left >= 0; --left) {
    processor.GetConsumer().OnSyntaxUnit(0, data + size - left, left);
    processor.GetConsumer().OnNALUnit(0, data + size - left, left);
  }

  // A subset SPS of each profile that has an extension, so that the search need not find the profile byte first.
  for (const uint8_t profile : {83, 86, 118, 128}) {
    std::vector<uint8_t> nal{kNalSubsetSps, profile};
    nal.insert(nal.end(), data, data + length);
    H264HdrSubSetSPS subset;
    subset.ParseNal(nal.data(), static_cast<uint32_t>(nal.size()));
  }

  SPL_MPEG4::MPEG4ConfigAVCSpecific config;
  config.ReadConfig({data, length});
  descriptor.SetAVCDecoderConfig(config);
  H264ParserProcessorNALU prefixed;
  prefixed.GetConsumer().SetStreamDescriptor(descriptor);
  prefixed.Process(0, data, size / 2, false, true);
  prefixed.Process(0, data + size / 2, size - size / 2, false, size & 4);
  return 0;
}

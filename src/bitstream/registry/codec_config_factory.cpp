/*
 * Finds the codec of configuration bytes by trial: each candidate class in turn parses them, and
 * the first that accepts them is returned.
 */
#include "bitstream/registry/codec_config_factory.h"

#include "bitstream/aac/codec_config.h"
#include "bitstream/avc/codec_config.h"
#include "bitstream/hevc/codec_config.h"
#include "bitstream/mpeg2v/codec_config.h"

namespace bitstream {
namespace {

template <class Config>
std::shared_ptr<CodecConfig> Make() {
  return std::make_shared<Config>();
}

/// AAC is last because it refuses the least.
constexpr std::shared_ptr<CodecConfig> (*kMakers[])() = {Make<CodecConfigAvc>, Make<CodecConfigHevc>,
                                                         Make<CodecConfigMpeg2v>, Make<CodecConfigAac>};

}  // namespace

std::shared_ptr<CodecConfig> CreateCodecConfig(const BitstreamContext* context) {
  if (!context) return nullptr;
  for (const auto make : kMakers) {
    // Every try gets a new object, so nothing that a refused parse left in one candidate reaches
    // the next.
    if (auto config = make(); config->Parse(*context) == kOk) return config;
  }
  return nullptr;
}

}  // namespace bitstream

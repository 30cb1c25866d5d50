#include "spl/aac/stream_descriptor.h"

#include <algorithm>

#include "platform/big_endian.h"
#include "spl/aac/latm.h"
#include "spl/aac/stream.h"
#include "spl/frame/header_cursor.h"
#include "spl/frame/reference_time.h"

namespace SPL_AAC {
namespace {

constexpr int kConfirmingFrames = 6;
constexpr size_t kLatmStoreSize = 10'000;
constexpr size_t kShortestLatmProbe = 16;

}  // namespace

bool AACStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool check, bool at_end) {
  SetProbeEnd(nullptr);
  SPL::HeaderCursor<AACParser> cursor(data, size);
  if (!cursor.Find(header)) return false;
  SetProbeEnd(cursor.GetHeader());
  probed_bytes = header.aac_frame_length;
  probed_duration = header.frame_duration;

  // The frames so far follow each other in one format, and the last ends the data.
  const auto settle_at_end = [&](const uint8_t* frame) {
    if (!at_end || static_cast<uint32_t>(data + size - frame) != header.aac_frame_length) return false;
    SetData(frame, header.aac_frame_length);
    return SetValid();
  };
  for (int matches = 1; cursor.GetBytesLeft() >= header.aac_frame_length; ++matches) {
    const uint8_t* const frame = cursor.GetHeader();
    if (!cursor.NextBehind(header.aac_frame_length)) return check && settle_at_end(frame);
    if (!check) return true;
    AACHdr next;
    if (cursor.DistanceFrom(frame) != header.aac_frame_length || !cursor.Parse(next) || next.IsFormatChanged(header)) {
      SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
      return false;
    }
    probed_bytes += next.aac_frame_length;
    probed_duration += next.frame_duration;
    if (matches == kConfirmingFrames || cursor.GetBytesLeft() < 2u * next.aac_frame_length) {
      SetData(cursor.GetHeader(), std::min<uint32_t>(next.aac_frame_length, cursor.GetBytesFromHeader()));
      return SetValid();
    }
    header = next;
  }
  return check && settle_at_end(cursor.GetHeader());
}

bool AACStreamDescriptor::DetectLATM(const uint8_t* data, uint32_t size) {
  const size_t taken = std::min<size_t>(size, kLatmStoreSize);
  const size_t kept = std::min(latm_store_.size(), kLatmStoreSize - taken);
  latm_store_.erase(latm_store_.begin(), latm_store_.end() - kept);
  latm_store_.insert(latm_store_.end(), data + size - taken, data + size);

  // What was refused for good is dropped, so that a stream that never matches is not scanned over and over.
  size_t first_open = latm_store_.size();
  size_t offset = 0;
  for (; offset + kShortestLatmProbe <= latm_store_.size(); ++offset) {
    if (!IsLoasSyncWord(&latm_store_[offset])) continue;
    const std::span<const uint8_t> rest = std::span(latm_store_).subspan(offset);
    SPL::BitstreamReader bits(rest.data(), rest.size());
    if (DetectLoasFrame(bits, rest)) return true;
    if (bits.HasError()) first_open = std::min(first_open, offset);
  }
  latm_store_.erase(latm_store_.begin(), latm_store_.begin() + std::min(first_open, offset));
  return false;
}

bool AACStreamDescriptor::DetectLoasFrame(SPL::BitstreamReader& bits, std::span<const uint8_t> bytes) {
  AACLatmHdr frame;
  AACLATMStreamMuxConfig mux;
  if (!frame.Read(bits, mux) || frame.useSameStreamMux) return false;
  AACPayloadLengthInfo lengths;
  for (int subframe = 0; subframe <= mux.numSubFrames; ++subframe) {
    if (!lengths.Read(bits, mux)) return false;
  }
  const AACAudioSpecificConfig& config = mux.streams.front().config;
  const std::vector<uint8_t> config_bytes = config.ToBytes();
  SetAudioConfig(config.samplingFrequency, config.channel_count, config_bytes.data(), config_bytes.size(), true);
  header.UpdateIndices();
  MeasureLoasFrames(bytes, mux);
  return true;
}

void AACStreamDescriptor::MeasureLoasFrames(std::span<const uint8_t> bytes, const AACLATMStreamMuxConfig& mux) {
  int64_t frames = 0;
  for (probed_bytes = 0; probed_bytes + AACLatmHdr::kSize <= bytes.size() && IsLoasSyncWord(&bytes[probed_bytes]);
       ++frames) {
    probed_bytes += AACLatmHdr::kSize + (platform::LoadBe16(&bytes[probed_bytes + 1]) & 0x1FFF);
  }
  const AACAudioSpecificConfig& config = mux.streams.front().config;
  int64_t subframe_samples = config.ga_config.frameLengthFlag ? 960 : 1024;
  if (config.audioObjectType == kErAacLd) subframe_samples /= 2;
  const int64_t samples = frames * (mux.numSubFrames + 1) * subframe_samples;
  probed_duration = config.samplingFrequency ? samples * SPL::kUnitsPerSecond / config.samplingFrequency : 0;
}

bool AACStreamDescriptor::SetAudioConfig(uint32_t sample_rate, uint8_t channel_count, const uint8_t* config,
                                         uint32_t size, bool latm) {
  is_latm = latm;
  header.sample_rate = sample_rate;
  header.channel_count = channel_count;
  SetData(config, size);
  return SetValid();
}

uint32_t AACStreamDescriptor::GetBitRate() const {
  return probed_duration > 0 ? int64_t{probed_bytes} * 8 * SPL::kUnitsPerSecond / probed_duration : 0;
}

}  // namespace SPL_AAC

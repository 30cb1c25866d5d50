// Builds H.264 and HEVC NAL units, and compares parsed ones with ffmpeg's trace of the same stream.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "spl/frame/queued_processor.h"
#include "spl/frame/stream_state.h"
#include "spl/h264/parser.h"
#include "support/bytes.h"
#include "support/tools.h"

namespace test {

/// A unit with a four-byte start code; `header` is hexadecimal.
inline Bytes NalUnit(std::string_view header, BitPacker payload) {
  return Join({Hex("00 00 00 01"), Hex(header), Escape(payload.Trailing().bytes())});
}

/// The units, and enough bytes behind them for the start-code parser to find the last.
inline Bytes Padded(std::vector<Bytes> units) {
  units.push_back(Bytes(33, 0));
  return Join(units);
}

bool Parses(auto& header, const Bytes& unit, const auto&... context) {
  return header.Parse(unit.data(), static_cast<uint32_t>(unit.size()), context...);
}

inline SPL::BaseEvent* Consume(SPL::BaseParserConsumer& consumer, const Bytes& unit) {
  return consumer.OnSyntaxUnit(0, unit.data(), static_cast<uint32_t>(unit.size()));
}

/// Calls `visit` with the state and the event of each unit that a fresh processor reports.
template <class Consumer, class Stream, class Visitor>
void ForEachNalUnit(const Bytes& bytes, Visitor visit, size_t chunk_size = 1 << 30) {
  struct Listener final : SPL::StreamStateListener {
    explicit Listener(Visitor& visitor) : visit(visitor) {}
    void OnStateChanged(SPL::StreamStateHelper* stream) override {
      visit(static_cast<Stream*>(stream)->GetState(), *stream->GetCurrentItem());
    }
    Visitor& visit;
  } listener(visit);
  SPL::ParserProcessorInPlace<SPL_H264::H264Parser, Consumer, Stream> processor;
  processor.GetStream().AddListener(&listener);
  uint64_t position = 0;
  ForEachChunk(Padded({bytes}), chunk_size, [&](ByteSpan chunk) {
    processor.Process(position, chunk.data(), static_cast<int32_t>(chunk.size()), false, false);
    position += chunk.size();
  });
}

/// A unit's values under ffmpeg's names.
using Fields = std::map<std::string, int64_t>;

/// Wherever the inputs end, the same units are reported, and each `Sps` has all its fields.
template <class Consumer, class Stream, class Sps>
void ExpectSameUnitsInSmallInputs(const Bytes& bytes, Fields (*fields_of)(const Sps&)) {
  const auto read = [&](size_t chunk_size) {
    std::map<uint64_t, Fields> units;
    const auto add = [&](auto, SPL::BaseEvent& event) {
      units[event.GetPosition()] = event.As<Sps>() ? fields_of(*event.As<Sps>()->GetHeader()) : Fields{};
    };
    ForEachNalUnit<Consumer, Stream>(bytes, add, chunk_size);
    return units;
  };
  EXPECT_EQ(read(3), read(bytes.size()));
}

#define NAL_FIELD(header, name) \
  { #name, (header).name }

inline Fields PictureFormatFields(const auto& s) {
  return {NAL_FIELD(s, aspect_ratio_info_present_flag),
          NAL_FIELD(s, aspect_ratio_idc),
          NAL_FIELD(s, sar_width),
          NAL_FIELD(s, sar_height),
          NAL_FIELD(s, overscan_info_present_flag),
          NAL_FIELD(s, overscan_appropriate_flag),
          NAL_FIELD(s, video_signal_type_present_flag),
          NAL_FIELD(s, video_format),
          NAL_FIELD(s, video_full_range_flag),
          NAL_FIELD(s, colour_description_present_flag),
          NAL_FIELD(s, colour_primaries),
          NAL_FIELD(s, transfer_characteristics),
          NAL_FIELD(s, matrix_coefficients),
          NAL_FIELD(s, chroma_loc_info_present_flag),
          NAL_FIELD(s, chroma_sample_loc_type_top_field),
          NAL_FIELD(s, chroma_sample_loc_type_bottom_field)};
}

/// Expects the units that ffmpeg finds in the file, and its value for each field that both readers keep. Those
/// named in `must_compare`, separated by spaces, have to be among them.
inline void ExpectAsTraced(const std::string& path, const std::vector<Fields>& units, const std::string& must_compare) {
  std::set<std::string> compared;
  size_t count = 0;
  for (const TracedHeader& header : TraceHeaders(path)) {
    for (const auto& [name, value] : header.fields) {
      if (name == "forbidden_zero_bit") ++count;
      ASSERT_TRUE(count >= 1 && count <= units.size()) << header.title;
      const auto ours = units[count - 1].find(name);
      if (ours == units[count - 1].end()) continue;
      ASSERT_EQ(ours->second, value) << name << " in unit " << count << ", " << header.title;
      compared.insert(name);
    }
  }
  EXPECT_EQ(count, units.size());
  for (const std::string& name : Split(must_compare, ' ')) EXPECT_TRUE(compared.contains(name)) << name;
}

/// ffprobe's frame rate as a frame duration in 100 ns.
inline int64_t ProbedFrameDuration(const Record& stream) {
  const std::vector<std::string> rate = Split(stream.Text("avg_frame_rate"), '/');
  return 10'000'000 * std::stoll(rate.at(1)) / std::stoll(rate.at(0));
}

}  // namespace test

// Elementary streams from ffmpeg, and ways to run the parsers of any codec over them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/frame/queued_processor.h"
#include "spl/frame/stream_state.h"
#include "support/tools.h"

namespace test {

/// Half a second of noise, encoded as `arguments` say. Returns the path.
inline std::string EncodeAudio(const std::string& name, const std::string& arguments) {
  return Ffmpeg(name, "-f lavfi -i anoisesrc=d=0.5:a=0.3:seed=1 " + arguments);
}

/// Fourteen frames of a test picture. Returns the path.
inline std::string EncodeVideo(const std::string& name, const std::string& size, const std::string& rate,
                               const std::string& arguments) {
  return Ffmpeg(name, "-f lavfi -i testsrc=s=" + size + ":r=" + rate + " -frames:v 14 -pix_fmt yuv420p " + arguments);
}

inline Record ProbeStream(const std::string& path, const std::string& stream = "0") {
  return Ffprobe(path, "-show_streams -select_streams " + stream).at(0);
}

/// ffprobe's frame rate as a duration in 100 ns.
inline int64_t FrameDuration(const Record& stream) {
  const auto rate = Split(stream.Text("r_frame_rate"), '/');
  return SPL::kUnitsPerSecond * std::stoll(rate.at(1)) / std::stoll(rate.at(0));
}

/// The duration in 100 ns of a frame as ffprobe decodes it.
inline int64_t AudioFrameDuration(const std::string& path) {
  const int64_t samples = Ffprobe(path, "-show_frames -read_intervals %+#3").back().Number("nb_samples");
  return samples * SPL::kUnitsPerSecond / ProbeStream(path).Number("sample_rate");
}

/// Where ffprobe's packets of a bare elementary stream start.
inline std::vector<uint64_t> PacketPositions(const std::string& path) {
  std::vector<uint64_t> positions;
  uint64_t position = 0;
  for (const Record& packet : Ffprobe(path, "-show_packets")) {
    positions.push_back(position);
    position += packet.Number("size");
  }
  return positions;
}

inline Bytes First(ByteSpan bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

inline Bytes Repeat(const Bytes& bytes, size_t count) { return Join(std::vector<Bytes>(count, bytes)); }

/// `header` at the start of `size` bytes that hold no sync word.
inline Bytes Padded(Bytes header, size_t size) {
  header.resize(size, 0x55);
  return header;
}

bool Detect(auto& descriptor, const Bytes& bytes, auto... arguments) {
  return descriptor.Detect(bytes.data(), bytes.size(), arguments...);
}

bool Parse(auto& header, const Bytes& bytes, auto&&... arguments) {
  return header.Parse(bytes.data(), bytes.size(), arguments...);
}

/// `bytes` parse, and none of their beginnings does.
void ExpectNeedsAllOf(auto header, const Bytes& bytes, auto&&... arguments) {
  EXPECT_TRUE(Parse(header, bytes, arguments...));
  for (size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(Parse(header, First(bytes, size), arguments...)) << size;
}

/// Hands the event of each notification to a function.
class EventListener final : public SPL::StreamStateListener {
 public:
  EventListener(SPL::StreamStateHelper& stream, std::function<void(SPL::BaseEvent&)> take) : take_(std::move(take)) {
    stream.AddListener(this);
  }
  void OnStateChanged(SPL::StreamStateHelper* stream) override { take_(*stream->GetCurrentItem()); }

 private:
  std::function<void(SPL::BaseEvent&)> take_;
};

/// Pushes `bytes` through a queued processor in chunks, and calls `take(event, state)` for each header.
template <class Parser, class Consumer, class Stream>
void ForEachEvent(ByteSpan bytes, size_t chunk_size, auto&& take) {
  SPL::ParserProcessorInPlace<Parser, Consumer, Stream> processor;
  Stream& stream = processor.GetStream();
  EventListener listener(stream, [&](SPL::BaseEvent& event) { take(event, stream.GetState()); });
  uint64_t position = 0;
  ForEachChunk(bytes, chunk_size, [&](ByteSpan chunk) {
    processor.Process(position, chunk.data(), chunk.size(), false, false);
    position += chunk.size();
  });
}

/// The events of a bare stream stand where ffprobe's packets start, however the bytes arrive.
template <class Parser, class Consumer, class Stream>
void ExpectFramesOfFfprobe(const std::string& path) {
  for (size_t chunk_size : {7, 184, 1 << 20}) {
    std::vector<uint64_t> positions;
    ForEachEvent<Parser, Consumer, Stream>(
        ReadFile(path), chunk_size, [&](SPL::BaseEvent& event, auto) { positions.push_back(event.GetPosition()); });
    EXPECT_EQ(positions, PacketPositions(path)) << "in chunks of " << chunk_size;
  }
}

/// An audio header has the rate and the frame duration that ffprobe reads.
void ExpectAudioOfFfprobe(const auto& header, int64_t channels, const std::string& path) {
  const Record stream = ProbeStream(path);
  EXPECT_EQ(header.sample_rate, stream.Number("sample_rate"));
  EXPECT_EQ(channels, stream.Number("channels"));
  if constexpr (requires { header.frame_duration; }) {
    EXPECT_EQ(header.frame_duration, AudioFrameDuration(path));
  }
}

}  // namespace test

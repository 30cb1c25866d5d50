// Audio streams for tests: encoded by ffmpeg, or packed by hand where it cannot write the syntax.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitstream/common/context.h"
#include "support/tools.h"

namespace test {

/// The path of a short stream of noise.
inline std::string Noise(const std::string& name, int rate, const std::string& layout, const std::string& options) {
  const std::string source = "aevalsrc=random(0)-.5:d=0.3:s=" + std::to_string(rate) + ":c=" + layout;
  return Ffmpeg(name, "-f lavfi -i " + Quote(source) + " " + options);
}

/// A file's first audio stream as ffmpeg reads it.
struct ProbedAudio {
  explicit ProbedAudio(const std::string& path) {
    const Record stream = Ffprobe(path, "-show_streams -select_streams a:0").at(0);
    rate = static_cast<uint32_t>(stream.Number("sample_rate"));
    channels = static_cast<uint32_t>(stream.Number("channels"));
    if (stream.Has("bit_rate")) bit_rate = stream.Number("bit_rate");
    const Bytes file = ReadFile(path);
    for (const Record& packet : Ffprobe(path, "-show_packets -select_streams a:0")) {
      const auto start = file.begin() + packet.Number("pos");
      frames.emplace_back(start, start + packet.Number("size"));
    }
    EXPECT_FALSE(frames.empty());
  }

  uint32_t rate = 0;
  uint32_t channels = 0;
  int64_t bit_rate = 0;
  std::vector<Bytes> frames;
};

/// What `write` emits into as many bytes as `size` counts, the last one filled up with zeros.
Bytes Emit(const auto& size, const auto& write, auto... arguments) {
  bitstream::BitstreamContext counted;
  EXPECT_EQ(size(counted, arguments...), bitstream::kOk);
  Bytes bytes(counted.size + (counted.bit_pos != 0));
  bitstream::BitstreamContext context = bitstream::WriteContext(bytes);
  EXPECT_EQ(write(context, arguments...), bitstream::kOk);
  EXPECT_EQ(context.bit_pos, counted.bit_pos);
  bitstream::WriteBits(context, -context.bit_pos % 8, 0);
  EXPECT_EQ(context.cursor, context.end);
  return bytes;
}

bitstream::Result Read(const auto& read, const Bytes& bytes, auto... arguments) {
  bitstream::BitstreamContext context = bitstream::ReadContext(bytes);
  return read(context, arguments...);
}

/// Expects that every shorter beginning of a header asks for more data.
void ExpectShortWhenCut(const auto& read, const Bytes& header, auto... arguments) {
  for (auto end = header.begin(); end != header.end(); ++end) {
    EXPECT_EQ(Read(read, Bytes(header.begin(), end), arguments...), bitstream::kNotEnoughData) << end - header.begin();
  }
}

/// An ADTS frame of AAC LC at 44.1 kHz. `body` is all that follows the first 7 bytes.
inline Bytes AdtsFrame(const Bytes& body, int blocks = 1, bool crc = false, int channel_configuration = 2) {
  BitPacker p;
  p.Ones(12).Bits(3, 0).Flag(!crc).Bits(2, 1).Bits(4, 4).Flag(false).Bits(3, channel_configuration).Bits(4, 0);
  return p.Bits(13, 7 + body.size()).Ones(11).Bits(2, blocks - 1).Raw(body).bytes();
}

/// An AudioMuxElement up to the end of its configuration: AAC LC in stereo at 44.1 kHz.
inline BitPacker MuxConfig(int subframes = 1) {
  BitPacker p;
  p.Flag(false).Flag(false).Flag(true).Bits(6, subframes - 1).Bits(7, 0).Bits(16, 0x1210);
  return p.Bits(3, 0).Ones(8).Flag(false).Flag(false);
}

inline BitPacker SameMuxConfig() { return BitPacker().Flag(true); }

inline Bytes LoasFrame(const BitPacker& element) {
  return BitPacker().Bits(11, 0x2B7).Sized(13, element.bytes()).bytes();
}

}  // namespace test

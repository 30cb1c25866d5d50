// The DV stream reader. Frames are far larger than an input, so the input is read as it stands and then as edits
// of two frames whose blocks all have their identifiers.
#include <vector>

#include "bitstream/dv/sections.h"
#include "fuzz/bitstream/video_readers.h"

namespace {

using namespace bitstream;

/// DIF sequences of 150 blocks (IEC 61834-2, 11.4.1): each audio block is followed by 15 video blocks.
std::vector<uint8_t> Frames(bool fifty_hertz, size_t count) {
  const unsigned sequences = fifty_hertz ? 12 : 10;
  std::vector<uint8_t> frames;
  const auto block = [&](uint8_t type, unsigned sequence, unsigned number) {
    const size_t start = frames.size();
    frames.resize(start + kDvBlockSize, 0xFF);
    frames[start] = static_cast<uint8_t>(type << 5 | 0x1F);
    frames[start + 1] = static_cast<uint8_t>(sequence << 4 | 0x07);
    frames[start + 2] = static_cast<uint8_t>(number);
    return frames.begin() + static_cast<ptrdiff_t>(start);
  };
  for (size_t frame = 0; frame < count; ++frame) {
    for (unsigned sequence = 0; sequence < sequences; ++sequence) {
      const auto header = block(kDvHeader, sequence, 0);
      header[3] = fifty_hertz ? 0xBF : 0x3F;
      for (unsigned number = 0; number < 2; ++number) block(kDvSubcode, sequence, number);
      for (unsigned number = 0; number < 3; ++number) {
        const auto vaux = block(kDvVaux, sequence, number);
        // The source and source control packs: in block 2 at pack 9 in even sequences, at pack 0 of block 0 else.
        if (number == (sequence % 2 ? 0 : 2)) {
          const ptrdiff_t at = 3 + 5 * (sequence % 2 ? 0 : 9);
          const uint8_t packs[] = {0x60, 0xFF, 0xFF, static_cast<uint8_t>(fifty_hertz ? 0xE0 : 0xC0), 0xFF, 0x61, 0x3F,
                                   0xC8, 0xFC, 0xFF};
          std::copy(std::begin(packs), std::end(packs), vaux + at);
        }
      }
      for (unsigned audio = 0; audio < 9; ++audio) {
        block(kDvAudio, sequence, audio);
        for (unsigned video = 0; video < 15; ++video) block(kDvVideo, sequence, audio * 15 + video);
      }
    }
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  fuzz::ExpectTheSameForAnyChunks(FORMAT_DV, {data, size}, 1 + size % 61);

  static const std::vector<uint8_t> kFrames[] = {Frames(false, 3), Frames(true, 3)};
  std::vector<uint8_t> stream = kFrames[size % 2];
  for (size_t i = 0; i + 3 <= size; i += 3) {
    stream[(size_t{data[i]} << 8 | data[i + 1]) * stream.size() >> 16] = data[i + 2];
  }
  fuzz::ExpectTheSameForAnyChunks(FORMAT_DV, stream, 1 + size * 97 % 4093);
  return 0;
}

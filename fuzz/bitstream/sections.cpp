// Sections back to back, of every class in the registry.
#include "bitstream/registry/section_factory.h"
#include "fuzz/bitstream/exercise.h"
#include "platform/big_endian.h"
#include "platform/crc32.h"

namespace {

using namespace bitstream;

constexpr size_t kCrcSize = 4;
constexpr size_t kMaxPrivateLength = 32;

void ReadAll(std::span<const uint8_t> bytes) {
  BitstreamContext context = ReadContext(bytes);
  for (const uint8_t* last = nullptr; BytesLeft(context) > 0 && context.cursor != last;) {
    last = context.cursor;
    const std::shared_ptr<Section> section = CreateSection(context);
    // Almost any bytes are private sections, and printing them all would take most of the time.
    const bool dull = dynamic_cast<PrivateSection*>(section.get()) &&
                      (last != bytes.data() || section->section_length > kMaxPrivateLength);
    if (section && !dull) fuzz::Exercise(*section);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAll({data, size});

  // A mutation would rarely get past the length and the CRC, so the first section is also tried with both put right.
  if (size < kSectionHeaderSize) return 0;
  std::vector<uint8_t> section(data, data + std::min(size, GetSectionSize({data, size})));
  platform::StoreBe16(&section[1],
                      static_cast<uint16_t>((data[1] & 0xF0) << 8 | (section.size() - kSectionHeaderSize)));
  if (section.size() >= kSectionHeaderSize + kCrcSize) {
    const size_t covered = section.size() - kCrcSize;
    platform::StoreBe32(&section[covered], platform::Crc32Mpeg2({section.data(), covered}));
  }
  ReadAll(section);
  return 0;
}

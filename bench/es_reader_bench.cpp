// Pushes a bare H.264 or HEVC stream through its stream reader in blocks of 64 KiB, and counts the access units.
//
//   es_reader_bench avc|hevc FILE
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bitstream/common/media_format.h"
#include "bitstream/common/reader_ids.h"
#include "bitstream/common/result.h"
#include "bitstream/readers/stream_reader_api.h"

namespace {

using namespace bitstream;

// Reads the file block by block into one reused buffer and hands each block to a reader chosen by
// codec. The reader answers through a callback, which fetches the finished unit and adds it to
// totals that live on the main function's stack. A null chunk follows the last block, and the
// totals are printed after the reader is destroyed.
constexpr size_t kBlockSize = 64 * 1024;
constexpr int64_t kNoTime = INT64_MAX;

struct Counts {
  uint64_t units = 0;
  uint64_t bytes = 0;
};

int32_t OnEvent(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event) {
  const StreamReaderChunk* chunk = nullptr;
  // `GetData` is asked only on a data event, and the chunk is read only after kOk, as the pointer
  // starts out null.
  if (event == SR_EVENT_HAVE_DATA && api->GetData(reader, &chunk) == kOk) {
    auto& counts = *static_cast<Counts*>(user);
    ++counts.units;
    counts.bytes += chunk->size;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const MediaFormat format = argc != 3                           ? 0
                             : std::strcmp(argv[1], "avc") == 0  ? FORMAT_AVC
                             : std::strcmp(argv[1], "hevc") == 0 ? FORMAT_HEVC
                                                                 : 0;
  if (format == 0) {
    std::fputs("usage: es_reader_bench avc|hevc FILE\n", stderr);
    return 2;
  }
  std::FILE* const file = std::fopen(argv[2], "rb");
  if (!file) {
    std::perror(argv[2]);
    return 1;
  }

  Counts counts;
  const StreamReaderApi* const api = GetStreamReaderApi(format);
  StreamReader* const reader = api->Create(OnEvent, &counts, kNoTime);
  if (!reader) return 1;
  std::vector<uint8_t> block(kBlockSize);
  uint64_t size = 0;
  // The last block may be short, so the chunk carries `read`: 150,000 bytes go in as 65,536,
  // 65,536 and 18,928.
  for (size_t read; (read = std::fread(block.data(), 1, block.size(), file)) > 0; size += read) {
    const StreamReaderChunk chunk{block.data(), read, kNoTime};
    api->PutData(reader, &chunk);
  }
  // Must come before `Destroy`, so that units reported in answer to it are still counted.
  api->PutData(reader, nullptr);
  api->Destroy(reader);
  std::fclose(file);

  std::printf("%12" PRIu64 "  bytes in %" PRIu64 " access units, of %" PRIu64 " bytes read\n", counts.bytes,
              counts.units, size);
  return 0;
}

// Prints the PSI and SI tables of a transport stream as JSON.
#include <cstdio>
#include <fstream>

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/readers/ts/ts_reader_api.h"

int main(int argc, char** argv) {
  using namespace bitstream;
  std::ifstream file(argc == 2 ? argv[1] : "", std::ios::binary);
  if (!file) {
    std::fputs("usage: print_tables FILE (a readable transport stream)\n", stderr);
    return 1;
  }

  const StreamReaderApi* api = GetTsStreamReaderApi();
  StreamReader* reader = api->Create(nullptr, nullptr, INT64_MAX);
  if (!reader) return 1;
  for (char block[65536]; file.read(block, sizeof block).gcount() > 0;) {
    const StreamReaderChunk chunk{reinterpret_cast<uint8_t*>(block), static_cast<uint64_t>(file.gcount())};
    api->PutData(reader, &chunk);
  }
  api->PutData(reader, nullptr);

  uint64_t address = 0, count = 0;
  api->GetParamPair(reader, SR_PARAM_TS_PSI, &address, &count);
  ProgramSpecificInformation tables = *FromParam<ProgramSpecificInformation>(address);
  tables.table_mask = ~0u;  // The reader's own mask shows the PMTs only once every program has one.
  std::puts(to_string(&tables, VisitMode::kJsonWrite).c_str());
  api->Destroy(reader);
}

// Prints the programs of a transport stream and the PIDs of their elementary streams, from its PAT and PMTs.
#include <cstdio>
#include <fstream>

#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/readers/ts/ts_reader_api.h"

// Feeds a transport stream file block by block to a reader, then follows each PAT entry to its PMT
// and prints a row for each elementary stream. The tables are asked for only after the last block
// has gone in, and the reader is destroyed after the last row.
int main(int argc, char** argv) {
  using namespace bitstream;
  std::ifstream file(argc == 2 ? argv[1] : "", std::ios::binary);
  if (!file) {
    std::fputs("usage: print_programs FILE (a readable transport stream)\n", stderr);
    return 1;
  }

  const StreamReaderApi* api = GetTsStreamReaderApi();
  StreamReader* reader = api->Create(nullptr, nullptr, INT64_MAX);
  if (!reader) return 1;
  // The last, short read sets the fail state but still counts its bytes, so the tail is passed on:
  // 100000 bytes arrive as 65536, then 34464, then 0, which ends the loop.
  for (char block[65536]; file.read(block, sizeof block).gcount() > 0;) {
    const StreamReaderChunk chunk{reinterpret_cast<uint8_t*>(block), static_cast<uint64_t>(file.gcount())};
    api->PutData(reader, &chunk);
  }
  api->PutData(reader, nullptr);

  uint64_t address = 0, count = 0;
  api->GetParamPair(reader, SR_PARAM_TS_PSI, &address, &count);
  const ProgramSpecificInformation& tables = *FromParam<ProgramSpecificInformation>(address);
  std::puts("program  PMT PID  PID     stream_type");
  for (const ProgramAssociationSection* pat : tables.pat.current.All<ProgramAssociationSection>()) {
    for (const ProgramAssociationSection::Program& program : pat->programs) {
      const auto pmt = tables.pmt.find({program.program_number, 0, 0});
      // Program number 0 announces the network PID, not a PMT. A program without a collected PMT
      // is left out silently.
      if (program.program_number == 0 || pmt == tables.pmt.end()) continue;
      for (const ProgramMapSection* section : pmt->second.current.All<ProgramMapSection>()) {
        for (const ProgramMapSection::Element& stream : section->elements) {
          std::printf("%-8u %-8u 0x%-5x 0x%02x\n", program.program_number, program.program_map_PID,
                      stream.elementary_PID, stream.stream_type);
        }
      }
    }
  }
  api->Destroy(reader);
}

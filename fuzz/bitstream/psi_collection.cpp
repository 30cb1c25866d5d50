// The collection of tables, filled from JSON text or, if the input is none, from sections.
#include "bitstream/mpeg2s/psi/psi_collection.h"

#include "fuzz/bitstream/exercise.h"

namespace {

using namespace bitstream;

ProgramSpecificInformation Build(const uint8_t* data, size_t size) {
  ProgramSpecificInformation psi;
  if (from_string(psi, std::string(data, data + size).c_str()) == kBadJson) {
    BitstreamContext context = ReadContext({data, size});
    psi.Read(context);
  }
  return psi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramSpecificInformation psi = Build(data, size);
  psi.IsValid();
  fuzz::Exercise(psi);
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

/// Now and then replaces the input with the JSON of some of its tables, which turns seeds of sections into text.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  if (seed % 8 == 0) {
    ProgramSpecificInformation psi = Build(data, size);
    psi.table_mask &= seed / 8;
    const std::string json = to_string(&psi, VisitMode::kJsonWrite);
    if (psi.table_mask && json.size() <= max_size) return std::copy(json.begin(), json.end(), data) - data;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

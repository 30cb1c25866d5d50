// JSON into every class in the registry. The input is a tag space, a tag and the text.
#include "bitstream/registry/row.h"
#include "fuzz/bitstream/exercise.h"

namespace {

using namespace bitstream;

constexpr size_t kPrefixSize = 2;

std::shared_ptr<TaggedObject> Build(const uint8_t* data, size_t size) {
  if (size < kPrefixSize) return nullptr;
  const auto object = CreateObject(static_cast<TagSpace>(data[0] % kTagSpaceCount), data[1]);
  if (object) from_string(*object, std::string(data + kPrefixSize, data + size).c_str());
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto object = Build(data, size)) fuzz::Exercise(*object);
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

/// Now and then replaces the text with the object's own rendering, which teaches the fuzzer the class's keys.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 8 != 0) return size;
  const std::string json = to_string(Build(data, size).get(), VisitMode::kJsonWrite);
  if (json.empty() || kPrefixSize + json.size() > max_size) return size;
  std::copy(json.begin(), json.end(), data + kPrefixSize);
  return kPrefixSize + json.size();
}

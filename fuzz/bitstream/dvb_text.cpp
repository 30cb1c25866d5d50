// DVB texts in both directions.
#include "bitstream/common/dvb_text.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  const std::span<const uint8_t> bytes(data, size);
  const uint32_t table = GetCharacterTable(bytes);
  const std::string text = DecodeDvbText(bytes);
  const std::vector<uint8_t> encoded = EncodeDvbTextBytes(text, table);
  // The default table has no selector, so a text that has lost its first character may be taken for another table's.
  if (!encoded.empty() && GetCharacterTable(encoded) == table && DecodeDvbText(encoded) != text) std::abort();

  const std::string_view untrusted(reinterpret_cast<const char*>(data), size);
  for (const uint32_t id : {kDefaultCharacterTable, 0x05U, 0x11U}) EncodeDvbTextBytes(untrusted, id);
  return 0;
}

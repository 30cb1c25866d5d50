// Collects the PAT and the PMTs of the input while its kind is being detected, and renders them for the host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bitstream/readers/stream_reader_api.h"

namespace DMX::PUSH {

class PsiSiReader {
 public:
  PsiSiReader();
  PsiSiReader(const PsiSiReader&) = delete;  // The reader calls back to this address.

  /// Both give `kNullArgument` if there was no memory for a reader.
  bitstream::Result PutData(const uint8_t* data, uint32_t size);
  /// The end of the input.
  bitstream::Result Flush();
  /// A JSON object with the members "PAT" and "PMT" as far as there are any; empty without a reader. Valid until
  /// the next `PutData` or `Flush`.
  const char* GetPsiJson();

 private:
  static int32_t OnReaderEvent(void* user, const bitstream::StreamReaderApi*, bitstream::StreamReader*, uint32_t event);

  const bitstream::StreamReaderApi& api_;
  std::optional<std::string> cached_text_;
  std::unique_ptr<bitstream::StreamReader, void (*)(bitstream::StreamReader*)> reader_;
};

}  // namespace DMX::PUSH

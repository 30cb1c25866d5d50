// Collects the PAT and the PMTs of the input while its kind is being detected, and renders them for the host.
#pragma once

#include <bitset>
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
  /// The answer to `SR_EVENT_TS_PACKET`: the reader skips the payloads of the PIDs whose tables are not rendered.
  int32_t OnPacket();
  void AddPatPids();

  const bitstream::StreamReaderApi& api_;
  std::optional<std::string> cached_text_;
  /// The PIDs whose sections are read: the PAT's, those of the NIT and SDT, whose service names the PMTs carry, and
  /// every PID that a PAT has named. The others carry EIT, the time and the like, which would be read to no end.
  std::bitset<8192> read_pids_;
  std::unique_ptr<bitstream::StreamReader, void (*)(bitstream::StreamReader*)> reader_;
};

}  // namespace DMX::PUSH

// Collects the PAT and the PMTs of the input while its kind is being detected, and renders them for the host.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bitstream/readers/stream_reader_api.h"

namespace bitstream::stream_reader::ts {
struct TsPidState;
}  // namespace bitstream::stream_reader::ts

namespace DMX::PUSH {

/// What the reader holds is bounded by what it is let read: the PAT, the NIT and the SDT, and the PMTs of the first
/// `kReadPrograms` programmes that the current PAT lists. A PAT of thousands of programmes would have it keep a
/// section buffer and a payload for each of their PMT PIDs and hold a thousand PMTs; those of the programmes beyond
/// are left unread, and counted.
class PsiSiReader {
 public:
  static constexpr size_t kReadPrograms = 256;

  PsiSiReader();
  PsiSiReader(const PsiSiReader&) = delete;  // The reader calls back to this address.

  /// Both give `kNullArgument` if there was no memory for a reader.
  bitstream::Result PutData(const uint8_t* data, uint32_t size);
  /// The end of the input.
  bitstream::Result Flush();
  /// A JSON object with the members "PAT" and "PMT" as far as there are any; empty without a reader. Valid until
  /// the next `PutData` or `Flush`.
  const char* GetPsiJson();
  /// The programmes of the current PAT whose PMTs are not read.
  uint64_t GetUnreadProgramCount() const { return unread_programs_; }

 private:
  static int32_t OnReaderEvent(void* user, const bitstream::StreamReaderApi*, bitstream::StreamReader*, uint32_t event);
  /// The answer to `SR_EVENT_TS_PACKET`: the reader skips the payloads of the PIDs whose tables are not rendered.
  int32_t OnPacket();
  /// Whether the packet, on a PID read for PMTs, starts a PMT of a programme that is not read, or goes on with one.
  bool IsOfUnreadProgram(uint32_t pid, const bitstream::stream_reader::ts::TsPidState& state);
  /// The answer to `SR_EVENT_TS_SECTION_START`: whether the section, on a PID read for PMTs, is a PMT of a programme
  /// that is not read. A packet may hold several sections, or end one and begin another, so that the packets which
  /// `IsOfUnreadProgram` skips are not all of them.
  bool IsUnreadPmt();
  /// Chooses the programmes and PIDs read from the current PAT's sections.
  void ReadProgramsOfPat();

  const bitstream::StreamReaderApi& api_;
  std::optional<std::string> cached_text_;
  /// The PIDs whose sections are read: the PAT's, those of the NIT and SDT, whose service names the PMTs carry, and
  /// those that the current PAT names for the PMTs of the programmes read and for the NIT. The others carry EIT, the
  /// time and the like, which would be read to no end.
  std::bitset<8192> read_pids_;
  std::bitset<UINT16_MAX + 1> read_programs_;
  std::bitset<8192> in_unread_pmt_;  // the PID's last section start was a PMT of a programme not read
  uint64_t unread_programs_ = 0;
  std::unique_ptr<bitstream::StreamReader, void (*)(bitstream::StreamReader*)> reader_;
};

}  // namespace DMX::PUSH

// A client of the transport-stream reader, and the multiplex that its tests share.
#pragma once

#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/readers/ts/pid_state.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "bitstream/support/reader_client.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {

class TsClient : public ReaderClient {
 public:
  TsClient() : ReaderClient(bitstream::FORMAT_M2TS) {}

  const bitstream::ProgramSpecificInformation& psi() const {
    return *Object<bitstream::ProgramSpecificInformation>(bitstream::SR_PARAM_TS_PSI);
  }
  const bitstream::ProgramMapSection& pmt(uint16_t program) const {
    return *psi().pmt.at({program}).current.All<bitstream::ProgramMapSection>().at(0);
  }
  bitstream::Result Set(uint32_t id, uint32_t value) { return api->SetParamI32(reader, id, value); }
  void Select(uint16_t pid) {
    Set(bitstream::SR_PARAM_TS_CURRENT_PID, 0xFFFF);
    Set(bitstream::SR_PARAM_TS_CURRENT_PID, pid);
  }

  /// Enough null packets to find the sync, so that each packet after them is processed as it is put.
  void Synchronize() {
    for (int i = 0; i < 5; ++i) Put(Packet({.pid = bitstream::kNullPid}, Bytes(184)));
  }
  /// Puts one unit on a PID, and returns the events beyond those of its packets.
  std::vector<uint32_t> Send(uint16_t pid, ByteSpan section) { return Drain(mux_.AddSection(pid, section)); }
  std::vector<uint32_t> SendPes(uint16_t pid, ByteSpan pes) { return Drain(mux_.AddPes(pid, pes)); }
  std::vector<uint32_t> SendPackets(ByteSpan packets) {
    if (events.empty()) Synchronize();
    const size_t before = events.size();
    Put(packets);
    std::vector<uint32_t> raised(events.begin() + before, events.end());
    std::erase(raised, bitstream::SR_EVENT_TS_PACKET);
    std::erase(raised, bitstream::SR_EVENT_TS_PID_START);
    std::erase(raised, bitstream::SR_EVENT_TS_SECTION);
    std::erase(raised, bitstream::SR_EVENT_TS_SECTION_START);
    return raised;
  }

 private:
  std::vector<uint32_t> Drain(const Multiplex& mux) {
    return SendPackets(ByteSpan(mux.bytes()).subspan(std::exchange(sent_, mux.bytes().size())));
  }

  Multiplex mux_;
  size_t sent_ = 0;
};

using Events = std::vector<uint32_t>;

/// 4 Mbit/s. Program 1 has MPEG-2 video on PID 0x100 and MPEG audio on 0x101; program 2 has AC-3 on 0x102.
inline std::string TwoPrograms(const std::string& options = "") {
  return Ffmpeg("two_programs.ts",
                "-f lavfi -i testsrc=s=320x240:d=1 -f lavfi -i sine=d=1:r=48000 -map 0 -map 1 -map 1 -c:v mpeg2video "
                "-flags +ildct -top 0 -c:a:0 mp2 -c:a:1 ac3 -ac:a:1 2 -metadata:s:a:0 language=fra "
                "-metadata:s:a:1 language=deu -program title=Première:program_num=1:st=0:st=1 "
                "-program title=Radio:program_num=2:st=2 -mpegts_flags nit+system_b -muxrate 4M " +
                    options);
}

}  // namespace test

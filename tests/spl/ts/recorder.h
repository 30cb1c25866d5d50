// A transport stream that keeps all it reports: tables, gaps, and each PID's payload and time stamps.
#pragma once

#include <map>
#include <vector>

#include "spl/frame/processor.h"
#include "spl/support/pusher.h"
#include "spl/ts/parser.h"
#include "spl/ts/pid_stream.h"
#include "spl/ts/transport_stream.h"
#include "support/transport.h"

namespace test {

// Listens to one PID's PES stream, which reports packet headers and payload bytes as separate
// items; the item's type decides which lists grow.
struct PidTrack : SPL::StreamStateListener {
  Bytes payload;
  std::vector<int64_t> pts;
  std::vector<int64_t> dts;             ///< Beside each PTS; the same where the packet has none.
  std::vector<size_t> discontinuities;  ///< Offsets in `payload`.

  void OnStateChanged(SPL::StreamStateHelper* source) override {
    SPL::BaseEvent& item = *source->GetCurrentItem();
    if (const auto* packet = item.As<SPL_PS::PSPesPacket>()) {
      const SPL_PS::PSPesPacket& header = *packet->GetHeader();
      if (header.HasPTS()) pts.push_back(header.GetPTS());
      // A packet without a PTS adds to neither list, so `pts` and `dts` stay equally long and
      // index i means the same packet in both.
      if (header.HasPTS()) dts.push_back(header.HasDTS() ? header.GetDTS() : header.GetPTS());
      return;
    }
    // Noted before the append, so the offset is that of the first byte behind the gap: with 600
    // bytes kept so far, it is 600.
    if (item.IsDiscontinuity()) discontinuities.push_back(payload.size());
    Append(payload, {item.GetData(), item.GetSize()});
  }
};

class RecordingStream : public SPL_TS::TSTransportStream {
 public:
  std::map<uint16_t, PidTrack> tracks;
  std::vector<Bytes> sections;  ///< Of every kind, in order.
  std::vector<SPL_TS::TSTableSDT> sdts;
  std::vector<SPL_TS::TSTableEIT> eits;
  std::vector<SPL_TS::TSTableNIT> nits;
  std::vector<std::pair<uint16_t, uint64_t>> pcrs;  ///< With their program.

  /// Gives the PID a plain stream at once, so that no detection is needed.
  void AddPIDStream(SPL_TS::TSStreamPIDBase* stream) override {
    TSTransportStream::AddPIDStream(stream);
    auto* pes = dynamic_cast<SPL_TS::TSStreamPID*>(stream);
    // The lookup must come before `tracks[...]` below, which creates the entry. Reading
    // `tracks[pid]` from outside creates one too, and a PID looked up before its stream is added
    // would then record nothing.
    if (!pes || tracks.contains(stream->GetPID())) return;
    auto* plain = SPL::AllocateRegistered<SPL_PS::PSPESStream>(stream->GetIdentifier());
    // The listener is a pointer into the map; std::map leaves its elements in place when other
    // PIDs are inserted.
    plain->AddListener(&tracks[stream->GetPID()]);
    pes->GetStream().AddDetectedStream(plain);
  }

 private:
  void Keep(const SPL_TS::TSTable& table) {
    sections.emplace_back(table.GetSection().begin(), table.GetSection().end());
  }
  // The call with one argument picks the overload above, so a table lands in its typed list and
  // its raw bytes in `sections`.
  void Keep(const auto& table, auto& list) {
    Keep(table);
    list.push_back(table);
  }

  void OnPCR(uint16_t program, uint64_t pcr) override { pcrs.emplace_back(program, pcr); }
  // PAT and PMT go to the base class first and are then recorded; the handlers for the other
  // tables and the PCR only record.
  void OnPAT(const SPL_TS::TSTablePAT& pat) override {
    TSTransportStream::OnPAT(pat);
    Keep(pat);
  }
  void OnPMT(const SPL_TS::TSTablePMT& pmt) override {
    TSTransportStream::OnPMT(pmt);
    Keep(pmt);
  }
  void OnNIT(const SPL_TS::TSTableNIT& nit) override { Keep(nit, nits); }
  void OnSDT(const SPL_TS::TSTableSDT& sdt) override { Keep(sdt, sdts); }
  void OnEIT(const SPL_TS::TSTableEIT& eit) override { Keep(eit, eits); }
  void OnTOT(const SPL_TS::TSTable& tot) override { Keep(tot); }
  void OnTDT(const SPL_TS::TSTable& tdt) override { Keep(tdt); }
};

/// A stream behind its parser.
template <class Stream = RecordingStream>
class TransportRig {
 public:
  Stream& Push(ByteSpan bytes, size_t chunk_size = 65536) {
    pusher_.Push(bytes, chunk_size);
    return stream();
  }
  Stream& stream() { return processor_.GetStream(); }
  size_t kept() const { return pusher_.kept(); }

 private:
  SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer, Stream> processor_;
  // Declared behind `processor_`, since members are initialised in order of declaration and this
  // one is built from it.
  Pusher pusher_{processor_};
};

}  // namespace test

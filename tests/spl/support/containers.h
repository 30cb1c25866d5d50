// Runs the program, system and PVA stream parsers and records what reaches their elementary streams.
#pragma once

#include <map>
#include <optional>
#include <type_traits>

#include "spl/ps/program_stream.h"
#include "spl/pva/stream.h"
#include "spl/ss/system_stream.h"
#include "spl/support/pusher.h"

namespace test {

struct Track {
  Bytes payload;
  std::vector<int64_t> pts;           ///< Of the packets that have one.
  std::vector<int64_t> dts;           ///< Beside each PTS; the same where the packet has none.
  std::vector<size_t> packet_starts;  ///< Offsets in `payload`.
};

/// Listens to every child of the container, detector or not.
template <class Container, class ES>
class Recorded : public Container, SPL::StreamStateListener {
 public:
  /// By stream_id * 256 + sub-stream id.
  std::map<int, Track> tracks;

  void AddChild(SPL::BaseRelation* child) override {
    Container::AddChild(child);
    static_cast<ES*>(child)->AddListener(this);
  }

 private:
  void OnStateChanged(SPL::StreamStateHelper* source) override {
    ES& stream = *static_cast<ES*>(source);
    Track& track = tracks[stream.GetId().stream_id << 8 | stream.GetId().sub_stream_id];
    SPL::BaseEvent* const item = stream.GetCurrentItem();
    if (item == &stream.GetPayload()) return Append(track.payload, {item->GetData(), item->GetSize()});

    track.packet_starts.push_back(track.payload.size());
    const auto& header = *static_cast<typename ES::PacketEvent*>(item)->GetHeader();
    if (header.HasPTS()) track.pts.push_back(header.GetPTS());
    if constexpr (std::is_same_v<ES, SPL_PVA::PVAEStream>) {
      if (stream.GetPTS() != SPL::kNoTime) track.pts.push_back(stream.GetPTS());
      track.dts.resize(track.pts.size(), track.pts.empty() ? 0 : track.pts.back());
    } else if (header.HasPTS()) {
      track.dts.push_back(header.HasDTS() ? header.GetDTS() : header.GetPTS());
    }
  }
};

using ProgramProcessor = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                              Recorded<SPL_PS::PSProgramStream, SPL_PS::PSPESStream>>;
using SystemProcessor = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer,
                                             Recorded<SPL_SS::SSSystemStream, SPL_SS::SSESStream>>;
using PvaProcessor = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer,
                                          Recorded<SPL_PVA::PVAStream, SPL_PVA::PVAEStream>>;

/// Enough bytes behind a stream for the parsers to look at its last header.
inline Bytes Tail() { return Bytes(48, 0xEE); }

/// What a fresh processor makes of `bytes`.
template <class Processor>
std::map<int, Track> Demultiplex(ByteSpan bytes, size_t chunk_size) {
  Processor processor;
  Pusher pusher(processor);
  pusher.Push(bytes, chunk_size);
  pusher.Push(Tail());
  return processor.GetStream().tracks;
}

/// `flags` has 0x10 for a time stamp.
inline Bytes PvaPacket(uint8_t stream_id, uint8_t counter, uint8_t flags, ByteSpan body) {
  return BitPacker()
      .Raw(Ascii("AV"))
      .Bits(8, stream_id)
      .Bits(8, counter)
      .Bits(8, 0x55)
      .Bits(8, flags)
      .Sized(16, body)
      .bytes();
}

}  // namespace test

// The streams for the PIDs that go out without PES parsing: as packets, as payloads or as sections.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "demux/dispatch.h"
#include "demux/stream_map.h"
#include "spl/frame/relation.h"
#include "spl/ts/pid_stream_base.h"
#include "spl/ts/section_assembler.h"

namespace DMX::STREAMS {

class RawPIDStream : public SPL::BaseRelation, public SPL_TS::TSStreamPIDBase {
 public:
  RawPIDStream(uint16_t pid, uint32_t program_number, uint8_t stream_type, IDataDispatcherCallback* sink)
      : TSStreamPIDBase(pid, program_number, stream_type, SPL::ESType::kNone), sink_(sink) {}

  bool OnPESStart(uint64_t, const uint8_t*, uint32_t, bool) final { return true; }
  bool OnPESData(uint64_t, const uint8_t*, uint32_t, bool) final { return true; }
  bool IsDetected(bool /*final*/) final { return true; }
  bool LetsDoubtedPacketsWait() const final { return false; }
  /// Null until there is an output.
  const IDataDispatcherCallback* GetSink() const { return sink_; }

 protected:
  using Bytes = std::span<const uint8_t>;

  /// The next unit is marked if data were lost here.
  void NoteGap(bool gap) { discontinuity_ |= gap; }
  void Send(uint64_t position, Bytes bytes, bool sync_point, int64_t pts = SPL::kNoTime);

  IDataDispatcherCallback* sink_;  ///< Null until there is an output.

 private:
  bool discontinuity_ = false;
};

/// The payloads of a PID of splice information, an AIT or DSM-CC, or the whole packets of any PID.
class DTSStreamPIDForwarded final : public RawPIDStream {
 public:
  /// For a PMT's entry. The output is made with the detected streams.
  DTSStreamPIDForwarded(IDataDispatcher& dispatcher, uint16_t pid, uint32_t program_number, OutputType type)
      : RawPIDStream(pid, program_number, 0, nullptr), dispatcher_(&dispatcher), type_(type) {}
  /// For an output that exists.
  DTSStreamPIDForwarded(IDataDispatcherCallback& sink, uint16_t pid, uint32_t program_number, OutputType type)
      : RawPIDStream(pid, program_number, 0, &sink), type_(type) {}

  /// Whether this class carries such an output. `kTransportStream` gets the packets.
  static bool Carries(OutputType type);

  bool OnPacket(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                uint16_t pid) override;
  bool OnPacketPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                       uint16_t pid) override;
  void CreateDetectedStreams() override;
  void Reset() override { assembler_.Reset(); }

 private:
  /// Splice times are rewritten on their way out, which takes whole sections, one to a unit.
  void SendWholeSections(uint64_t position, Bytes payload, bool unit_start);

  IDataDispatcher* dispatcher_ = nullptr;
  const OutputType type_;
  SPL_TS::SectionAssembler assembler_;
  std::vector<uint8_t> section_;   // behind a pointer_field of 0
  uint64_t section_position_ = 0;  // of the payload in which the pending section began
};

/// A PID that a host has mapped as packets, payloads or sections. What begins a payload or a section has the time 0.
class DTSStreamPIDTS final : public RawPIDStream {
 public:
  DTSStreamPIDTS(uint16_t pid, uint32_t program_number, IDataDispatcherCallback& sink, PidContent content)
      : RawPIDStream(pid, program_number, 0, &sink), content_(content) {}

  bool OnPacket(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                uint16_t pid) override;
  bool OnPacketPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                       uint16_t pid) override;
  void CreateDetectedStreams() override {}
  void Reset() override { remaining_ = prefix_size_ = 0; }

 private:
  /// Sections go out piece by piece as they arrive.
  void SendSections(uint64_t position, Bytes payload, bool unit_start);
  void ContinueSection(uint64_t position, Bytes bytes);
  void StartSections(uint64_t position, Bytes bytes);

  const PidContent content_;
  size_t remaining_ = 0;  // of the section that is under way
  /// The first bytes of a section, held back while they are too few to tell its length.
  std::array<uint8_t, SPL_TS::kSectionPrefixSize> prefix_{};
  size_t prefix_size_ = 0;
  uint64_t prefix_position_ = 0;
};

}  // namespace DMX::STREAMS

// Owns the one parser that turns the input into stream objects and units, and carries out the host's mappings.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "demux/config.h"
#include "demux/dispatch.h"
#include "demux/push/input_processor.h"
#include "demux/push/mapped_group.h"
#include "demux/stream_map.h"
#include "demux/streams/transport_counters.h"

namespace DMX {

namespace STREAMS {
class DTSTransportStream;
}

/// The facade holds the parser lock around every call but those under "any thread".
class CommonDataParser {
 public:
  CommonDataParser(IDataDispatcher& dispatcher, uint32_t log_context)
      : dispatcher_(dispatcher), log_context_(log_context) {}
  virtual ~CommonDataParser() = default;

  /// Detection or configuration is complete, and there is a parser.
  bool IsDetected() const { return detection_done_ && processor_; }
  /// True while a pass runs whose units the outputs are shown but not given: the first over the detection buffer,
  /// and the push core's look-ahead.
  bool IsHoldingUnits() const { return holding_units_; }
  /// Detected, and no pass holds the units: the outputs are given what they receive. The one test of each unit,
  /// kept by every change of the three, which all go through `NoteDelivery`.
  bool DeliversUnits() const { return delivers_units_; }
  /// On return `*size` is the number of bytes consumed. `final` marks the end of the input, and may come without bytes.
  virtual void ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final);

  /// Both ask the dispatcher for the pin's sink once the request has proved valid. Other outputs are not disturbed.
  HRESULT MapPID(IDemuxerPinOutput* pin, uint32_t pid, uint32_t program_number, PidContent content,
                 const DispatcherInfo& info, MappingHandle* mapping);
  HRESULT MapStreamId(IDemuxerPinOutput* pin, uint32_t stream_id, StreamIdContent content, uint8_t sub_stream_id,
                      int32_t data_offset, MappingHandle* mapping);
  void UnmapPID(MappingHandle mapping) { Unmap(mapping); }
  void UnmapStreamId(MappingHandle mapping) { Unmap(mapping); }
  /// The mapping has been neither unmapped nor ended for an input that cannot serve it.
  bool IsMapped(MappingHandle mapping) const { return mappings_.contains(mapping); }

  /// Deletes the parser with all stream objects. The stream type mappings stay.
  virtual void Reset();
  void Flush();

  // Any thread, without the parser lock. The counts are `SPL::kNoTime` for anything but a transport stream.
  E_STREAM_TYPE GetStreamType() const { return type_; }
  int64_t GetLostCount() const { return IfTransport(counters_.lost); }
  int64_t GetScrambledCount() const { return IfTransport(counters_.scrambled); }
  /// The PID's lost packets.
  int64_t GetPidCounter(uint16_t pid) const;
  void SetStreamTypeMapping(uint16_t stream_type, uint16_t value);
  /// Of the bytes that the video probes read last: where the access unit of the parameter sets lies that a bare video
  /// stream's output begins with, once detected; while not, that of the sets behind which a probe waits for their
  /// picture. None for neither.
  std::optional<uint32_t> GetVideoAccessPoint() const { return video_access_point_; }
  /// The host has said that the input is a transport stream. A reset does not forget it.
  void SetDeclaredTransport(bool declared) { declared_transport_ = declared; }

 protected:
  // Each makes the parser for what it finds, and returns S_FALSE when it finds nothing.
  HRESULT DetectContainer(const uint8_t* data, uint32_t size);
  HRESULT DetectTransportStream(const uint8_t* data, uint32_t size);
  HRESULT DetectAudioElementary(const uint8_t* data, uint32_t size);
  /// E_ABORT for HEVC without its parameter sets.
  HRESULT DetectVideoElementary(const uint8_t* data, uint32_t size, bool final);

  /// The parser, which must be of that class.
  template <class Processor>
  Processor& As() {
    return static_cast<Processor&>(*processor_);
  }
  /// The transport stream, with the stream type mappings as they are now.
  STREAMS::DTSTransportStream& ConnectTransportStream(bool auto_create);

  InputProcessor* GetProcessor() const { return processor_.get(); }
  bool IsDetectionDone() const { return detection_done_; }
  void SetDetectionDone(bool done) {
    detection_done_ = done;
    NoteDelivery();
  }
  void ResetProcessor() {
    processor_.reset();
    NoteDelivery();
  }
  /// Units of the outputs are held back for as long as it lives.
  class HoldingUnits {
   public:
    explicit HoldingUnits(CommonDataParser& parser) : parser_(parser) { parser_.SetHoldingUnits(true); }
    HoldingUnits(const HoldingUnits&) = delete;
    HoldingUnits& operator=(const HoldingUnits&) = delete;
    ~HoldingUnits() { parser_.SetHoldingUnits(false); }

   private:
    CommonDataParser& parser_;
  };

  IDataDispatcher& dispatcher_;
  const uint32_t log_context_;
  /// The container's streams are not all settled and created yet.
  bool start_up_open_ = false;

 private:
  template <class Processor>
  Processor& Create(E_STREAM_TYPE type) {
    processor_ = std::make_unique<Processor>();
    NoteDelivery();
    type_ = type;
    return As<Processor>();
  }
  void SetHoldingUnits(bool holding) {
    holding_units_ = holding;
    NoteDelivery();
  }
  void NoteDelivery() { delivers_units_ = detection_done_ && processor_ && !holding_units_; }

  // What `DeliversUnits` answers from; each is changed only through the setters above.
  std::unique_ptr<InputProcessor> processor_;
  bool detection_done_ = false;
  bool holding_units_ = false;
  bool delivers_units_ = false;

  template <class Processor>
  HRESULT StartContainer(E_STREAM_TYPE type);
  template <class Processor>
  HRESULT StartBare(E_STREAM_TYPE type, const wchar_t* name, const auto& descriptor, int64_t frame_duration = 0);
  int64_t IfTransport(uint64_t count) const;

  // stream_mapping.cpp
  /// The parser for that kind of input, made if there is none yet; null if the input is of another kind.
  template <class Processor>
  Processor* Require(E_STREAM_TYPE type);
  /// A mapping of a stream of a program or MPEG-1 system stream, which serves either.
  struct PacketisedMapping {
    StreamIdContent content;
    uint8_t stream_id;
    uint8_t sub_stream_id;
    uint32_t data_offset;

    StreamIdentifier IdentifierIn(E_STREAM_TYPE type) const;
    /// Nothing is cut from the payloads of a PES stream.
    uint32_t DataOffset() const;
  };
  struct PacketisedEntry {
    PacketisedMapping request;
    IDataDispatcherCallback* sink;
  };
  HRESULT MapPacketised(IDemuxerPinOutput* pin, const PacketisedMapping& request, MappingHandle* mapping);
  std::function<void()> AttachPacketised(const PacketisedMapping& request, IDataDispatcherCallback& sink);
  /// For a parser that a mapping made before any input: makes it anew if the input is the other of the packetised
  /// kinds, and moves the mappings to it; ends all mappings, and the parser, if the input shows itself of a kind that
  /// cannot serve them. False while the bytes are too few to tell, or once the parser has been ended.
  bool SettleMappedKind(const uint8_t* data, uint32_t size, bool final);
  /// The container, or else the kind of bare stream, that `data` shows; `kUnknown` for none.
  static E_STREAM_TYPE ProbeKind(const uint8_t* data, uint32_t size, bool final);
  /// The kind of bare audio that `DetectAudioElementary` would find; `kUnknown` for none.
  static E_STREAM_TYPE ProbeBareAudio(const uint8_t* data, uint32_t size);
  /// Routes the identifier to a new unit stream into `sink`; returns what ends that.
  template <class Container>
  std::function<void()> AttachPackets(Container& stream_root, const StreamIdentifier& id, uint32_t data_offset,
                                      IDataDispatcherCallback& sink);
  template <class Processor>
  HRESULT MapBareVideo(E_STREAM_TYPE type, IDemuxerPinOutput* pin, MappingHandle* mapping);
  /// `sink` is the one that the dispatcher's `AddStream` gave for the mapping, which goes with it.
  HRESULT Register(MappingHandle* mapping, std::function<void()> undo, IDataDispatcherCallback& sink);
  void Unmap(MappingHandle mapping);

  std::atomic<E_STREAM_TYPE> type_ = E_STREAM_TYPE::kUnknown;
  std::atomic<bool> declared_transport_ = false;
  STREAMS::TransportCounters counters_;
  struct Mapping {
    std::function<void()> undo;  ///< What ends it, but for its sink.
    IDataDispatcherCallback* sink;
  };
  std::map<MappingHandle, Mapping> mappings_;
  std::map<MappingHandle, PacketisedEntry> packetised_;  // those that move with a new parser
  SinkTee bare_tee_;                                     ///< The sink of a bare stream, once the host maps it.
  std::optional<uint32_t> video_access_point_;
  /// A mapping has made the parser before any input, which may be of another kind.
  bool settling_ = false;
  MappingHandle last_mapping_ = 0;
  std::mutex stream_types_mutex_;  // a leaf
  std::map<uint16_t, uint8_t> stream_types_;
};

}  // namespace DMX

// The stream object of a transport stream: it checks each packet and routes it to the tables and its PID's streams.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/compiler.h"
#include "spl/frame/stream.h"
#include "spl/ts/continuity.h"
#include "spl/ts/pid_stream_base.h"
#include "spl/ts/table_supervisor.h"

namespace SPL_TS {

enum class E_TransportStreamState : uint32_t {
  kPacket = 0,          ///< Every packet; the item is its `TSPacketEvent`.
  kPIDStreamAdded = 4,  ///< See `GetLastAddedPIDStream`.
  kPAT = 5,             ///< The item is a `PATEvent`.
  kPMT = 6,             ///< The item is a `PMTEvent`.
  kContinuityGap = 7,
};

using PATEvent = SPL::BaseEventParser<const TSTablePAT>;
using PMTEvent = SPL::BaseEventParser<const TSTablePMT>;

/// Each PMT entry that it supports gets a PID stream, which stays when the PMT changes.
class TSTransportStream : public SPL::BaseStream,
                          public SPL::BaseEventConsumer,
                          public SPL::StreamState<E_TransportStreamState>,
                          public TSTableSupervisor {
 public:
  /// No stream is created beyond so many at a time, whatever the tables ask for: in all, and on one PID for the
  /// programmes of the current PAT. A stream goes when no PMT held lists its PID for its programme any more, so the
  /// bound is of what the tables list now, not of what they ever listed. A stream and its detector take some 8 KiB,
  /// so those that a PAT of thousands of programmes asks for stay within 4 MiB; a real multiplex has no more than a
  /// few hundred. Regional variants of a service share its video, each as a programme of its own; a PID that a
  /// flood lists in every programme still leaves most of the streams to the other PIDs, and costs each of its
  /// packets no more than so many deliveries.
  static constexpr size_t kMaxPIDStreams = 512;
  static constexpr size_t kMaxPIDStreamsOfPID = kMaxPIDStreams / 4;

  explicit TSTransportStream(const TableBudgets& budgets = {}) : TSTableSupervisor(budgets) {
    for (uint16_t pid = 0; pid < kPidCount; ++pid) OnMayReadSectionsChanged(pid);
    last_state_ = &StateOf(last_flags_and_pid_);
  }
  TSTransportStream(const TSTransportStream&) = delete;
  TSTransportStream& operator=(const TSTransportStream&) = delete;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    TSPacketEvent* const packet = event->As<TSPacketHdr>();
    return packet && OnPacket(packet, skip);
  }
  /// For a processor that knows its events to be packets.
  bool OnEvent(TSPacketEvent* packet, SPL::SkipInfo* skip) { return OnPacket(packet, skip); }
  bool OnData(uint64_t, const uint8_t*, uint32_t, SPL::SkipInfo*, bool) override { return true; }
  /// For input that does not follow the previous one. Tables, PID streams and counts stay; auto-creation ends. The
  /// packets held in doubt go.
  void Reset() override;
  /// No more input follows. A packet held in doubt goes on if its counter is one that losses leave
  /// (`ContinuityTracker::JudgeAlone`); otherwise it goes, having been counted as lost.
  void EndInput();
  void RemoveChild(SPL::BaseRelation* child) override;
  void ReleaseBuffers() override;

  /// The processor's input, which the packets that follow lie in and which stays valid until `ReturnInput`.
  void LendInput(std::span<const uint8_t> input) { input_ = input; }
  /// Copies what is still wanted of the input, which may be overwritten once this returns.
  void ReturnInput();

  /// False for a packet marked with a transport error, which is dropped. A packet that breaks the count of a PID of
  /// PES packets may be another PID's, which a bit error in its PID field sent here: it is held until the PID's next
  /// packet, and dropped if that continues the count from before it rather than from it. A loss breaks the count
  /// too, and then the packet goes on behind it, one packet of its PID later. Two such packets in a row wait for a
  /// third.
  virtual bool OnPacket(TSPacketEvent* event, SPL::SkipInfo* skip);

  /// The road of a plain packet (`TSStreamPIDBase::OnPlainPacket`) of a PID whose packets go to one stream and
  /// nowhere else: it is handed to the stream as `OnPacket` would hand it, without its header parsed into an event.
  /// `data` holds a packet whose sync byte has been seen, and the input lent (`LendInput`) ends at `end`; `stride` is
  /// the packet size; the input goes on behind the packet's stride, as it does where the successor's sync byte has
  /// been seen too, so the stream gets the whole stride. False, having done nothing, for any other packet, which then
  /// goes to `OnPacket`.
  bool TakeInStep(uint64_t position, const uint8_t* data, const uint8_t* end, uint32_t stride) {
    return TakeInStepTo<TSStreamPIDBase>(position, data, end, stride);
  }

  /// A listener is told of every packet's state, so while there is one no packet takes the plain road.
  void AddListener(SPL::StreamStateListener* listener) override {
    StreamState::AddListener(listener);
    NotePlainBound();
  }
  void RemoveListener(SPL::StreamStateListener* listener) override {
    StreamState::RemoveListener(listener);
    NotePlainBound();
  }

  /// The tables are in, and each of their supported streams has its PID stream.
  virtual bool IsDetected(bool final);
  /// Also, every PID stream knows its codec or has been waited for long enough, being scrambled, silent or
  /// unrecognisable. At least one must know it, which is all that `final` asks.
  virtual bool IsDetectionComplete(bool final);
  virtual void CreateDetectedStreams();
  /// PIDs that no PMT lists then get a stream when they show a video or audio PES header.
  virtual void EnableAutoCreate() { auto_create_ = true; }
  bool IsAutoCreateEnabled() const { return auto_create_; }

  /// Routes the stream's PID to it. It is not owned: make it a child as well, and it leaves when it is released.
  virtual void AddPIDStream(TSStreamPIDBase* stream);
  /// Classifies the entry, unless a type is `requested`, and adds a stream for it. Null when it is not supported.
  TSStreamPIDBase* CreatePIDStream(const TSTablePMT& pmt, const TSTablePMT::PMTEntry* entry,
                                   SPL::ESType requested = SPL::ESType::kNone);
  /// An override may add codes to `descriptors`, which then take part in the classification.
  virtual bool IsSupportedStreamType(uint8_t stream_type, TSTablePMTDescriptors& descriptors);
  virtual uint8_t MapStreamType(uint8_t stream_type, uint16_t /*pid*/) { return stream_type; }

  /// By PID, and within a PID in the order in which they were added.
  std::vector<TSStreamPIDBase*> GetPIDStreams() const;
  /// The stream that the last `kPIDStreamAdded` announced. Nothing here calls it: a listener of the transport stream's
  /// states may, while it is told of that state.
  TSStreamPIDBase* GetLastAddedPIDStream() const { return last_added_; }
  /// Gaps in the continuity counters, and packets that broke a PID's count as another PID's; each counts as one
  /// packet.
  uint64_t GetLostCount() const { return lost_packets_; }
  uint64_t GetLostCount(uint16_t pid) const;
  uint64_t GetScrambledCount() const { return scrambled_packets_; }
  /// The streams that the tables asked for but the bounds above refused.
  uint64_t GetRefusedStreamCount() const { return refused_streams_; }

  /// The loss and scrambling counts, of each PID too: bytes that are parsed a second time must not count again.
  struct Counts {
    uint64_t lost = 0;
    uint64_t scrambled = 0;
    std::vector<uint64_t> gaps;  ///< By PID.
  };
  /// Into `counts`, whose memory is reused: a caller that keeps them across restarts takes nothing from the heap.
  void GetCounts(Counts& counts) const;
  void SetCounts(const Counts& counts);

 protected:
  /// A packet whose adaptation field has a PCR, before `OnPCR` and before its PID's streams get it.
  virtual void OnPCRPacket(const TSPacketEvent& /*packet*/) {}
  /// `program_number` is 0 when no PMT lists the PID; `pcr` counts 27 MHz.
  virtual void OnPCR(uint16_t /*program_number*/, uint64_t /*pcr*/) {}
  /// The lost or the scrambled count has grown with a packet of `pid`, which its PID's streams have had.
  virtual void OnCountsChanged(uint16_t /*pid*/) {}
  /// Makes the stream and adds it as a child; null declines.
  virtual TSStreamPIDBase* CreatePIDStreamObject(uint16_t pid, uint16_t program_number, uint8_t stream_type,
                                                 SPL::ESType requested, const TSTablePMTDescriptors& descriptors);
  void OnPAT(const TSTablePAT& pat) override;
  void OnPMT(const TSTablePMT& pmt) override;
  void OnRefusedPMT(uint16_t pid) override;
  /// Releases the PID's streams of the programme that were made for a PMT and that `LetGo` lets go, but for one of
  /// the stream_type that the programme's PMT now gives the PID.
  void OnStreamUnlisted(uint16_t pid, uint16_t program_number, bool dropped) final;
  /// The entry of the PID in the PMT held of a programme that the PAT lists, or null.
  const TSTablePMT::PMTEntry* FindListedEntry(uint16_t pid, uint16_t program_number) const;
  /// Whether a stream of the PID is kept for what it has had while another stream_type's, or none, takes its packets.
  bool HasSupersededStream(uint16_t pid) const;
  /// By PID, and within a PID in the order in which they were added.
  std::span<TSStreamPIDBase* const> StreamsOf(uint16_t pid) const;
  /// Grows as streams are added and removed.
  uint64_t GetMembersChanges() const { return members_changes_; }
  /// Releases the streams of the programmes that the current PAT no longer lists, if `LetGo` lets them go, as it
  /// releases those that a PMT no longer lists. A programme that its PMT numbered otherwise goes with the entry that
  /// named its PMT PID.
  void OnProgramsUnlisted(std::span<const uint16_t> programs) final;
  void OnMayReadSectionsChanged(uint16_t pid) final {
    StateOf(pid).SetRouting(PIDState::kMayReadSections, MayReadSections(pid));
  }
  /// Whether the current PAT leaves the programme out, under its number and under any other that its PMT gives.
  bool IsUnlistedProgram(uint32_t program_number) const;
  /// Once offered, each packet of a PID that has no stream and whose sections are not read, null packets aside, goes
  /// to `OnPacketWithoutStream`.
  void OfferPacketsWithoutStream(bool offered) { offers_packets_without_stream_ = offered; }
  /// Its payload is the PID's: a gap since the PID's last payload shows in `payload_gap`, as it would to a stream
  /// made for the PID now. A payload sent twice is not told apart.
  virtual void OnPacketWithoutStream(const TSPacketDelivery& /*delivery*/) {}

  // The hooks by which a derived stream keeps a PID's streams beyond their listing and sorts the PID's packets among
  // them. Who owns what: the relation graph owns every stream, and a release of its node ends it; this class owns
  // the routing of each PID (its list of streams, and the two flags that `SortPackets` and `SortUnitStarts` set in
  // it) and asks before it releases a stream that it made for the tables; the derived class answers, and owns the
  // release of each stream that it keeps, which it calls itself. Each hook runs on the parsing thread, inside
  // `OnPacket` or a table that it completes, and may add or release streams of any PID, the one at hand too.
  //
  //   hook               called                                                  answers
  //   LetGo              the tables drop a stream, or the bounds want its room    true: released now
  //   KeepsForItsFrames  a PMT lists the stream's PID under another stream_type   true: kept by the override
  //   DeliverSorted      a packet of a sorted PID, or a sorted unit start         hands the packet on
  //   SortPackets        by the override, when it begins or ends sorting a PID    -
  //   SortUnitStarts     by the override, likewise for the PID's unit starts      -

  /// Of a stream that no PMT held lists any more (`OnStreamUnlisted`), whose programme the PAT has dropped
  /// (`OnProgramsUnlisted`) or a PMT has renumbered without it, or that the bounds release to make room for another:
  /// true once it has given out what it holds, and may be released, which this does at once. False keeps it: one that
  /// a PMT dropped is superseded then and takes no more packets by the PMT. The override may have it unlisted again
  /// later (`OnStreamUnlisted`), and the bounds ask again after `AskLetGoAgain`.
  virtual bool LetGo(TSStreamPIDBase& /*stream*/) { return true; }
  /// `LetGo` may now let go of a stream that it kept: the bound asks it again.
  void AskLetGoAgain() { no_room_since_.reset(); }
  /// Of a stream whose PID a PMT now lists under another stream_type, asked before `LetGo`: true if it is kept,
  /// superseded, for frames of its own that may still come. The override releases it then, not `LetGo`'s caller.
  virtual bool KeepsForItsFrames(TSStreamPIDBase& /*stream*/) { return false; }
  /// From now on the PID's packets go to `DeliverSorted`, or no longer. Only the override sets it.
  void SortPackets(uint16_t pid, bool sorted) {
    if (pid < kPidCount) StateOf(pid).SetRouting(PIDState::kSortsPackets, sorted);
  }
  /// From now on the PID's unit starts go to `DeliverSorted`, or no longer, whether or not its other packets do.
  void SortUnitStarts(uint16_t pid, bool sorted) {
    if (pid < kPidCount) StateOf(pid).SetRouting(PIDState::kSortsUnitStarts, sorted);
  }
  /// Of a PID whose packets or unit starts are sorted, in place of the delivery to its streams and once its payload
  /// has been taken: hands the packet to those of the PID's streams that take it, if any, with `DeliverToStreams` or
  /// one by one. The delivery and the bytes that it points to are lent for the call: what is kept is copied.
  virtual void DeliverSorted(const TSPacketDelivery& delivery) {
    DeliverToStreams(StateOf(delivery.packet.GetHeader()->GetPID()), delivery);
  }
  /// Hands the packet to the PID's streams that are not superseded, or, if each is, offers it as a packet without
  /// stream.
  void DeliverToStreams(uint16_t pid, const TSPacketDelivery& delivery) { DeliverToStreams(StateOf(pid), delivery); }

  /// `TakeInStep` for a derived transport stream whose PID streams of class `Direct`, whose `OnPlainPacket` is final,
  /// carry its `kPlainKind` (`TSStreamPIDBase::GetPlainKind`): their plain packets reach them in a direct call, which
  /// may be inlined, where the others take the virtual one.
  template <class Direct>
  bool TakeInStepTo(uint64_t position, const uint8_t* data, const uint8_t* end, uint32_t stride);

 private:
  /// While auto-creation waits: the payload of a unit start that may begin a PES header which goes on in the PID's
  /// next packet, or too little of what follows the header to tell the stream by.
  struct CutStart {
    std::array<uint8_t, kPacketSize - kPacketHeaderSize> bytes{};
    size_t size = 0;
  };

  // Kept for every PID from the start, so that the PIDs which bit errors invent take no memory of their own.
  struct PIDState {
    std::vector<TSStreamPIDBase*> streams;
    ContinuityTracker continuity;
    std::unique_ptr<LastPayload> last;                // made once the PID's payload is used
    bool unlisted_seen = false;                       // a packet came while auto-creation waited for a PES header
    SPL::ESType unlisted_start = SPL::ESType::kNone;  // asked for by the last packet's PES header, till one follows
    std::unique_ptr<CutStart> cut_start;              // made once a PES header of the PID is cut off
    bool clock = false;                               // a PCR has been taken from it
    // Why the PID's packets leave the plain road through `Route`, a bit each, so that a plain packet tests them all
    // at once. The bits are the state itself, but for the copy of the tables' answer on the PID's sections.
    enum Routing : uint8_t {
      kSortsPackets = 0x01,     // its packets go to DeliverSorted
      kSortsUnitStarts = 0x02,  // its unit starts do
      kRefused = 0x04,          // of `refused_program`
      kMayReadSections = 0x08,  // a copy of `MayReadSections`, kept by `OnMayReadSectionsChanged`
    };
    uint8_t routing = 0;
    // While `kRefused`, the programme whose stream of the PID the bound refused, or let go, while the PID had carried
    // nothing: should the PID carry a payload, its stream takes the room of one that has carried nothing.
    uint16_t refused_program = 0;
    // Whether the PID has one stream, not superseded, and its last payload, as the plain road asks. Kept by
    // `NoteStreams` wherever one of them changes, so that a plain packet tests one byte and reads no stream for it.
    bool sole_stream = false;
    // `routing` is clear, but for `kSortsUnitStarts`, which a plain packet is not, and `sole_stream` set: kept with
    // them, so that a plain packet tests one byte for both.
    bool plain_road = false;
    // The one stream while `sole_stream` is set, else null: a plain packet reads it without the list.
    TSStreamPIDBase* sole = nullptr;

    bool Routes(Routing bit) const { return (routing & bit) != 0; }
    void SetRouting(Routing bit, bool set) {
      routing = static_cast<uint8_t>(set ? routing | bit : routing & ~bit);
      NotePlainRoad();
    }
    void NotePlainRoad() { plain_road = (routing & ~kSortsUnitStarts) == 0 && sole_stream; }
    void Refuse(uint16_t program) {
      refused_program = program;
      SetRouting(kRefused, true);
    }
  };

  /// A packet held in doubt (`ContinuityTracker::Doubt`) as it came, with its bytes, since the packet that decides
  /// may come in a later input.
  static constexpr uint64_t kLongestDoubt = uint64_t{512} * kPacketSize;

  struct HeldPacket {
    TSPacketHdr header;
    uint64_t position = 0;
    std::array<uint8_t, kPacketSize> bytes{};
  };

  struct Renumbering {
    uint16_t number = 0;  // that the PMT gives
    uint8_t version = 0;  // of the last PMT that gave it
  };
  struct Member {
    TSStreamPIDBase* stream;
    SPL::BaseRelation* node;  // the same object, known also while it is being destroyed
    uint16_t pid;
    int64_t repeats_before = 0;  // the count of repeats_waited_ when this was added
    bool listed = false;         // made for a PMT's entry, not adopted from a host or copied
    // The stream_type, as mapped, of the PMT entry that it was made for, or that took it on once its PES header had
    // made it. The stream's own type may be another: a stream of the sync layer has its content's.
    std::optional<uint8_t> listed_type;
  };

  PIDState& StateOf(uint16_t pid) { return pids_[pid]; }
  LastPayload& LastOf(PIDState& state) {
    if (!state.last) [[unlikely]] {
      return AddLast(state);
    }
    return *state.last;
  }
  LastPayload& AddLast(PIDState& state);
  /// Takes up a change of the PID's streams, of whether one of them is superseded, or of its last payload.
  static void NoteStreams(PIDState& state) {
    state.sole_stream = state.streams.size() == 1 && !state.streams.front()->IsSuperseded() && state.last;
    state.sole = state.sole_stream ? state.streams.front() : nullptr;
    state.NotePlainRoad();
  }
  /// Supersedes, or no longer, a stream of the PID; only this sets it, so that the PID's note stays true.
  void Supersede(uint16_t pid, TSStreamPIDBase& stream, bool superseded) {
    stream.SetSuperseded(superseded);
    NoteStreams(StateOf(pid));
  }
  /// The member of the stream among those added for the PID; the end of the members if it is none.
  std::vector<Member>::iterator FindMember(uint16_t pid, const TSStreamPIDBase* stream);
  /// Whether the packet counts as lost or scrambled; `gap` tells the first.
  bool CountPacket(const TSPacketHdr& header, uint16_t pid, PIDState& state, bool& gap);
  /// Of a packet that has broken its PID's count: holds it in doubt if it `MayHold` it.
  bool HoldInDoubt(const TSPacketEvent& packet, PIDState& state);
  /// If the PID's payload is used and its streams let the packet wait, or it has no stream but carries a clock. A
  /// discontinuity that the adaptation field announces may break the count (ISO/IEC 13818-1, 2.4.3.5).
  bool MayHold(const TSPacketEvent& packet, const PIDState& state);
  /// The PID's next packet has come: the held packets go on, or go, or it is held with them.
  void ReleaseHeld(const TSPacketEvent& packet, PIDState& state);
  /// A PID that carries little may not bring its next packet for seconds. A packet held while more than
  /// `kLongestDoubt` bytes of the multiplex have passed by `position` is judged rather than held on, as at the end of
  /// the input.
  void ReleaseOverdue(uint64_t position);
  /// Brings `overdue_after_` up to date with the packets held, and `plain_before_` with it.
  void NoteHeld();
  /// Brings `plain_before_` up to date with `overdue_after_` and the listeners.
  void NotePlainBound() {
    if (HasListeners()) {
      plain_before_ = 0;
    } else {
      plain_before_ = overdue_after_ == UINT64_MAX ? UINT64_MAX : overdue_after_ + 1;
    }
  }
  /// The verdict on the PID's held packets when no packet of it has followed them: at the end of the input, or once
  /// they are overdue.
  ContinuityTracker::Verdict JudgeUnfollowed(const PIDState& state);
  /// Takes the PID's held packets out, and hands on behind a gap those that the verdict finds its own.
  void TakeHeld(uint16_t pid, PIDState& state, const ContinuityTracker::Verdict& verdict);
  /// The road of a packet of a PID that holds packets in doubt or has not begun a unit yet.
  void OnUnsettledPacket(const TSPacketEvent& packet, uint16_t pid, PIDState& state);
  /// The road of a packet that has broken the count of its PID, which is settled.
  void OnBrokenCount(const TSPacketEvent& packet, uint16_t pid, PIDState& state);
  /// Notes whether the packet begins a unit of its PID, then passes it on. A held packet's clock waits until it is
  /// found the PID's own: a bit error may have brought it from another programme's clock.
  void Admit(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap);
  /// Whether a packet of the PID, if plain, takes the road of `TakeInStep`.
  bool IsPlainRoad(const PIDState& state, uint64_t position) const;
  /// `AutoCreate` behind a plain packet that its PID's stream left while it had it.
  void AutoCreateBehind(uint64_t position, const uint8_t* data, uint32_t available, uint8_t stride, PIDState& state);
  /// Takes the clock from the packet, then routes it.
  void Pass(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap);
  /// Hands the packet to the tables and streams of its PID, or makes it a stream.
  void Route(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap);
  /// The road of a packet of a section PID, of a PID without streams, or of one that `routing` sends elsewhere.
  void RouteOtherwise(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap);
  void DeliverToStreams(PIDState& state, const TSPacketDelivery& delivery);
  void DistributePCR(const TSPacketEvent& packet);
  /// Adds what the payload brings, if it is neither missing nor repeated; reads the section of a section PID.
  void TakePayload(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool is_section_pid,
                   TSPacketDelivery& delivery);
  /// Hands a packet of a section PID to the streams of its PID.
  void DeliverSections(PIDState& state, const TSPacketDelivery& delivery);
  bool IsInInput(std::span<const uint8_t> bytes) const;
  void AutoCreate(const TSPacketEvent& packet, PIDState& state, bool gap);
  void OfferPacketWithoutStream(const TSPacketEvent& packet, PIDState& state, bool gap);
  /// The PID of a stream that the bound refused carries a payload: its stream is made, in the room of one that has
  /// carried nothing, if its programme's PMT still lists it.
  void AdmitRefused(uint16_t pid, PIDState& state);
  /// Releases a stream made for a PMT that has carried nothing, if `LetGo` lets it go; its PID may claim it back.
  bool MakeRoomOfSilent();
  /// The stream that the unit start held for the PID asks for with `payload` behind it, if one is held; forgets it.
  SPL::ESType JoinCutStart(PIDState& state, std::span<const uint8_t> payload);

  /// Whether the entry's PID has a stream for the program, other than one it has superseded; one whose program was
  /// unknown is given to it.
  bool AdoptPIDStream(const TSTablePMT::PMTEntry& entry, uint16_t program_number);
  /// Whether a stream that the programme's PMT made for the entry's PID, and that is not superseded, was listed under
  /// another stream_type than the entry's.
  bool HasStreamListedOtherwise(const TSTablePMT::PMTEntry& entry, uint16_t program_number);
  /// Whether a PMT's streams are made.
  bool IsExpected(const TSTablePMT& pmt);
  /// Of a new version of the PMT of a programme numbered otherwise, which gives it another number: the streams of the
  /// old number that it lists again on their PIDs go on with the new number, the others are released as unlisted.
  void Renumber(uint16_t old_number, const TSTablePMT& pmt);
  bool HasAllStreams(const TSTablePMT& pmt);
  /// `clock`: the PCR span of the first member that has one, for a member without a clock of its own.
  bool IsGivenUp(const Member& member, std::optional<int64_t> clock) const;
  /// The PCR span of the first member that has one.
  std::optional<int64_t> FindClockSpan() const;
  /// Whether any member has seen payload. The members are asked only when one may have forgotten its payload or
  /// left with it since they were last asked: a flood of PMTs then costs each no walk of the members. A stream that
  /// has left gets no packets, so one that begins to have seen payload is a member.
  bool HasMemberWithPayload();
  /// Brings what is known of the members' payload up to date with the changes that they have counted.
  void TakePayloadChanges();
  /// At the bound, releases a stream of a programme that the current PAT no longer lists, if `LetGo` lets it go.
  /// Once none is found, none is sought again until one may be: a stream of such a programme is made or renumbered, a
  /// programme leaves the PAT, or `LetGo` may answer otherwise. A flood of streams beyond the bound then costs each
  /// no walk of the streams.
  bool MakeRoom();
  /// Made for a PMT of a programme that the current PAT does not list, under the PMT's number or another; such a
  /// stream is not waited for.
  bool IsOfUnlistedProgram(const Member& member) const;
  TSStreamPIDBase* Refuse() {
    ++refused_streams_;
    return nullptr;
  }
  void CountRepeatWaited();

  // Whose last payload points into `input_`, the first pids_in_input_count_. A PID enters at most once for each
  // input (`LastPayload::Remember`), so that there is room for all, and a push of one packet costs no call to grow a
  // container.
  std::array<uint16_t, kPidCount> pids_in_input_{};
  size_t pids_in_input_count_ = 0;
  std::vector<PIDState> pids_{kPidCount};
  // Bytes 1 and 2 of the header of the last packet offered to `TakeInStep` that had neither transport_error_indicator
  // nor payload_unit_start_indicator, and the state of its PID, which stays where it is as `pids_` never grows.
  uint16_t last_flags_and_pid_ = kNullPid;
  PIDState* last_state_ = nullptr;
  std::vector<Member> members_;                      // by PID
  std::span<const uint8_t> input_;                   // lent while it is processed
  std::vector<HeldPacket> held_;                     // at most two for each PID, and only while its next one is awaited
  std::map<uint16_t, Renumbering> renumbered_;       // a listed programme to the other number that its PMT gives
  std::bitset<UINT16_MAX + 1> renumbered_programs_;  // the numbers of renumbered_, each given once
  int64_t repeats_waited_ = 0;                       // of the most frequent PMT, while any stream had payload
  // Of every member's payload, and as far as member_with_payload_ has taken them in.
  std::shared_ptr<PayloadChanges> payload_changes_ = std::make_shared<PayloadChanges>();
  PayloadChanges payload_changes_known_;
  bool member_with_payload_ = false;       // the answer of HasMemberWithPayload, while known
  bool member_with_payload_known_ = true;  // false once a member may have forgotten its payload, or left with it
  uint64_t members_changes_ = 0;           // grows as members come and go
  TSStreamPIDBase* last_added_ = nullptr;
  uint64_t lost_packets_ = 0;
  uint64_t scrambled_packets_ = 0;
  uint64_t refused_streams_ = 0;
  // Past this position the oldest of `held_` is overdue; the largest position while none is held. Kept by `NoteHeld`,
  // so that a packet compares one number rather than asking whether anything is held.
  uint64_t overdue_after_ = UINT64_MAX;
  // A plain packet takes its road only at a position below this one: one past `overdue_after_`, or 0 while the stream
  // has a listener, who is told of each packet's state. Kept by `NotePlainBound`, so that a packet compares one
  // number for both.
  uint64_t plain_before_ = UINT64_MAX;
  // The unlisting count when MakeRoom last found no stream to release, until something else may give it one.
  std::optional<uint64_t> no_room_since_;
  bool auto_create_ = false;
  bool offers_packets_without_stream_ = false;
};

// The road of a packet, where the packet loop can inline it.
VELUNDA_INLINE bool TSTransportStream::OnPacket(TSPacketEvent* event, SPL::SkipInfo* skip) {
  const TSPacketHdr& header = *event->GetHeader();
  skip->skip = header.GetPacketSize();
  Announce(E_TransportStreamState::kPacket, event);
  if (event->GetPosition() > overdue_after_) [[unlikely]] {
    ReleaseOverdue(event->GetPosition());
  }
  if (header.HasTransportError()) return false;

  const uint16_t pid = header.GetPID();
  PIDState& state = StateOf(pid);
  // A PID's units have begun for all but its first few packets, and hardly any is held in doubt. The other roads are
  // out of line, so that the packet loop stays small enough for what it calls to be inlined into it.
  if (!state.continuity.IsSettled()) [[unlikely]] {
    OnUnsettledPacket(*event, pid, state);
    return true;
  }
  bool gap = false;
  const bool counted = CountPacket(header, pid, state, gap);
  if (gap) [[unlikely]] {
    OnBrokenCount(*event, pid, state);
  } else {
    Pass(*event, pid, state, false);
  }
  if (counted) [[unlikely]] {
    OnCountsChanged(pid);
  }
  return true;
}

// What `OnPacket` reads of a packet and of its PID's state, and why a plain packet of a PID on the plain road needs
// none of it but its counter and payload:
// - The packet state is announced to no listener, so only its value is set.
// - No held packet is overdue by the packet's position, none of its PID is held, and a unit has begun on it
//   (`IsSettled`): nothing is released or judged, and its unit start is not asked for.
// - Neither a transport error, nor scrambling, nor the null PID, whose packets are not counted; the counter one past
//   the last is no gap, and no repeat whose payload could be the last one sent again (ISO/IEC 13818-1, 2.4.3.3): the
//   payload is not compared, and is remembered for the next. No count changes.
// - No adaptation field, so no PCR.
// - Its PID's routing is clear, but that its unit starts may be sorted, and it has one stream, not superseded: no
//   sections, sorting, refusal or offer. Of a PID whose unit starts are sorted, such as a PID of audio that is watched
//   for a change of codec, only its unit starts leave the road that its other packets take.
// - No gap is unreported since the last payload: the payload's gap is none.
// The stream may leave while it has the packet; then the PID is auto-created as behind any packet.
template <class Direct>
VELUNDA_INLINE bool TSTransportStream::TakeInStepTo(uint64_t position, const uint8_t* data, const uint8_t* end,
                                                    uint32_t stride) {
  constexpr uint8_t kErrorAndUnitStart = 0xC0;  // transport_error_indicator, payload_unit_start_indicator
  constexpr uint16_t kPidBits = 0x1FFF;         // of bytes 1 and 2
  // Most packets have the flags and PID of the one before them, whose state is known then: the state's fields are
  // read without waiting for the PID, so the packet's bytes and its state come in together.
  const auto flags_and_pid = static_cast<uint16_t>(data[1] << 8 | data[2]);
  if (flags_and_pid != last_flags_and_pid_) [[unlikely]] {
    if ((data[1] & kErrorAndUnitStart) != 0) return false;
    last_flags_and_pid_ = flags_and_pid;
    last_state_ = &StateOf(flags_and_pid & kPidBits);
  }
  const auto pid = static_cast<uint16_t>(flags_and_pid & kPidBits);
  PIDState& state = *last_state_;
  if (!IsPlainRoad(state, position) || !state.continuity.TakesPlain(data[3])) return false;
  // Read before the payload is remembered, whose stores the compiler cannot tell from the state's.
  TSStreamPIDBase* const stream = state.sole;
  SetState(E_TransportStreamState::kPacket);
  // The payload lies in the input lent.
  if (state.last->Remember({data + kPacketHeaderSize, kPacketSize - kPacketHeaderSize}, true)) [[unlikely]] {
    pids_in_input_[pids_in_input_count_++] = pid;
  }
  if constexpr (std::is_same_v<Direct, TSStreamPIDBase>) {
    stream->OnPlainPacket(position, data, stride, pid);
  } else if (stream->GetPlainKind() == Direct::kPlainKind) [[likely]] {
    static_cast<Direct*>(stream)->Direct::OnPlainPacket(position, data, stride, pid);
  } else {
    stream->OnPlainPacket(position, data, stride, pid);
  }
  if (auto_create_ && state.streams.empty()) [[unlikely]] {
    AutoCreateBehind(position, data, static_cast<uint32_t>(end - data), static_cast<uint8_t>(stride), state);
  }
  return true;
}

inline bool TSTransportStream::IsPlainRoad(const PIDState& state, uint64_t position) const {
  // A PID whose payload is used has its last payload. The null PID has none (`TakePayload` makes it for the others
  // only), so its packets are told by that test too.
  return state.plain_road && position < plain_before_;
}

VELUNDA_INLINE void TSTransportStream::Admit(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap) {
  if (!state.continuity.HasBegun()) {
    state.continuity.Begins(packet.GetHeader()->IsUnitStart() && packet.GetHeader()->HasPayload());
  }
  Pass(packet, pid, state, gap);
}

VELUNDA_INLINE void TSTransportStream::Pass(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap) {
  if (packet.GetHeader()->GetAdaptationField().Has(TSAdaptationField::kPCR)) DistributePCR(packet);
  Route(packet, pid, state, gap);
}

VELUNDA_INLINE void TSTransportStream::Route(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap) {
  // Nearly every packet is of a PID that has streams and is neither sorted, refused nor read for sections: it is
  // handed on without the tests of those.
  if (state.routing == 0 && !state.streams.empty()) [[likely]] {
    TSPacketDelivery delivery{.packet = packet, .gap = gap};
    TakePayload(packet, pid, state, false, delivery);
    DeliverToStreams(state, delivery);
  } else {
    RouteOtherwise(packet, pid, state, gap);
  }
  // A stream may have left while it had the packet.
  if (auto_create_ && state.streams.empty()) [[unlikely]] {
    AutoCreate(packet, state, gap);
  }
}

VELUNDA_INLINE void TSTransportStream::DeliverToStreams(PIDState& state, const TSPacketDelivery& delivery) {
  // Nearly every PID has one stream, which takes the packet without the bounds of the loop below.
  if (state.streams.size() == 1 && !state.streams.front()->IsSuperseded()) [[likely]] {
    state.streams.front()->OnDelivery(delivery);
    return;
  }
  // By index, since a stream may add or remove others while it is called. Those added wait for the next packet.
  const std::vector<TSStreamPIDBase*>& streams = state.streams;
  const size_t count = streams.size();
  bool taken = false;
  for (size_t i = 0; i < count && streams.begin() + i < streams.end(); ++i) {
    if (!streams[i]->IsSuperseded()) [[likely]] {
      streams[i]->OnDelivery(delivery);
      taken = true;
    }
  }
  // Each of its streams is kept for what it has had: the PID carries what a PMT may list next.
  if (!taken && offers_packets_without_stream_) [[unlikely]] {
    OnPacketWithoutStream(delivery);
  }
}

VELUNDA_INLINE bool TSTransportStream::CountPacket(const TSPacketHdr& header, uint16_t pid, PIDState& state,
                                                   bool& gap) {
  if (pid == kNullPid) return false;
  const bool scrambled = header.IsScrambled();
  if (scrambled) [[unlikely]] {
    ++scrambled_packets_;
  }
  gap = state.continuity.FindGap(header.GetContinuityCounter());
  if (!gap) return scrambled;
  ++lost_packets_;
  SPL::BaseEvent lost;
  Announce(E_TransportStreamState::kContinuityGap, &lost);
  return true;
}

VELUNDA_INLINE void TSTransportStream::TakePayload(const TSPacketEvent& packet, uint16_t pid, PIDState& state,
                                                   bool is_section_pid, TSPacketDelivery& delivery) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (!header.HasPayload()) return;
  const bool is_null = pid == kNullPid;
  const std::span<const uint8_t> payload = GetPayload(packet);
  if (!is_null) {
    LastPayload& last = LastOf(state);
    // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
    if (state.continuity.HasLast() && last.Equals(payload)) return;
    state.continuity.KeepsLast();
    if (last.Remember(payload, IsInInput(payload))) [[unlikely]] {
      pids_in_input_[pids_in_input_count_++] = pid;
    }
  }
  delivery.has_payload = true;
  delivery.payload_gap = state.continuity.TakeGap();
  if (is_section_pid) {
    ProcessSection(packet, delivery.unit);
    delivery.has_unit = true;
  } else if (!is_null) {
    delivery.unit = payload;
    delivery.has_unit = true;
  }
}

inline bool TSTransportStream::IsInInput(std::span<const uint8_t> bytes) const {
  const std::less_equal<> not_after;
  return not_after(input_.data(), bytes.data()) &&
         not_after(bytes.data() + bytes.size(), input_.data() + input_.size());
}

}  // namespace SPL_TS

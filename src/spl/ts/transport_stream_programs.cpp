// How a transport stream's PID streams are created from its tables, and when their detection is complete.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

#include "logging/parser_log.h"
#include "spl/detect/audio_frames.h"
#include "spl/ts/pid_stream.h"
#include "spl/ts/pid_stream_sl.h"
#include "spl/ts/stream_classification.h"
#include "spl/ts/transport_stream.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

using SPL::ESType;

/// Once a PMT has come so often, one that has not come at all is no longer waited for.
constexpr int64_t kPMTRepeatsToWait = 11;
/// How long a scrambled stream is given to show a clear packet: one second of PCR.
constexpr int64_t kScrambledPatience = 27'000'000;
/// In 27 MHz ticks: for a PID without packets, and for one whose next sequence header may be a long GOP away.
constexpr int64_t kSilentPatience = 27'000'000;
constexpr int64_t kUnrecognisedPatience = 10 * kSilentPatience;
/// Ends every wait, whatever the clock says: ten seconds of a PMT that is sent every 25 ms.
constexpr int64_t kMostPMTRepeatsToWait = 400;
constexpr size_t kMinAutoCreatePayload = 21;

/// Whether EBU data units (ETSI EN 300 472, 4.3) behind a data_identifier hold teletext: a unit of teletext,
/// teletext subtitles or stuffing, behind units of the ids that the standard leaves to users (0x80 to 0xFE), which
/// may come first, as a unit of a line that comes before the teletext lines, and which are passed over by their
/// data_unit_length. A reserved id is none of EBU data.
bool HoldsEbuTeletext(std::span<const uint8_t> units) {
  constexpr uint8_t kEbuUnits[] = {0x02, 0x03, 0xFF};  // teletext, teletext subtitles, stuffing
  constexpr uint8_t kFirstUserDefined = 0x80, kLastUserDefined = 0xFE;
  constexpr size_t kUnitHeaderSize = 2;  // data_unit_id, data_unit_length
  while (units.size() >= kUnitHeaderSize) {
    if (std::ranges::count(kEbuUnits, units[0]) != 0) return true;
    if (units[0] < kFirstUserDefined || units[0] > kLastUserDefined) return false;
    const size_t unit_size = kUnitHeaderSize + units[1];
    if (unit_size >= units.size()) return false;
    units = units.subspan(unit_size);
  }
  return false;
}

/// Teletext and subtitles, which come under private_stream_1 too, begin with a data_identifier instead, which is no
/// frame's sync word: EBU data (ETSI EN 300 472, 4.3) whose units hold teletext, or DVB subtitles (EN 300 743, 7.1)
/// with subtitle_stream_id 0 and a segment's sync_byte or the end marker. `kNone` for others.
ESType DataOfIdentifier(std::span<const uint8_t> payload) {
  constexpr uint8_t kFirstEbuData = 0x10, kLastEbuData = 0x1F;
  constexpr uint8_t kSubtitleData = 0x20, kSubtitleStream = 0x00, kSegmentSync = 0x0F, kEndOfData = 0xFF;
  if (payload.size() < 3) return ESType::kNone;
  if (payload[0] >= kFirstEbuData && payload[0] <= kLastEbuData) {
    return HoldsEbuTeletext(payload.subspan(1)) ? ESType::kTeletext : ESType::kNone;
  }
  const bool subtitles = payload[0] == kSubtitleData && payload[1] == kSubtitleStream &&
                         (payload[2] == kSegmentSync || payload[2] == kEndOfData);
  return subtitles ? ESType::kDvbSubtitle : ESType::kNone;
}

/// The stream that a payload beginning with a video or audio PES header asks for, or one of private_stream_1 with an
/// audio frame, teletext or subtitles behind it; else `kNone`.
ESType ESTypeOfPesStart(std::span<const uint8_t> payload) {
  if (payload.size() < kMinAutoCreatePayload) return ESType::kNone;
  SPL_PS::PSPesPacket pes;
  if (!pes.Parse(payload.data(), static_cast<uint32_t>(payload.size()), /*strict=*/true)) return ESType::kNone;
  if (IsVideoStreamId(pes.stream_id)) return ESType::kAnyVideo;
  if (IsAudioStreamId(pes.stream_id)) return ESType::kAnyAudio;
  // Multiplexers begin each audio PES packet with a frame: one that begins otherwise leaves it to the next.
  if (IsPrivateStream1Id(pes.stream_id) && pes.GetHeaderSize() < payload.size()) {
    const std::span<const uint8_t> data = payload.subspan(pes.GetHeaderSize());
    const ESType codec = SPL::AudioCodecAt(data);
    return codec != ESType::kNone ? codec : DataOfIdentifier(data);
  }
  return ESType::kNone;
}

/// Whether the bytes may begin a PES header, as far as they go.
bool MayBeginPesHeader(std::span<const uint8_t> bytes) {
  constexpr uint8_t kPrefix[] = {0, 0, 1};
  const size_t compared = std::min(bytes.size(), std::size(kPrefix));
  return std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(compared), kPrefix);
}

}  // namespace

void TSTransportStream::OnPAT(const TSTablePAT& pat) {
  TSTableSupervisor::OnPAT(pat);
  PATEvent event(&pat, 0, nullptr, 0, false);
  Announce(E_TransportStreamState::kPAT, &event);
}

void TSTransportStream::OnPMT(const TSTablePMT& pmt) {
  const int64_t repeats = GetMostPMTRepeats();
  TSTableSupervisor::OnPMT(pmt);
  if (GetMostPMTRepeats() > repeats) CountRepeatWaited();
  if (IsExpected(pmt)) {
    for (const TSTablePMT::PMTEntry& entry : pmt.entries) {
      // A PID that an earlier version left out, listed again: its stream of the type listed, set aside meanwhile for
      // one of another type, takes its packets again, and one kept for its data under another type makes way, as on
      // a change of stream_type.
      if (HasSupersededStream(entry.elementary_PID) || HasStreamListedOtherwise(entry, pmt.program_number)) {
        OnStreamUnlisted(entry.elementary_PID, pmt.program_number, false);
      }
      if (!AdoptPIDStream(entry, pmt.program_number)) CreatePIDStream(pmt, &entry);
    }
  }
  PMTEvent event(&pmt, 0, nullptr, 0, false);
  Announce(E_TransportStreamState::kPMT, &event);
}

void TSTransportStream::OnRefusedPMT(uint16_t pid) {
  const int64_t repeats = GetMostPMTRepeats();
  TSTableSupervisor::OnRefusedPMT(pid);
  if (GetMostPMTRepeats() > repeats) CountRepeatWaited();
}

void TSTransportStream::OnStreamUnlisted(uint16_t pid, uint16_t program_number, bool dropped) {
  // Where the programme's PMT goes on listing the PID under another stream_type, a stream of that type is the one
  // listed, as one made for it while an earlier stream was kept.
  const TSTablePMT::PMTEntry* const listed = dropped ? nullptr : FindListedEntry(pid, program_number);
  constexpr int kNotListed = -1;
  const int listed_type = listed ? MapStreamType(listed->stream_type, pid) : kNotListed;
  // A release takes its stream out of the PID's list, which is therefore read afresh each time.
  for (size_t i = StreamsOf(pid).size(); i-- > 0;) {
    if (i >= StreamsOf(pid).size()) continue;
    TSStreamPIDBase* const stream = StreamsOf(pid)[i];
    // A host's stream stays until the host removes it.
    const auto member = FindMember(pid, stream);
    if (member == members_.end() || !member->listed || !member->node) continue;
    if (stream->GetProgramNumber() != program_number || (dropped && stream->HasSeenPayload())) continue;
    if (listed_type == member->listed_type.value_or(stream->GetStreamType())) {
      Supersede(pid, *stream, false);
      continue;
    }
    if (listed_type != kNotListed && KeepsForItsFrames(*stream)) {
      Supersede(pid, *stream, true);
      continue;
    }
    if (!LetGo(*stream)) {
      // Kept for what it has had: the PID's packets go to the stream of its type from now on, or, where no PMT held
      // lists the PID, to the stream of the type that the programme's next PMT gives it. What comes meanwhile may be
      // another codec's, sent ahead of the PMT that lists it.
      Supersede(pid, *stream, true);
      continue;
    }
    member->node->Release();
  }
}

const TSTablePMT::PMTEntry* TSTransportStream::FindListedEntry(uint16_t pid, uint16_t program_number) const {
  if (IsUnlistedProgram(program_number)) return nullptr;
  const auto pmt = GetPMTs().find(program_number);
  return pmt == GetPMTs().end() ? nullptr : pmt->second.FindEntry(pid);
}

bool TSTransportStream::HasSupersededStream(uint16_t pid) const {
  return std::ranges::any_of(StreamsOf(pid), &TSStreamPIDBase::IsSuperseded);
}

bool TSTransportStream::MakeRoom() {
  if (no_room_since_ == GetUnlistingCount()) return false;
  // A programme may leave the PAT with its PMT still held: its streams make way for those that the PAT lists.
  for (const Member& member : members_) {
    if (!member.node || !IsOfUnlistedProgram(member) || !LetGo(*member.stream)) continue;
    member.node->Release();  // which takes it out of the members
    return true;
  }
  no_room_since_ = GetUnlistingCount();
  return false;
}

void TSTransportStream::AdmitRefused(uint16_t pid, PIDState& state) {
  state.SetRouting(PIDState::kRefused, false);
  const uint16_t program = state.refused_program;
  const TSTablePMT::PMTEntry* const entry = FindListedEntry(pid, program);
  if (!entry) return;
  if (members_.size() >= kMaxPIDStreams && !MakeRoom() && !MakeRoomOfSilent()) return;
  CreatePIDStream(GetPMTs().at(program), entry);
}

bool TSTransportStream::MakeRoomOfSilent() {
  for (const Member& member : members_) {
    TSStreamPIDBase& stream = *member.stream;
    if (!member.node || !member.listed || stream.HasSeenPayload() || stream.IsSuperseded()) continue;
    const uint32_t program = stream.GetProgramNumber();
    const uint16_t pid = member.pid;
    if (program > UINT16_MAX || pid >= kPidCount || !LetGo(stream)) continue;
    member.node->Release();  // which takes it out of the members
    StateOf(pid).Refuse(static_cast<uint16_t>(program));
    return true;
  }
  return false;
}

void TSTransportStream::OnProgramsUnlisted(std::span<const uint16_t> programs) {
  // What a PMT numbered otherwise holds while the PAT lists the programme of the entry that named its PID.
  for (const uint16_t program : programs) {
    const auto renumbered = renumbered_.find(program);
    if (renumbered == renumbered_.end()) continue;
    renumbered_programs_.reset(renumbered->second.number);
    renumbered_.erase(renumbered);
    AskLetGoAgain();
  }
  // A release takes its stream out of the members, which are therefore walked by index from the end.
  for (size_t i = members_.size(); i-- > 0;) {
    if (i >= members_.size()) continue;
    const Member& member = members_[i];
    // A stream found by its PES header alone is of no programme.
    if (!member.node || member.stream->GetProgramNumber() == 0 || !IsOfUnlistedProgram(member)) continue;
    SPL::BaseRelation* const node = member.node;
    if (LetGo(*member.stream)) node->Release();
  }
}

bool TSTransportStream::IsOfUnlistedProgram(const Member& member) const {
  return member.listed && IsUnlistedProgram(member.stream->GetProgramNumber());
}

bool TSTransportStream::IsUnlistedProgram(uint32_t program) const {
  if (!GetPAT().IsValid()) return false;
  if (program <= UINT16_MAX && IsListedProgram(static_cast<uint16_t>(program))) return false;
  return program > UINT16_MAX || !renumbered_programs_[program];
}

bool TSTransportStream::AdoptPIDStream(const TSTablePMT::PMTEntry& entry, uint16_t program_number) {
  const uint16_t pid = entry.elementary_PID;
  bool found = false;
  for (TSStreamPIDBase* stream : StreamsOf(pid)) {
    if (stream->IsSuperseded()) continue;
    if (!stream->IsProgramKnown()) {
      stream->SetProgramNumber(program_number);
      if (const auto member = FindMember(pid, stream); member != members_.end()) {
        member->listed_type = MapStreamType(entry.stream_type, pid);
      }
      AskLetGoAgain();
    }
    found = found || stream->GetProgramNumber() == program_number;
  }
  return found;
}

bool TSTransportStream::HasStreamListedOtherwise(const TSTablePMT::PMTEntry& entry, uint16_t program_number) {
  const uint16_t pid = entry.elementary_PID;
  const std::span<TSStreamPIDBase* const> streams = StreamsOf(pid);
  if (streams.empty()) return false;
  const uint8_t type = MapStreamType(entry.stream_type, pid);
  return std::ranges::any_of(streams, [&](const TSStreamPIDBase* stream) {
    if (stream->IsSuperseded() || stream->GetProgramNumber() != program_number) return false;
    const auto member = FindMember(pid, stream);
    return member != members_.end() && member->listed && member->listed_type && *member->listed_type != type;
  });
}

bool TSTransportStream::IsExpected(const TSTablePMT& pmt) {
  // One whose number the PMT of another PID keeps.
  if (!IsHeld(pmt)) return false;
  if (!GetPAT().IsValid()) return true;
  // Else a flood of PMTs would make streams for each programme number that it names.
  const bool listed = IsListedProgram(pmt.program_number);
  if (listed && renumbered_.empty()) return true;
  // Some multiplexers number a programme in its PMT otherwise than in the PAT. One other number counts for the
  // programme that the PAT names the PID for, wherever its PMT moves, and for no other programme besides.
  const auto program = FindFirstProgramOnPID(pmt.PID);
  const auto renumbered = program ? renumbered_.find(*program) : renumbered_.end();
  // A new version of its PMT may number it once more, or as the PAT does: the programme goes on under that number.
  // PMTs of other numbers in the same version are a flood, of which the first counts.
  if (renumbered != renumbered_.end() && renumbered->second.number != pmt.program_number &&
      renumbered->second.version != pmt.version_number && (!listed || pmt.program_number == *program)) {
    // A number that another programme's PMT gives stays that programme's: this one goes on as it was.
    if (!listed && renumbered_programs_[pmt.program_number]) return false;
    Renumber(renumbered->second.number, pmt);
    // Its clock, too, comes from the PMT that numbers it now.
    ForgetPMT(renumbered->second.number);
    renumbered_programs_.reset(renumbered->second.number);
    AskLetGoAgain();
    if (listed) {
      renumbered_.erase(renumbered);
      return true;
    }
    renumbered->second = {pmt.program_number, pmt.version_number};
    renumbered_programs_.set(pmt.program_number);
    return true;
  }
  if (listed) return true;
  if (!program || GetPMTs().contains(*program)) return false;
  if (renumbered != renumbered_.end()) {
    if (renumbered->second.number != pmt.program_number) return false;
    renumbered->second.version = pmt.version_number;
    return true;
  }
  // A PAT that keeps naming other programmes for its PMT PIDs holds no more of them than there are PIDs.
  if (renumbered_programs_[pmt.program_number] || renumbered_.size() >= kPidCount) return false;
  renumbered_.emplace(*program, Renumbering{pmt.program_number, pmt.version_number});
  renumbered_programs_.set(pmt.program_number);
  return true;
}

void TSTransportStream::Renumber(uint16_t old_number, const TSTablePMT& pmt) {
  const auto old = GetPMTs().find(old_number);
  const auto lists_again = [&](const TSStreamPIDBase& stream) {
    const auto same_pid = [&](const TSTablePMT::PMTEntry& entry) { return entry.elementary_PID == stream.GetPID(); };
    const auto now = std::ranges::find_if(pmt.entries, same_pid);
    if (now == pmt.entries.end()) return false;
    // Another stream_type on the PID is another stream, as within one programme's versions.
    if (old == GetPMTs().end()) return true;
    const auto before = std::ranges::find_if(old->second.entries, same_pid);
    return before == old->second.entries.end() || before->stream_type == now->stream_type;
  };
  // A release takes its stream out of the members, which are therefore walked by index from the end.
  for (size_t i = members_.size(); i-- > 0;) {
    if (i >= members_.size()) continue;
    const Member& member = members_[i];
    if (!member.listed || member.stream->GetProgramNumber() != old_number) continue;
    if (lists_again(*member.stream)) {
      member.stream->SetProgramNumber(pmt.program_number);
      AskLetGoAgain();
    } else if (SPL::BaseRelation* const node = member.node; node && LetGo(*member.stream)) {
      node->Release();
    }
  }
}

void TSTransportStream::AutoCreate(const TSPacketEvent& packet, PIDState& state, bool gap) {
  // A bit error in a PID sends a packet to a PID of its own, which no later packet continues. So a PES header counts
  // once the next packet of its PID has followed it, also one in the PID's first packet: a short recording may hold
  // no other.
  const bool follows = state.unlisted_seen && !gap;
  state.unlisted_seen = true;
  const ESType before = std::exchange(state.unlisted_start, ESType::kNone);
  const TSPacketHdr& header = *packet.GetHeader();
  const bool usable = header.GetPidClass() == PidClass::kOther && header.HasPayload();
  const std::span<const uint8_t> payload = usable ? GetPayload(packet) : std::span<const uint8_t>();
  // Some multiplexers begin each PES packet behind a long adaptation field: its header goes on in the next packet,
  // which joins it if it starts no unit of its own.
  const bool continues = follows && usable && !header.IsUnitStart();
  const ESType joined = JoinCutStart(state, continues ? payload : std::span<const uint8_t>());
  const ESType type = usable ? ESTypeOfPesStart(payload) : ESType::kNone;
  const ESType found = !follows                  ? ESType::kNone
                       : before != ESType::kNone ? before
                       : joined != ESType::kNone ? joined
                                                 : type;
  if (found != ESType::kNone) {
    const TSTablePMT::PMTEntry entry{StreamType::kMpeg2Video, header.GetPID(), {}};
    CreatePIDStream({}, &entry, found);
    return;
  }
  state.unlisted_start = type;
  if (type == ESType::kNone && usable && header.IsUnitStart() && MayBeginPesHeader(payload)) {
    if (!state.cut_start) state.cut_start = std::make_unique<CutStart>();
    std::ranges::copy(payload, state.cut_start->bytes.begin());
    state.cut_start->size = payload.size();
  }
}

ESType TSTransportStream::JoinCutStart(PIDState& state, std::span<const uint8_t> payload) {
  if (!state.cut_start) return ESType::kNone;
  CutStart& cut = *state.cut_start;
  const size_t held = std::exchange(cut.size, 0);
  if (held == 0 || payload.empty()) return ESType::kNone;
  std::array<uint8_t, 2 * (kPacketSize - kPacketHeaderSize)> bytes;
  std::ranges::copy(std::span(cut.bytes).first(held), bytes.begin());
  std::ranges::copy(payload, bytes.begin() + static_cast<ptrdiff_t>(held));
  return ESTypeOfPesStart(std::span(bytes).first(held + payload.size()));
}

TSStreamPIDBase* TSTransportStream::CreatePIDStream(const TSTablePMT& pmt, const TSTablePMT::PMTEntry* entry,
                                                    ESType requested) {
  if (!entry) return nullptr;
  const uint16_t pid = entry->elementary_PID;
  if (members_.size() >= kMaxPIDStreams && !MakeRoom()) {
    // Streams made first, for PIDs that may never carry anything, keep no room from it once it carries data.
    if (pid < kPidCount && pmt.IsValid()) StateOf(pid).Refuse(pmt.program_number);
    return Refuse();
  }
  // Those of programmes that the PAT no longer lists make no room, but do not count either.
  const auto streams = StreamsOf(pid);
  const auto listed = std::ranges::count_if(streams, [this](const TSStreamPIDBase* stream) {
    return !GetPAT().IsValid() || IsListedProgram(static_cast<uint16_t>(stream->GetProgramNumber()));
  });
  if (static_cast<size_t>(listed) >= kMaxPIDStreamsOfPID) return Refuse();
  TSTablePMTDescriptors descriptors = StreamDescriptorsOf(pmt.program_info, entry->ES_info);
  const uint8_t stream_type = MapStreamType(entry->stream_type, pid);
  if (!IsSupportedStreamType(stream_type, descriptors)) return nullptr;
  if (requested == ESType::kNone) requested = RequestedTypeOf(stream_type, descriptors);
  PARSER_TRACE(L"TSTransportStream::CreatePIDStream PID %d, type %d, eTypeRequested %d", pid, stream_type,
               static_cast<int>(requested));

  TSStreamPIDBase* const stream = CreatePIDStreamObject(pid, pmt.program_number, stream_type, requested, descriptors);
  if (!stream) return nullptr;
  stream->SetDescriptors(descriptors);
  stream->CreateDefaultStream();
  AddPIDStream(stream);
  if (const auto member = FindMember(pid, stream); member != members_.end()) {
    member->listed = true;
    member->listed_type = stream_type;
    if (IsOfUnlistedProgram(*member)) AskLetGoAgain();
  }
  return stream;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStreamObject(uint16_t pid, uint16_t program_number, uint8_t stream_type,
                                                          ESType requested, const TSTablePMTDescriptors&) {
  TSStreamPID* stream = nullptr;
  if (StreamType::IsSyncLayer(stream_type)) {
    const auto* content = FindESDescriptorOfPID(pid);
    if (!content) return nullptr;
    stream = SPL::AllocateRegistered<TSStreamPIDSL>(pid, program_number, StreamTypeOfContent(*content), *content);
  } else {
    stream = SPL::AllocateRegistered<TSStreamPID>(pid, program_number, stream_type, requested);
  }
  AddChild(stream);
  stream->SetIdentity(stream->GetIdentifier(), stream_type, requested);
  return stream;
}

bool TSTransportStream::IsSupportedStreamType(uint8_t stream_type, TSTablePMTDescriptors& descriptors) {
  return IsKnownStream(stream_type, descriptors);
}

void TSTransportStream::AddPIDStream(TSStreamPIDBase* stream) {
  if (!stream) return;
  const uint16_t pid = stream->GetPID();
  SPL::BaseRelation* node = stream->AsRelation();
  if (!node) node = dynamic_cast<SPL::BaseRelation*>(stream);
  members_.insert(std::ranges::upper_bound(members_, pid, {}, &Member::pid), {stream, node, pid, repeats_waited_});
  ++members_changes_;
  stream->SetPayloadChanges(payload_changes_);
  member_with_payload_ = member_with_payload_ || stream->HasSeenPayload();
  if (pid < kPidCount) {
    StateOf(pid).streams.push_back(stream);
    NoteStreams(StateOf(pid));
  }
  last_added_ = stream;
  Announce(E_TransportStreamState::kPIDStreamAdded);
}

void TSTransportStream::RemoveChild(SPL::BaseRelation* child) {
  std::erase_if(members_, [&](const Member& member) {
    if (member.node != child) return false;
    ++members_changes_;
    // The stream may be being destroyed: whether it had payload is not asked now.
    TakePayloadChanges();
    if (member_with_payload_) member_with_payload_known_ = false;
    if (member.pid < kPidCount) {
      std::erase(StateOf(member.pid).streams, member.stream);
      NoteStreams(StateOf(member.pid));
    }
    if (last_added_ == member.stream) last_added_ = nullptr;
    return true;
  });
  BaseStream::RemoveChild(child);
}

std::vector<TSTransportStream::Member>::iterator TSTransportStream::FindMember(uint16_t pid,
                                                                               const TSStreamPIDBase* stream) {
  for (auto member = std::ranges::lower_bound(members_, pid, {}, &Member::pid);
       member != members_.end() && member->pid == pid; ++member) {
    if (member->stream == stream) return member;
  }
  return members_.end();
}

std::span<TSStreamPIDBase* const> TSTransportStream::StreamsOf(uint16_t pid) const {
  if (pid >= kPidCount) return {};
  return pids_[pid].streams;
}

std::vector<TSStreamPIDBase*> TSTransportStream::GetPIDStreams() const {
  std::vector<TSStreamPIDBase*> streams(members_.size());
  std::ranges::transform(members_, streams.begin(), &Member::stream);
  return streams;
}

void TSTransportStream::ReleaseBuffers() {
  for (const Member& member : members_) member.stream->ReleaseBuffers();
}

void TSTransportStream::CreateDetectedStreams() {
  for (TSStreamPIDBase* stream : GetPIDStreams()) stream->CreateDetectedStreams();
}

bool TSTransportStream::IsDetected(bool final) {
  if (members_.empty()) return false;
  if (final) return true;
  const int64_t repeats = GetMostPMTRepeats();
  // Of every section of the current PAT.
  for (const std::vector<TSTablePAT::Program>& section : GetPATSections()) {
    for (const TSTablePAT::Program& program : section) {
      if (program.program_number == 0) continue;
      const auto pmt = GetPMTs().find(program.program_number);
      if (pmt == GetPMTs().end()) {
        // Once its wait is over, the PIDs are known by their PES headers instead.
        if (repeats >= kPMTRepeatsToWait || auto_create_) continue;
        PARSER_TRACE(L"TSTransportStream::IsDetected not all PMT present");
        return false;
      }
      if (repeats < kMostPMTRepeatsToWait && !HasAllStreams(pmt->second)) {
        PARSER_TRACE(L"TSTransportStream::IsDetected not all STREAMS present");
        return false;
      }
    }
  }
  return true;
}

bool TSTransportStream::HasAllStreams(const TSTablePMT& pmt) {
  return std::ranges::all_of(pmt.entries, [&](const TSTablePMT::PMTEntry& entry) {
    if (GetSectionPIDs().contains(entry.elementary_PID) || !StreamsOf(entry.elementary_PID).empty()) return true;
    // The bound refused it while it carried nothing: it gets its stream once it carries something.
    if (entry.elementary_PID < kPidCount && StateOf(entry.elementary_PID).Routes(PIDState::kRefused)) {
      return true;
    }
    TSTablePMTDescriptors descriptors = StreamDescriptorsOf(pmt.program_info, entry.ES_info);
    return !IsSupportedStreamType(MapStreamType(entry.stream_type, entry.elementary_PID), descriptors);
  });
}

bool TSTransportStream::IsDetectionComplete(bool final) {
  if (!IsDetected(final)) return false;
  bool any_detected = false;
  bool any_awaited = false;
  // Found once for all the members without a clock of their own, unless the members change meanwhile.
  std::optional<int64_t> clock;
  std::optional<uint64_t> clock_found;                  // the members_changes_ when it was
  for (const Member& member : std::vector(members_)) {  // a copy, as detection calls out
    if (member.stream->IsDetected(final)) {
      any_detected = true;
      continue;
    }
    if (!member.stream->GetPCRSpan() && clock_found != members_changes_) {
      clock = FindClockSpan();
      clock_found = members_changes_;
    }
    if (!IsGivenUp(member, clock) && !IsOfUnlistedProgram(member) && !member.stream->IsSuperseded()) {
      any_awaited = true;
    }
  }
  return any_detected && (final || !any_awaited);
}

std::optional<int64_t> TSTransportStream::FindClockSpan() const {
  for (const Member& member : members_) {
    if (const auto span = member.stream->GetPCRSpan()) return span;
  }
  return std::nullopt;
}

bool TSTransportStream::IsGivenUp(const Member& member, std::optional<int64_t> clock) const {
  const TSStreamPIDBase& stream = *member.stream;
  auto span = stream.GetPCRSpan();
  if (!span) span = clock;
  if (stream.HasSeenPayload() && stream.IsScrambled() && span.value_or(0) >= kScrambledPatience) return true;
  // Its probe may still settle it while others are awaited, and later on, but it holds no one up.
  if (IsUnconfirmable(stream.GetStreamType(), stream.GetDescriptors())) return true;

  const int64_t repeats_waited = repeats_waited_ - member.repeats_before;
  if (repeats_waited < kPMTRepeatsToWait) return false;
  if (repeats_waited >= kMostPMTRepeatsToWait) return true;
  // Tables may repeat many times a second, so where there is a clock it has a say too.
  return stream.HasSeenPayload() ? span.value_or(0) >= kUnrecognisedPatience : !span || *span >= kSilentPatience;
}

void TSTransportStream::CountRepeatWaited() {
  // A recording may open with a burst of tables, which says nothing about its streams.
  if (HasMemberWithPayload()) ++repeats_waited_;
}

void TSTransportStream::TakePayloadChanges() {
  const PayloadChanges changes = *payload_changes_;
  if (changes.forgotten != payload_changes_known_.forgotten) {
    member_with_payload_known_ = false;
  } else if (changes.seen != payload_changes_known_.seen) {
    member_with_payload_ = true;
  }
  payload_changes_known_ = changes;
}

bool TSTransportStream::HasMemberWithPayload() {
  TakePayloadChanges();
  if (!member_with_payload_known_) {
    member_with_payload_ = std::ranges::any_of(members_, &TSStreamPIDBase::HasSeenPayload, &Member::stream);
    member_with_payload_known_ = true;
  }
  return member_with_payload_;
}

}  // namespace SPL_TS

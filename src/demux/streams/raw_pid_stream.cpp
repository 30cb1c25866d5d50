/*
 * Hands a PID's data to a sink as packets, payloads or sections. In both stream classes the output
 * type or content mode decides whether OnPacket or OnPacketPayload does the sending, and the other
 * handler sends nothing, so no data go out twice. Everything leaves through Send, which attaches
 * the gap flag that NoteGap collected, so a gap has to be noted before the data that follow it are
 * sent. Sections that span payloads are either rebuilt whole by the assembler or passed on in
 * pieces, with the bytes still due counted between calls.
 */
#include "demux/streams/raw_pid_stream.h"

#include <algorithm>
#include <string>
#include <utility>

#include "demux/streams/output_name.h"
#include "spl/ts/packet.h"

namespace DMX::STREAMS {
namespace {

using SPL::SimpleStreamKind;
using SPL_TS::kSectionStuffingByte;

struct ForwardedKind {
  OutputType type;
  SimpleStreamKind kind;
  const wchar_t* word;
};

constexpr ForwardedKind kForwardedKinds[] = {
    {OutputType::kSpliceInfo, SimpleStreamKind::kSpliceInfo, L"~SpliceInfo"},
    {OutputType::kAit, SimpleStreamKind::kAit, L"~AIT"},
    {OutputType::kDsmcc, SimpleStreamKind::kDsmcc, L"~DSM-CC"},
    {OutputType::kTransportStream, SimpleStreamKind::kTransportStream, L"~Unreferenced"},
};

// Returns the end of the table for a type without a row, so compare before dereferencing.
const ForwardedKind* FindKind(OutputType type) {
  return std::ranges::find(kForwardedKinds, type, &ForwardedKind::type);
}

/// Whether the payload holds one whole section at its start, and no other.
bool HoldsOneSection(std::span<const uint8_t> payload) {
  // A pointer_field other than 0 means that the tail of an earlier section comes first.
  if (payload.empty() || payload[0] != 0) return false;
  const auto bytes = payload.subspan(1);
  // An unknown length becomes SIZE_MAX, which fails both tests below.
  const size_t size = SPL_TS::SectionSize(bytes).value_or(SIZE_MAX);
  return size == bytes.size() || (size < bytes.size() && bytes[size] == kSectionStuffingByte);
}

}  // namespace

void RawPIDStream::Send(uint64_t position, Bytes bytes, bool sync_point, int64_t pts) {
  // Returning ahead of the exchange keeps a noted gap pending for the next unit that does go out.
  if (!sink_ || bytes.empty()) return;
  const UnitInfo info{.position = static_cast<int64_t>(position),
                      .pts = pts,
                      .discontinuity = std::exchange(discontinuity_, false),
                      .sync_point = sync_point};
  sink_->OnData(GetIdentifier(), {info, bytes.data(), static_cast<uint32_t>(bytes.size())});
}

bool DTSStreamPIDForwarded::Carries(OutputType type) { return FindKind(type) != std::end(kForwardedKinds); }

void DTSStreamPIDForwarded::CreateDetectedStreams() {
  // An existing sink makes a repeated call harmless, and Carries makes the dereference below
  // valid.
  if (sink_ || !Carries(type_)) return;
  const ForwardedKind& kind = *FindKind(type_);
  SPL::StreamDescriptorSimple descriptor(kind.kind);
  if (type_ == OutputType::kAit) {
    const std::vector<uint8_t>& loop = GetDescriptors().raw_loop;
    descriptor.SetData(loop.data(), static_cast<uint32_t>(loop.size()));
  }
  const std::wstring name = type_ == OutputType::kTransportStream
                                ? std::wstring(kind.word) + L" (PID " + std::to_wstring(GetPID()) + L" @)"
                                : MakeOutputName(kind.word, GetIdentifier());
  sink_ = dispatcher_->CreateOutputStream(name.c_str(), GetIdentifier(), &descriptor, {.stream_type = type_});
}

bool DTSStreamPIDForwarded::OnPacket(uint64_t position, const uint8_t* data, uint32_t, bool discontinuity,
                                     bool unit_start, uint16_t) {
  if (type_ != OutputType::kTransportStream) return false;
  NoteGap(discontinuity);
  Send(position, {data, SPL_TS::kPacketSize}, unit_start);
  return false;
}

bool DTSStreamPIDForwarded::OnPacketPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                                            bool unit_start, uint16_t pid) {
  RawPIDStream::OnPacketPayload(position, data, size, discontinuity, unit_start, pid);
  if (type_ == OutputType::kTransportStream) return false;
  NoteGap(discontinuity);
  if (type_ == OutputType::kSpliceInfo) {
    // Bytes after a gap must not be joined to a section begun before it.
    if (discontinuity) assembler_.Reset();
    SendWholeSections(position, {data, size}, unit_start);
  } else {
    Send(position, {data, size}, unit_start);
  }
  return false;
}

void DTSStreamPIDForwarded::SendWholeSections(uint64_t position, Bytes payload, bool unit_start) {
  // The common case goes out uncopied, with its own pointer_field and any stuffing.
  if (unit_start && HoldsOneSection(payload)) {
    assembler_.Reset();
    return Send(position, payload, true);
  }
  assembler_.Push(payload, unit_start, [&](Bytes section) {
    // The section may lie outside the payload, and std::less orders even unrelated pointers.
    const bool began_here = std::less_equal()(payload.data(), section.data()) &&
                            std::less()(section.data(), payload.data() + payload.size());
    section_.assign(1, 0);
    section_.insert(section_.end(), section.begin(), section.end());
    // With the payload at 1000, a section 5 bytes into it gets 1005; one begun earlier gets the
    // stored position.
    Send(began_here ? position + (section.data() - payload.data()) : section_position_, section_, true);
  });
  // Set after Push, because the sections it completes may still need the former position.
  if (unit_start) section_position_ = position;
}

bool DTSStreamPIDTS::OnPacket(uint64_t position, const uint8_t* data, uint32_t, bool discontinuity, bool unit_start,
                              uint16_t) {
  if (content_ != PidContent::kPackets) return true;
  NoteGap(discontinuity);
  Send(position, {data, SPL_TS::kPacketSize}, unit_start);
  return true;
}

bool DTSStreamPIDTS::OnPacketPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                                     bool unit_start, uint16_t) {
  if (content_ == PidContent::kPackets) return true;
  NoteGap(discontinuity);
  // With both counters cleared, continuation bytes are dropped until a unit start.
  if (discontinuity) Reset();
  if (content_ == PidContent::kSections) {
    SendSections(position, {data, size}, unit_start);
  } else {
    Send(position, {data, size}, unit_start, unit_start ? 0 : SPL::kNoTime);
  }
  return true;
}

void DTSStreamPIDTS::SendSections(uint64_t position, Bytes payload, bool unit_start) {
  if (!unit_start) return ContinueSection(position, payload);
  const auto parts = SPL_TS::SplitAtPointerField(payload);
  // With position 100 and a 10-byte tail, the tail lies at 101 and the new sections at 111.
  if (parts) ContinueSection(position + 1, parts->tail);
  // A section that its tail did not complete is abandoned here.
  Reset();
  NoteGap(!parts);
  if (parts) StartSections(position + 1 + parts->tail.size(), parts->sections);
}

void DTSStreamPIDTS::ContinueSection(uint64_t position, Bytes bytes) {
  if (prefix_size_ != 0) {
    const size_t taken = std::min(prefix_.size() - prefix_size_, bytes.size());
    std::copy_n(bytes.begin(), taken, prefix_.begin() + prefix_size_);
    prefix_size_ += taken;
    if (prefix_size_ < prefix_.size()) return;
    // Cleared first, so that the bytes that follow count as section data and not as more prefix.
    prefix_size_ = 0;
    StartSections(prefix_position_, prefix_);
    position += taken;
    bytes = bytes.subspan(taken);
  }
  // Bytes past the section's end are dropped; with nothing under way, Send gets an empty span and
  // returns.
  const size_t size = std::min(remaining_, bytes.size());
  remaining_ -= size;
  Send(position, bytes.first(size), false);
}

void DTSStreamPIDTS::StartSections(uint64_t position, Bytes bytes) {
  while (!bytes.empty() && bytes[0] != kSectionStuffingByte) {
    const auto total = SPL_TS::SectionSize(bytes);
    if (!total) {
      // Relies on a length being unknown only while the bytes fit in prefix_.
      std::ranges::copy(bytes, prefix_.begin());
      prefix_size_ = bytes.size();
      prefix_position_ = position;
      return;
    }
    const size_t size = std::min(*total, bytes.size());
    // For a 500-byte section with 183 bytes here, 317 remain; a further 184 leave 133.
    remaining_ = *total - size;
    Send(position, bytes.first(size), true, 0);
    position += size;
    bytes = bytes.subspan(size);
  }
}

}  // namespace DMX::STREAMS

/*
 * Acts as the host of a demultiplexer core and keeps in memory what it delivers. Input goes in
 * through Push and Finish, which share the unconsumed tail and the stream position, so Finish
 * belongs after the last Push, and Rewind before an input is read from its start again. The core
 * calls back to have pins made, and each pin appends its units to one byte string. Pins are
 * matched to later streams by the text that FormatOf makes of a descriptor.
 */
#include "demux/support/recording_host.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "platform/text.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/ves/stream_descriptor.h"

namespace test {

std::string FormatOf(const SPL::BaseStreamDescriptor* descriptor) {
  if (!descriptor) return "none";
  // Tested before the casts below, so that no header fields of an invalid descriptor are read.
  if (!descriptor->IsValid()) return std::string("invalid ") + typeid(*descriptor).name();
  const auto audio = [](const char* codec, auto variant, uint32_t rate, uint32_t channels) {
    return std::string(codec) + " " + std::to_string(static_cast<int>(variant)) + ", " + std::to_string(rate) +
           " Hz, " + std::to_string(channels) + " channels";
  };
  const auto video = [](const char* codec, uint32_t width, uint32_t height) {
    return std::string(codec) + " " + std::to_string(width) + "x" + std::to_string(height);
  };
  if (const auto* ac3 = dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(descriptor)) {
    return audio("AC-3", ac3->variant, ac3->header.sample_rate, ac3->header.channel_count);
  }
  if (const auto* mpeg = dynamic_cast<const SPL_AES::AESStreamDescriptor*>(descriptor)) {
    // Packs both values into one number, the version above the low four bits: version 1 with layer
    // 2 gives 18.
    const int variant = static_cast<int>(mpeg->header.version) << 4 | static_cast<int>(mpeg->header.layer);
    return audio("MPEG audio", variant, mpeg->header.sample_rate, mpeg->header.GetChannelCount());
  }
  if (const auto* aac = dynamic_cast<const SPL_AAC::AACStreamDescriptor*>(descriptor)) {
    return audio("AAC", aac->is_latm, aac->header.sample_rate, aac->header.channel_count);
  }
  if (const auto* dts = dynamic_cast<const SPL_DTS::DTSStreamDescriptor*>(descriptor)) {
    return audio("DTS", dts->is_hd, dts->header.sample_rate, dts->header.channel_count) + ", " +
           std::to_string(dts->header.bits_per_sample) + " bits";
  }
  if (const auto* h264 = dynamic_cast<const SPL_H264::H264StreamDescriptor*>(descriptor)) {
    return video("H.264", h264->sps.GetCodedWidth(), h264->sps.GetCodedHeight());
  }
  if (const auto* hevc = dynamic_cast<const SPL_HEVC::HEVCDescriptor*>(descriptor)) {
    const SPL_HEVC::HEVCHdrSPS& sps = hevc->sps;
    return video("HEVC", static_cast<uint32_t>(sps.m_pic_width_in_luma_samples),
                 static_cast<uint32_t>(sps.m_pic_height_in_luma_samples));
  }
  if (const auto* mpeg = dynamic_cast<const SPL_VES::VESStreamDetector*>(descriptor)) {
    return video("MPEG video", mpeg->sequence_header.horizontal_size, mpeg->sequence_header.vertical_size);
  }
  return typeid(*descriptor).name();
}

void RecordingPin::JoinProgram(uint32_t program_number) {
  name = platform::ToUtf8(DMX::OutputNameInProgram(platform::ToWide(name), program_number));
  id.program_number = program_number;
}

// A refusal leaves the pin as it was. On acceptance only the name and id change; the descriptor,
// format and recorded units stay.
bool RecordingPin::TakeStream(const wchar_t* stream_name, const std::optional<DMX::LanguageCode>& language,
                              const StreamIdentifier& stream_id) {
  if (!taken_over) return false;
  name = platform::ToUtf8(DMX::OutputNameWith(stream_name, language));
  id = stream_id;
  ++takeovers;
  return true;
}

HRESULT RecordingPin::OnData(const uint8_t* data, uint32_t size, const DMX::UnitInfo& unit) {
  // The offset is taken before the bytes are appended: with 100 bytes held, a unit of 40 gets
  // offset 100. An offset stays right when the vector grows and moves its storage, as a pointer
  // would not.
  units.push_back({unit, bytes.size(), size});
  bytes.insert(bytes.end(), data, data + size);
  return S_OK;
}

std::vector<int64_t> RecordingPin::Times(int64_t DMX::UnitInfo::*time) const {
  std::vector<int64_t> times;
  for (const Unit& unit : units) {
    // The test is on the PTS whichever time is asked for, so lists of different times from one pin
    // have the same length and match by index.
    if (unit.pts != SPL::kNoTime) times.push_back(unit.*time);
  }
  return times;
}

void RecordingPin::Clear() {
  bytes.clear();
  units.clear();
}

// The core gets pointers to `settings` and to this host, and its clock reads `now` at each call.
// `core_` is declared last, so it is built after the members it may use and destroyed before them.
RecordingHost::RecordingHost(const QConfigExt& initial)
    : settings(initial), core_(DMX::PUSH::CreateDemuxer(&settings, this, [this] { return now; })) {}

// `block_size` must be above 0, or the offset would never advance. Empty input makes no call to
// the core, even if bytes are left over.
void RecordingHost::Push(ByteSpan bytes, size_t block_size) {
  for (size_t offset = 0; offset < bytes.size(); offset += block_size) {
    // In a block of exactly its size, so that the sanitizer sees a read past its end or after the call.
    const ByteSpan fresh = bytes.subspan(offset, std::min(block_size, bytes.size() - offset));
    Bytes block(unconsumed_.size() + fresh.size());
    // The inner copy puts the leftover bytes first and returns where the fresh ones go. With 3
    // left and 1316 fresh, the core is offered 1319; if it consumes 1300, the position moves on by
    // 1300 and 19 wait for the next block.
    std::ranges::copy(fresh, std::ranges::copy(unconsumed_, block.begin()).out);
    auto size = static_cast<uint32_t>(block.size());
    core_->ProcessData(position_, block.data(), &size);
    // `size` now holds what the core consumed. A larger value than was offered would put the
    // iterator below past the block's end.
    if (size > block.size()) throw std::logic_error("more bytes consumed than offered");
    position_ += size;
    unconsumed_.assign(block.begin() + size, block.end());
    std::ranges::fill(block, 0xFF);  // as a host that reuses its buffer would: nothing may point into it now
  }
}

void RecordingHost::Finish() {
  // Leaves `unconsumed_` empty, so that a later Push does not offer these bytes again.
  const Bytes rest = std::exchange(unconsumed_, {});
  core_->ProcessRemainingData(rest.data(), static_cast<uint32_t>(rest.size()));
  position_ += static_cast<int64_t>(rest.size());
}

void RecordingHost::Rewind() {
  core_->Start();
  core_->Flush();
  unconsumed_.clear();
  position_ = 0;
  // The pins themselves stay, with their names and takeover counts; so do the host's recorded
  // events and texts.
  for (RecordingPin& pin : pins) pin.Clear();
  splice_times.clear();
}

void RecordingHost::PushToEnd(ByteSpan bytes, size_t block_size) {
  Push(bytes, block_size);
  Finish();
}

void RecordingHost::Play(ByteSpan bytes, size_t block_size) {
  PushToEnd(bytes, block_size);
  Rewind();
  PushToEnd(bytes, block_size);
}

RecordingPin& RecordingHost::Pin(const std::string& name_start) {
  for (RecordingPin& pin : pins) {
    // Pins are searched in the order of their creation, removed ones included.
    if (pin.name.starts_with(name_start)) return pin;
  }
  throw std::out_of_range("no output named " + name_start);
}

std::vector<std::string> RecordingHost::PinNames() const {
  std::vector<std::string> names;
  for (const RecordingPin& pin : pins) names.push_back(pin.name);
  std::ranges::sort(names);
  return names;
}

DMX::IDemuxerPinOutput* RecordingHost::CreateOutputPin(const wchar_t* name,
                                                       const std::optional<DMX::LanguageCode>& language,
                                                       const StreamIdentifier& id,
                                                       const SPL::BaseStreamDescriptor* descriptor,
                                                       uint32_t data_offset) {
  if (!accept_pins) return nullptr;
  // A deque keeps references to its elements valid when it grows at the end, so the pointer
  // returned here outlives later calls.
  RecordingPin& pin = pins.emplace_back();
  pin.name = platform::ToUtf8(DMX::OutputNameWith(name, language));
  pin.id = id;
  pin.descriptor = descriptor ? descriptor->Clone() : nullptr;
  pin.format = FormatOf(descriptor);
  // The switches are copied now: changing them on the host later affects only pins made after
  // that.
  pin.taken_back = pins_taken_back;
  pin.taken_over = pins_taken_over;
  pin.connected = connect_pins;
  pin.data_offset = data_offset;
  return &pin;
}

bool RecordingHost::RemoveOutputPin(DMX::IDemuxerPinOutput* output) {
  if (!removes_pins) return false;
  for (RecordingPin& pin : pins) {
    // The pin is only marked, not erased, so its units can still be examined and pointers to it
    // stay valid.
    if (&pin == output) pin.removed = true;
  }
  return true;
}

size_t RecordingHost::CountPinsKept() const {
  return static_cast<size_t>(std::ranges::count(pins, false, &RecordingPin::removed));
}

QConfigExt WithoutTimeProcessing() {
  QConfigExt settings;
  settings.m_bPtsDtsProcessing = false;
  return settings;
}

}  // namespace test

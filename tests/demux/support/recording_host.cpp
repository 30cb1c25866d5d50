#include "demux/support/recording_host.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/text.h"

namespace test {

HRESULT RecordingPin::OnData(const uint8_t* data, uint32_t size, const DMX::UnitInfo& unit) {
  units.push_back({unit, bytes.size(), size});
  bytes.insert(bytes.end(), data, data + size);
  return S_OK;
}

std::vector<int64_t> RecordingPin::Times(int64_t DMX::UnitInfo::*time) const {
  std::vector<int64_t> times;
  for (const Unit& unit : units) {
    if (unit.pts != SPL::kNoTime) times.push_back(unit.*time);
  }
  return times;
}

void RecordingPin::Clear() {
  bytes.clear();
  units.clear();
}

RecordingHost::RecordingHost(const QConfigExt& initial)
    : settings(initial), core_(DMX::PUSH::CreateDemuxer(&settings, this, [this] { return now; })) {}

void RecordingHost::Push(ByteSpan bytes, size_t block_size) {
  for (size_t offset = 0; offset < bytes.size(); offset += block_size) {
    // In a block of exactly its size, so that the sanitizer sees a read past its end or after the call.
    const ByteSpan fresh = bytes.subspan(offset, std::min(block_size, bytes.size() - offset));
    Bytes block(unconsumed_.size() + fresh.size());
    std::ranges::copy(fresh, std::ranges::copy(unconsumed_, block.begin()).out);
    auto size = static_cast<uint32_t>(block.size());
    core_->ProcessData(position_, block.data(), &size);
    if (size > block.size()) throw std::logic_error("more bytes consumed than offered");
    position_ += size;
    unconsumed_.assign(block.begin() + size, block.end());
    std::ranges::fill(block, 0xFF);  // as a host that reuses its buffer would: nothing may point into it now
  }
}

void RecordingHost::Finish() {
  const Bytes rest = std::exchange(unconsumed_, {});
  core_->ProcessRemainingData(rest.data(), static_cast<uint32_t>(rest.size()));
  position_ += static_cast<int64_t>(rest.size());
}

void RecordingHost::Rewind() {
  core_->Start();
  core_->Flush();
  unconsumed_.clear();
  position_ = 0;
  for (RecordingPin& pin : pins) pin.Clear();
  splice_times.clear();
}

void RecordingHost::Play(ByteSpan bytes, size_t block_size) {
  Push(bytes, block_size);
  Finish();
  Rewind();
  Push(bytes, block_size);
  Finish();
}

RecordingPin& RecordingHost::Pin(const std::string& name_start) {
  for (RecordingPin& pin : pins) {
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
  RecordingPin& pin = pins.emplace_back();
  pin.name = platform::ToUtf8(DMX::OutputNameWith(name, language));
  pin.id = id;
  pin.descriptor = descriptor ? descriptor->Clone() : nullptr;
  pin.data_offset = data_offset;
  return &pin;
}

QConfigExt WithoutTimeProcessing() {
  QConfigExt settings;
  settings.m_bPtsDtsProcessing = false;
  return settings;
}

}  // namespace test

// The values that the filter answers from live state, and the settings that it passes on to the core.
#include "dshow/guard.h"
#include "filter/demuxer_filter.h"
#include "filter/value_arrays.h"
#include "modconfig/number.h"
#include "platform/text.h"
#include "spl/frame/reference_time.h"

namespace DMX {
namespace {

using namespace vpushflt::param;
using dshow::Variant;
using ModuleConfig::ToVariant;

constexpr std::pair<GUID, ValueId> kCoreCounters[] = {{kTsLostCount, ValueId::kLostPackets},
                                                      {kScrambledPacketsCount, ValueId::kScrambledPackets},
                                                      {kPmtChangesCount, ValueId::kPmtChanges}};
constexpr std::pair<GUID, HRESULT (IDemuxerPush::*)(SectionMap&)> kTables[] = {
    {kSdtSections, &IDemuxerPush::GetSdtEntries},
    {kEitSections, &IDemuxerPush::GetEitEntries},
    {kNitSections, &IDemuxerPush::GetNitEntries}};

template <class Content>
Content Fetch(IDemuxerPush& core, HRESULT (IDemuxerPush::*getter)(Content&)) {
  Content content;
  (core.*getter)(content);
  return content;
}

/// A graph that runs on the filter's own clock is live whatever "Force live mode" says.
void SendToCore(IDemuxerPush& core, ValueId id, int64_t value, bool own_clock) {
  core.SetValue(id, id == ValueId::kGapHandling ? int64_t{value != 0 || own_clock} : value);
}

uint32_t StreamKey(uint32_t program, uint32_t id) { return (program << 16) + id; }

/// The core knows no count of a transport stream's packets while its input is none: nothing was counted.
int64_t CountOf(int64_t core_count) { return core_count == SPL::kNoTime ? 0 : core_count; }

Variant TimesArray(const std::vector<DemuxerConfig::StreamTimes>& streams) {
  std::vector<int64_t> numbers;
  for (const auto& stream : streams) {
    numbers.insert(numbers.end(), {stream.adjusted, stream.received, StreamKey(stream.program, stream.key)});
  }
  return NumberArray(numbers);
}

}  // namespace

STDMETHODIMP DemuxerFilter::GetValue(const GUID* id, VARIANT* value) {
  if (!id || !value) return E_POINTER;
  return dshow::Guard([&] {
    if (std::optional<Variant> live = GetLiveValue(*id)) {
      VariantClear(value);
      *value = live->Detach();
      return S_OK;
    }
    std::scoped_lock lock(GetConfigLock());
    RefreshStatistics(*id);
    return DemuxerConfig::GetValue(id, value);
  });
}

void DemuxerFilter::RefreshStatistics(const GUID& id) {
  settings_.m_llClockTimeDelta = core_->GetValue(ValueId::kClockTimeDelta);
  settings_.m_llStreamTimeDelta = core_->GetValue(ValueId::kStreamTimeDelta);
  settings_.m_llPmtChangesCount = CountOf(core_->GetValue(ValueId::kPmtChanges));
  if (id != kBuffersCount && id != kBuffersUsed) return;
  if (const auto ring = input_pin_.CurrentRing()) {
    const BufferCounts buffers = ring->GetFreeCount();
    settings_.m_dwBuffersCount = buffers.count;
    settings_.m_dwBuffersUsed = buffers.free;
  }
}

std::optional<Variant> DemuxerFilter::GetLiveValue(const GUID& id) {
  for (const auto& [known, counter] : kCoreCounters) {
    if (id == known) return ToVariant(CountOf(core_->GetValue(counter)));
  }
  for (const auto& [known, getter] : kTables) {
    if (id == known) return SectionsArray(Fetch(*core_, getter));
  }
  if (id == kBufferUse) return ToVariant(pacing_.GetDepth());
  if (id == kSamplesCount) return ToVariant(samples_received_.load());
  if (id == kPidCounters) return GetPidCounters();
  if (id == kServiceNames) return NamesArray(Fetch(*core_, &IDemuxerPush::GetServiceNames));
  if (id == kTotSection) return SectionArray(Fetch(*core_, &IDemuxerPush::GetTOT));
  if (id == kTdtSection) return SectionArray(Fetch(*core_, &IDemuxerPush::GetTDT));
  if (id == kStreamTimes) return TimesArray(GetStreamTimes());
  if (id == kPsiText) return Variant(platform::ToWide(GetPsiText()) + L'\0');
  return std::nullopt;
}

Variant DemuxerFilter::GetPidCounters() {
  std::vector<int64_t> numbers;
  for (int index = 0; const OutPins::Pin pin = output_pins_.GetAt(index); ++index) {
    const StreamIdentifier id = pin->GetStreamIdentifier();
    numbers.push_back(CountOf(core_->GetPidValue(ValueId::kPidCounter, static_cast<uint16_t>(id.pid))));
    numbers.push_back(StreamKey(id.program_number, id.pid));
  }
  return NumberArray(numbers);
}

STDMETHODIMP DemuxerFilter::SetValue(const GUID* id, const VARIANT* value) {
  if (!id || !value) return E_POINTER;
  return dshow::Guard([&] {
    if (*id == kStreamTypeMappings) return SetStreamTypeMappings(*value);
    std::scoped_lock lock(GetConfigLock());
    const HRESULT result = PassToCore(*id, *value);
    return FAILED(result) ? result : DemuxerConfig::SetValue(id, value);
  });
}

HRESULT DemuxerFilter::SetStreamTypeMappings(const VARIANT& pairs) {
  if ((pairs.vt & ~VT_TYPEMASK) != VT_ARRAY) return DISP_E_TYPEMISMATCH;
  // The platform does not promise to take a null array.
  if (!pairs.parray || SafeArrayGetDim(pairs.parray) != 1) return E_INVALIDARG;
  const VARTYPE element_type = pairs.vt & VT_TYPEMASK;
  for (uint32_t index = 0; index < pairs.parray->rgsabound[0].cElements; index += 2) {
    uint16_t stream_type = 0;
    uint16_t treated_as = 0;
    HRESULT result = GetElement(*pairs.parray, element_type, index, stream_type);
    if (SUCCEEDED(result)) result = GetElement(*pairs.parray, element_type, index + 1, treated_as);
    if (FAILED(result)) return result;
    core_->SetStreamTypeMapping(stream_type, treated_as);
  }
  return S_OK;
}

HRESULT DemuxerFilter::PassToCore(const GUID& id, const VARIANT& value) {
  for (const CoreSetting& setting : kCoreSettings) {
    if (!(setting.flow & CoreSetting::kAtSet) || ParameterOf(setting).info.id != id) continue;
    int64_t number = 0;
    const auto convert = [&]<class T>(T PUSH::QConfig::*) {
      T typed{};
      const HRESULT result = ModuleConfig::FromVariant(value, typed);
      number = static_cast<int64_t>(typed);
      return result;
    };
    const HRESULT result = std::visit(convert, setting.field);
    if (SUCCEEDED(result)) SendToCore(*core_, setting.id, number, clock() == clock_wrapper_.get());
    return result;
  }
  return S_OK;
}

STDMETHODIMP DemuxerFilter::DiscardChanges() {
  const HRESULT result = DemuxerConfig::DiscardChanges();
  // `SetValue` passed some values to the core at once; it goes back to those that stand.
  dshow::Guard([&] { return OnChangesApplied(); });
  return result;
}

HRESULT DemuxerFilter::OnChangesApplied() {
  std::scoped_lock lock(GetConfigLock());
  const bool own_clock = clock() == clock_wrapper_.get();
  for (const CoreSetting& setting : kCoreSettings) {
    if (setting.flow & CoreSetting::kApplied) SendToCore(*core_, setting.id, setting.ValueIn(settings_), own_clock);
  }
  return S_OK;
}

STDMETHODIMP DemuxerFilter::SetSyncSource(IReferenceClock* clock) {
  const HRESULT result = CBaseFilter::SetSyncSource(clock);
  std::scoped_lock lock(GetConfigLock());
  SetLiveMode(settings_.m_bForceLiveMode);
  return result;
}

void DemuxerFilter::SetLiveMode(bool forced) {
  SendToCore(*core_, ValueId::kGapHandling, forced, clock() == clock_wrapper_.get());
}

}  // namespace DMX

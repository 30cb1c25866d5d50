/*
 * Moves values between a configuration object and a QConfigExt record, driven by lists of
 * parameter ids. ForEachField looks up the record's member for an id in the parameter table and
 * hands both to a callback, which reads or writes one value as a VARIANT. Writing takes two
 * rounds, each setting its values and then applying them.
 */
#include "filter/settings_transfer.h"

#include "filter/parameter_table.h"

namespace DMX {
namespace {

using namespace vpushflt::param;

constexpr GUID kRead[] = {kStreamType,
                          kStreamDetectionCompleted,
                          kPlaybackSpeedAdjustment,
                          kLatency,
                          kBufferSize,
                          kInitBufferSize,
                          kTimeAdjustMode,
                          kStreamTimeDelta,
                          kClockTimeDelta,
                          kBuffersUsed,
                          kBuffersCount,
                          kGeneratePsiOutput,
                          kInputTypeCheck,
                          kSmartSeekDispatching,
                          kForceLiveMode,
                          kTsLostCount,
                          kScrambledPacketsCount,
                          kForwardedPid,
                          kPmtChangesCount};
constexpr GUID kWrittenFirst[] = {kPlaybackSpeedAdjustment, kLatency,        kBufferSize,
                                  kInitBufferSize,          kTimeAdjustMode, kSmartSeekDispatching,
                                  kForceLiveMode,           kForwardedPid,   kGeneratePsiOutput};
// Set in a second round, when the settings of the first have been applied.
constexpr GUID kWrittenLast[] = {kInputTypeCheck};

/// Calls `transfer(id, field)` for each of the numeric parameters `ids`, until it fails.
HRESULT ForEachField(std::span<const GUID> ids, auto& settings, auto transfer) {
  for (const GUID& id : ids) {
    const auto visit = [&]<class T>(T QConfigExt::*field) {
      // Numbers, booleans and enumerations pass. For other members, such as strings, the call is
      // not even compiled, and an id that leads to one ends the loop with an error.
      if constexpr (std::is_scalar_v<T>) return transfer(id, settings.*field);
      return E_UNEXPECTED;
    };
    if (const HRESULT result = std::visit(visit, ParameterOf(id).field); FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT SetAndApply(IModuleConfig& config, std::span<const GUID> ids, const QConfigExt& settings) {
  const HRESULT result = ForEachField(ids, settings, [&](const GUID& id, auto field) {
    dshow::Variant value = ModuleConfig::ToVariant(field);
    // Any true value goes out as VARIANT_TRUE, which is -1, since automation code may compare with
    // exactly that.
    if (value.vt == VT_BOOL && value.boolVal) value.boolVal = VARIANT_TRUE;
    return config.SetValue(&id, &value);
  });
  // SetValue leaves values pending, and this puts them in force together. After a failure nothing
  // is applied, and the values set before it stay pending.
  return FAILED(result) ? result : config.ApplyChanges(nullptr);
}

}  // namespace

HRESULT ReadSettings(IModuleConfig* config, QConfigExt* settings) {
  if (!config || !settings) return E_INVALIDARG;
  // Fields are filled as the loop goes, so a failure leaves the earlier ones already overwritten.
  // A caller that needs all or nothing should read into a temporary record.
  return ForEachField(kRead, *settings, [&](const GUID& id, auto& field) {
    dshow::Variant value;
    const HRESULT result = config->GetValue(&id, &value);
    return FAILED(result) ? result : ModuleConfig::FromVariant(value, field);
  });
}

HRESULT WriteSettings(IModuleConfig* config, const QConfigExt* settings) {
  if (!config || !settings) return E_INVALIDARG;
  HRESULT result = SetAndApply(*config, kWrittenFirst, *settings);
  if (SUCCEEDED(result)) result = SetAndApply(*config, kWrittenLast, *settings);
  // Reduces other success codes, such as S_FALSE, to S_OK.
  return FAILED(result) ? result : S_OK;
}

}  // namespace DMX

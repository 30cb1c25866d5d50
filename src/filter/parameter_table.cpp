/*
 * Ties the ids and names that hosts use to fields of `QConfigExt` in one constant table, and makes
 * the parameters of a configuration object from it. The constructor of `ModuleConfigParam` runs
 * `BuildParameterTable`, which walks the rows in order and adds a parameter for each, bound to the
 * field in `settings_`. Both forms of `ParameterOf` search the same table, one by id and one by
 * core setting. Checks at compile time stop the build when a listed value has another type than
 * its field, or when a core setting has no row.
 */
#include "filter/parameter_table.h"

#include <algorithm>
#include <stdexcept>

namespace DMX {
namespace {

namespace param = vpushflt::param;
using ModuleConfig::CLimitImpl;
using ModuleConfig::CParamLimit;

using StreamType = E_STREAM_TYPE;
using Scte35Mode = PUSH::QConfig::SCTE35PtsAdjustmentMode;
using TimeAdjustMode = PUSH::QConfig::E_TIME_ADJUST_MODE;

// Each list is of its parameter's own type, so that a value read, listed or found by name travels in one VARIANT type.
constexpr CParamLimit kStreamTypes[] = {
    CLimitImpl(StreamType::kUnknown, L"UNKNOWN"),           CLimitImpl(StreamType::kSystem, L"SYSTEM"),
    CLimitImpl(StreamType::kProgram, L"PROGRAM"),           CLimitImpl(StreamType::kTransport, L"TRANSPORT"),
    CLimitImpl(StreamType::kMpegVideo, L"MPEG Video only"), CLimitImpl(StreamType::kPva, L"PVA"),
    CLimitImpl(StreamType::kMpegAudio, L"AUDIO"),           CLimitImpl(StreamType::kAc3, L"AC3"),
    CLimitImpl(StreamType::kH264, L"H264 Video only"),      CLimitImpl(StreamType::kMpeg4Video, L"MPEG4 Video only"),
    CLimitImpl(StreamType::kVc1, L"VC1 Video only"),
};
constexpr CParamLimit kDetectionStates[] = {
    CLimitImpl(false, L"Not detected"),
    CLimitImpl(true, L"Detected"),
};
constexpr CParamLimit kScte35Modes[] = {
    CLimitImpl(Scte35Mode::kNone, L"Do not adjust any PTS of SCTE35 messages"),
    CLimitImpl(Scte35Mode::kPtsAdjustmentOnly, L"Adjust only pts_adjustment field of SCTE35 messages"),
    CLimitImpl(Scte35Mode::kRewriteAll, L"Rewrite all PTS values in SCTE35 messages"),
};
constexpr CParamLimit kTimeAdjustModes[] = {
    CLimitImpl(TimeAdjustMode::kAdjustClock, L"Adjust generated clock"),
    CLimitImpl(TimeAdjustMode::kAdjustTimeStamps, L"Adjust time stamps"),
};
// Shared by the rows of switches. It fits only `bool` fields; on a row of another type the check
// on listed values would stop the build.
constexpr CParamLimit kYesNo[] = {
    CLimitImpl(true, L"Yes"),
    CLimitImpl(false, L"No"),
};

// Bits that combine: `kReadOnly | kHidden` is 3. `kEditable` is no bit but the absence of both, so
// a row marked `kHidden` alone can still be written.
enum Flags { kEditable = 0, kReadOnly = 1, kHidden = 2 };

constexpr Parameter Row(const GUID& id, const wchar_t* name, Parameter::Field field, int flags,
                        std::optional<ModuleConfig::CValidValues> valid_values = {}) {
  // The hidden bit is turned round, since the record says whether a parameter is shown: `kHidden`
  // alone gives false for read-only and false for shown.
  return {{id, name, (flags & kReadOnly) != 0, (flags & kHidden) == 0, true, valid_values}, field};
}

// Hosts see this order, and the names, spelling included, are those of the values in the registry.
constexpr Parameter kParameters[] = {
    Row(param::kStreamType, L"Stream type", &QConfigExt::m_eStreamType, kReadOnly, kStreamTypes),
    Row(param::kStreamDetectionCompleted, L"Stream detection completed", &QConfigExt::m_bInitialParsingDone,
        kReadOnly | kHidden, kDetectionStates),
    Row(param::kScte35PtsAdjustmentMode, L"SCTE35 PTS adjustment mode", &QConfigExt::m_scte35_pts_adjustment_mode,
        kHidden, kScte35Modes),
    Row(param::kEncodersNames, L"Encoders names", &QConfigExt::m_encoderNames, kEditable),
    Row(param::kPlaybackSpeedAdjustment, L"Playback speed adjustment", &QConfigExt::m_bClockEnable, kEditable, kYesNo),
    Row(param::kTimeAdjustMode, L"Adjustment method of playback speed", &QConfigExt::m_eTimeAdjustMode, kEditable,
        kTimeAdjustModes),
    Row(param::kLatency, L"Latency value for time adjustment", &QConfigExt::m_dwLatency, kEditable),
    Row(param::kBufferSize, L"Size of buffer to parse data", &QConfigExt::m_dwBufferSize, kEditable),
    Row(param::kInitBufferSize, L"Size of buffer to init", &QConfigExt::m_dwInitBufferSize, kEditable),
    Row(param::kNoDiscontinuityOnDataDrop, L"Do not generate discontinuity on data drop",
        &QConfigExt::m_bDiscontinuityGenerateDisable, kHidden, kYesNo),
    Row(param::kFlushOnDiscontinuity, L"Flush data delivered to decoders on discontinuity",
        &QConfigExt::m_bDiscontinuityGenerateFlushData, kHidden, kYesNo),
    Row(param::kClockTimeDelta, L"Clock time delta", &QConfigExt::m_llClockTimeDelta, kReadOnly),
    Row(param::kStreamTimeDelta, L"Stream time delta", &QConfigExt::m_llStreamTimeDelta, kReadOnly),
    Row(param::kBuffersUsed, L"Buffers used", &QConfigExt::m_dwBuffersUsed, kReadOnly),
    Row(param::kBuffersCount, L"Buffers count", &QConfigExt::m_dwBuffersCount, kReadOnly),
    Row(param::kGeneratePsiOutput, L"Generation of PSI output", &QConfigExt::m_bGeneratePSIOutput, kEditable, kYesNo),
    Row(param::kSimpleTsDetect, L"Simple TS detect", &QConfigExt::m_bSimpleTSDetect, kHidden),
    Row(param::kDisableDestroyPins, L"Disable destroy pins", &QConfigExt::m_bDisableDestroyPins, kHidden),
    Row(param::kAutoDetectPrivate, L"Enable auto detect private", &QConfigExt::m_bAutoDetectPrivate, kHidden),
    Row(param::kPtsJumpThreshold, L"PTS jump threshold", &QConfigExt::m_llPtsJumpThreshold, kHidden),
    Row(param::kInputTypeCheck, L"Enable input type check", &QConfigExt::m_bEnableInputTypeCheck, kHidden),
    Row(param::kMediaTimeMode, L"Select info passesd by media time", &QConfigExt::m_eModeMediaTime, kHidden),
    Row(param::kBufferDepth, L"buffer depth", &QConfigExt::m_llBufferDepth, kHidden),
    Row(param::kBufferUse, L"buffer use", &QConfigExt::m_llBufferUse, kHidden),
    Row(param::kSamplesCount, L"Samples count", &QConfigExt::m_llSamplesCount, kReadOnly | kHidden),
    Row(param::kTsLostCount, L"TS lost count", &QConfigExt::m_llTsLostCount, kReadOnly),
    Row(param::kScrambledPacketsCount, L"Scrambled packets count", &QConfigExt::m_llScrambledPacketsCount, kReadOnly),
    Row(param::kForwardedPid, L"Forwarded PID", &QConfigExt::m_llForwardedPid, kEditable),
    Row(param::kSmartSeekDispatching, L"Smart seek dispatching", &QConfigExt::m_bSmartSeekDispatching, kEditable,
        kYesNo),
    Row(param::kForceLiveMode, L"Force live mode", &QConfigExt::m_bForceLiveMode, kEditable, kYesNo),
    Row(param::kPtsDtsProcessing, L"Enable PTS/DTS processing", &QConfigExt::m_bPtsDtsProcessingSetting, kEditable,
        kYesNo),
    Row(param::kOverwriteTeletextPts, L"Overwrite PTS on teletext streams", &QConfigExt::m_bOverwriteTeletextPts,
        kHidden, kYesNo),
    Row(param::kPmtChangesCount, L"PMT changes count", &QConfigExt::m_llPmtChangesCount, kReadOnly),
};

/// The VARIANT type in which the field of `row` travels.
constexpr VARTYPE VarTypeOf(const Parameter& row) {
  return std::visit(
      []<class T>(T QConfigExt::*) {
        // Numbers, switches and enumerations travel in the type that belongs to `T`. The one field
        // type that is not scalar, the optional string, travels as a BSTR.
        if constexpr (std::is_scalar_v<T>) {
          return ModuleConfig::VarTypeOf<T>();
        } else {
          return VARTYPE{VT_BSTR};
        }
      },
      row.field);
}

constexpr bool ValuesAreListedInTheirOwnType() {
  return std::ranges::all_of(kParameters, [](const Parameter& row) {
    // A row without a list gets an empty one here and so passes.
    const auto listed = row.info.valid_values.value_or(ModuleConfig::CValidValues());
    return std::ranges::all_of(listed, [&](const CParamLimit& limit) { return limit.type == VarTypeOf(row); });
  });
}
static_assert(ValuesAreListedInTheirOwnType());

// The core setting points into `PUSH::QConfig` and the row into `QConfigExt`, so the pointer is
// converted before the two are compared. Rows whose field has another type give null from `get_if`
// and do not match. A core setting of a type that `Parameter::Field` lacks does not compile.
constexpr bool Binds(const Parameter& row, const CoreSetting& setting) {
  return std::visit(
      [&]<class T>(T PUSH::QConfig::*member) {
        const auto* bound = std::get_if<T QConfigExt::*>(&row.field);
        return bound && *bound == static_cast<T QConfigExt::*>(member);
      },
      setting.field);
}

// Null means that no row has the field. If two rows had it, the first would win.
constexpr const Parameter* Binding(const CoreSetting& setting) {
  const auto found = std::ranges::find_if(kParameters, [&](const Parameter& row) { return Binds(row, setting); });
  return found == std::end(kParameters) ? nullptr : found;
}

constexpr bool EveryCoreSettingIsAParameter() {
  return std::ranges::all_of(kCoreSettings, [](const CoreSetting& setting) { return Binding(setting) != nullptr; });
}
// This is what lets `ParameterOf` dereference the result of `Binding` without a check. A new entry
// in `kCoreSettings` needs its row in the table above before the build passes.
static_assert(EveryCoreSettingIsAParameter());

/// What `ResetToDefaults` sets: the values of a new record, but for one.
QConfigExt Defaults() {
  QConfigExt defaults;
  // The exception: 102400, whatever a new record holds in this field.
  defaults.m_dwInitBufferSize = 100 * 1024;
  return defaults;
}

}  // namespace

// Searches row by row. The reference stays good for the life of the module, since the table is
// static.
const Parameter& ParameterOf(const GUID& id) {
  const auto found = std::ranges::find_if(kParameters, [&](const Parameter& row) { return row.info.id == id; });
  if (found == std::end(kParameters)) throw std::out_of_range("no such parameter");
  return *found;
}

// `setting` has to be one of `kCoreSettings`, as only those are checked to have a row.
const Parameter& ParameterOf(const CoreSetting& setting) { return *Binding(setting); }

// Runs in the constructor's body, when the base class and its `settings_` already exist. The order
// of the rows is the order in which the parameters are added.
void ModuleConfigParam::BuildParameterTable() {
  const QConfigExt defaults = Defaults();
  for (const Parameter& row : kParameters) {
    const auto add = [&]<class T>(T QConfigExt::*field) {
      // The field's type picks the parameter class at compile time, so a new scalar type in
      // `Parameter::Field` needs no branch here. String rows take the literal below as their
      // default and do not look at `defaults`.
      if constexpr (std::is_scalar_v<T>) {
        AddParam<ModuleConfig::CParamImpl<T>>(row.info, settings_.*field, defaults.*field);
      } else {
        AddParam<ModuleConfig::CParamStr>(row.info, settings_.*field, L"");
      }
    };
    std::visit(add, row.field);
  }
}

}  // namespace DMX

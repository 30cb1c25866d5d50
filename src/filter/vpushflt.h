// Everything a host needs to use the Velunda filter: class ids, interfaces, parameter ids and media subtypes.
// Needs only the Windows SDK and C++17.
#pragma once

// <windows.h> has to come first.
// clang-format off
#include <windows.h>
#include <oaidl.h>
#include <objidl.h>
// clang-format on

struct IBaseFilter;

/// One parameter. `IModuleConfig::GetParamConfig` hands it out; a reference keeps the filter alive.
/// Outputs are overwritten, not freed first; the caller frees the strings and VARIANTs it receives.
MIDL_INTERFACE("486F726E-5043-49B9-8A0C-C22A2B0524E8")
IParamConfig : public IUnknown {
  /// Sets the pending value or, with `commit`, the value in force. S_FALSE: the value had to be converted.
  virtual HRESULT STDMETHODCALLTYPE SetValue(const VARIANT* value, BOOL commit) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(VARIANT * value, BOOL committed) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsVisible(BOOL * visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(GUID * id) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(BSTR * name) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsReadOnly(BOOL * readOnly) = 0;
  /// Returns E_NOTIMPL, although a numeric or boolean parameter fills every output.
  virtual HRESULT STDMETHODCALLTYPE GetInfo(VARIANT * value, BSTR * valueName, BSTR * name, BOOL * readOnly,
                                            BOOL * visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefault(VARIANT * value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  /// Fills up to `*count` entries of each array given. With neither: S_FALSE, and their number in `*count`.
  /// Fails for a parameter that takes any value. The values, like that of `GetValueByName`, are of the type that
  /// `GetValue` gives.
  virtual HRESULT STDMETHODCALLTYPE GetValidValues(int* count, VARIANT* values, BSTR* names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueName(const VARIANT* value, BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueByName(const wchar_t* name, VARIANT* value) = 0;
};

/// Implemented by a host that wants to hear of changes. No reference is held to it, and it must not add or
/// remove sinks while it is called.
struct IModuleConfigSink : public IUnknown {
  /// After `ApplyChanges` the ids include every read-only parameter.
  virtual HRESULT STDMETHODCALLTYPE OnParamsChanged(int count, const GUID* ids) = 0;
};

/// The filter's settings and statistics, keyed by the ids in `vpushflt::param`.
MIDL_INTERFACE("486F726E-4D43-49B9-8A0C-C22A2B0524E8")
IModuleConfig : public IPersistStream {
  /// The value is pending until `ApplyChanges`. S_FALSE: it had to be converted. E_INVALIDARG: no such id.
  virtual HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, const VARIANT* value) = 0;
  /// The value in force; pass an initialised VARIANT. True is a VT_BOOL holding 1, not VARIANT_TRUE.
  /// E_INVALIDARG: no such id.
  virtual HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* id, IParamConfig** param) = 0;
  /// S_OK or S_FALSE.
  virtual HRESULT STDMETHODCALLTYPE HasParam(const GUID* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetToDefaults() = 0;
  /// With `ids` null or `*count` too small: S_FALSE, and the number of parameters in `*count`.
  virtual HRESULT STDMETHODCALLTYPE EnumParamIds(int* count, GUID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyChanges(void* context) = 0;
  virtual HRESULT STDMETHODCALLTYPE DiscardChanges() = 0;
  /// With `byValue`, one registry value for each parameter; else the `IPersistStream` bytes as the key's only value.
  virtual HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY root, const wchar_t* subkey, BOOL byValue) = 0;
  /// Values loaded with `byValue` are pending until `ApplyChanges`. A missing key is created: with `byValue` it loads
  /// nothing and gives S_OK, as on a host's first run; without, E_UNEXPECTED. A key that can be neither opened nor
  /// created fails.
  virtual HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY root, const wchar_t* subkey, BOOL byValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddNotifySink(IModuleConfigSink * sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveNotifySink(IModuleConfigSink * sink) = 0;
};

/// Adds a number that the filter keeps for the host and never interprets.
MIDL_INTERFACE("486F726E-428A-49B9-8A0C-C22A2B0524E8")
IModuleConfigEx : public IModuleConfig {
  virtual HRESULT STDMETHODCALLTYPE SetExtValue(UINT64 value) = 0;
  virtual UINT64 STDMETHODCALLTYPE GetExtValue() = 0;
};

/// Which stream an output pin carries. (A pin also answers `IModuleConfig`, but has no parameters.)
MIDL_INTERFACE("D84F3C62-DBEB-4085-9D14-DB36AFD5E3C6")
IDemuxStreamInfo : public IUnknown {
  /// 0x7FFFFFFF when the stream belongs to no known program.
  virtual HRESULT STDMETHODCALLTYPE GetProgramNumber(UINT32 * programNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamId(UINT32 * streamId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSubStreamId(UINT32 * subStreamId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPid(UINT32 * pid) = 0;
  /// The bytes of private-stream header at the start of each payload.
  virtual HRESULT STDMETHODCALLTYPE GetDataOffset(UINT32 * dataOffset) = 0;
};

#ifdef __CRT_UUID_DECL  // MinGW's way to serve __uuidof.
__CRT_UUID_DECL(IParamConfig, 0x486F726E, 0x5043, 0x49B9, 0x8A, 0x0C, 0xC2, 0x2A, 0x2B, 0x05, 0x24, 0xE8)
__CRT_UUID_DECL(IModuleConfig, 0x486F726E, 0x4D43, 0x49B9, 0x8A, 0x0C, 0xC2, 0x2A, 0x2B, 0x05, 0x24, 0xE8)
__CRT_UUID_DECL(IModuleConfigEx, 0x486F726E, 0x428A, 0x49B9, 0x8A, 0x0C, 0xC2, 0x2A, 0x2B, 0x05, 0x24, 0xE8)
__CRT_UUID_DECL(IDemuxStreamInfo, 0xD84F3C62, 0xDBEB, 0x4085, 0x9D, 0x14, 0xDB, 0x36, 0xAF, 0xD5, 0xE3, 0xC6)
#endif

inline const IID& IID_IParamConfig = __uuidof(IParamConfig);
inline const IID& IID_IModuleConfig = __uuidof(IModuleConfig);
inline const IID& IID_IModuleConfigEx = __uuidof(IModuleConfigEx);
inline const IID& IID_IDemuxStreamInfo = __uuidof(IDemuxStreamInfo);

namespace vpushflt {

/// The GUID of a text in upper-case registry form, without braces.
constexpr GUID Guid(const char (&text)[37]) {
  const auto hex = [&text](int at, int digits) {
    UINT32 value = 0;
    for (int i = at; i < at + digits; ++i) value = value * 16 + (text[i] <= '9' ? text[i] - '0' : text[i] - 'A' + 10);
    return value;
  };
  GUID guid{hex(0, 8), static_cast<WORD>(hex(9, 4)), static_cast<WORD>(hex(14, 4)), {}};
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(hex((i < 2 ? 19 : 20) + 2 * i, 2));
  return guid;
}

/// The export "CreateVPUSHFLT", which makes a filter without COM registration. Null on failure. The result holds
/// no reference yet: the caller takes the first one.
using CreateFilter = IBaseFilter*(WINAPI*)();

/// The data export "g_qlog" is a pointer of this type. A host that overwrites it receives every log message.
/// Levels run from 1 (error) to 5 (verbose); `context` numbers the filter instance.
using LogEntry = INT64 (*)(INT32 level, UINT32 context, const char* module, const char* file, const char* function,
                           UINT32 line, const char* format, ...);

/// Ids for `IModuleConfig`. Times are in 100 ns units.
namespace param {

// Settings. They are saved in the registry, for each host executable, and by `IPersistStream`.

/// VT_I4. 0: leave SCTE-35 times alone; 1 (default): adjust pts_adjustment; 2: rewrite every PTS.
inline constexpr GUID kScte35PtsAdjustmentMode = Guid("907B5F3C-3ED5-4C10-B8BD-70FCD48A75E6");
/// VT_BSTR. Comma-separated names of the filters in the graph that receive `kEncoderSpliceTime`.
inline constexpr GUID kEncodersNames = Guid("E3FB6EC8-21F8-45E2-9350-2BAD91AF535D");
/// VT_BOOL, default true. The filter offers a reference clock that follows the stream.
inline constexpr GUID kPlaybackSpeedAdjustment = Guid("1B7AD5DB-0226-44EB-8270-2255FAE8CA3C");
/// VT_I4. 0 (default): adjust the generated clock; 1: adjust time stamps.
inline constexpr GUID kTimeAdjustMode = Guid("A2649B3F-B593-47F2-958D-C022A9E189CB");
/// VT_UI4, in units of 30 ms, default 50.
inline constexpr GUID kLatency = Guid("6AFFB5BE-C0E1-4644-A78A-F2B0F9BAE5B0");
/// VT_UI4, default 10 MiB. Bytes in the input buffer.
inline constexpr GUID kBufferSize = Guid("B6F8F0C0-2C9E-475B-8EF3-84004864EBD1");
/// VT_UI4. Bytes that detection waits for: 100000 at first, 102400 after `ResetToDefaults`.
inline constexpr GUID kInitBufferSize = Guid("D30BD4FA-20BD-4ADE-8416-FC193C1FCFF7");
/// VT_BOOL, default true. Lost data is not flagged as a discontinuity.
inline constexpr GUID kNoDiscontinuityOnDataDrop = Guid("8516CB77-00A1-4D88-966F-C2E9CE380C33");
/// VT_BOOL, default false. A discontinuity flushes the decoders.
inline constexpr GUID kFlushOnDiscontinuity = Guid("E23CBC75-1626-482B-81F2-8C3F8C2E2897");
/// VT_BOOL, default false.
inline constexpr GUID kGeneratePsiOutput = Guid("C51E0176-243C-4915-9FDA-BCB4D5BC2B84");
/// VT_BOOL, default false.
inline constexpr GUID kSimpleTsDetect = Guid("16B4149A-235F-4289-9209-57A8E4DE926E");
/// VT_BOOL, default false. The automatic pins stay when the host starts to map streams itself.
inline constexpr GUID kDisableDestroyPins = Guid("1A1E89D0-6695-47A0-9EA4-5FF4CED52B55");
/// VT_BOOL, default false. The content of private streams is detected.
inline constexpr GUID kAutoDetectPrivate = Guid("294741DF-23D5-4D24-B856-24B98A109D47");
/// VT_I8, default 3 s.
inline constexpr GUID kPtsJumpThreshold = Guid("FE8522C7-E8E6-44A2-B61A-DF72ECA6DB45");
/// VT_BOOL, default false. The input pin checks the media type it is offered.
inline constexpr GUID kInputTypeCheck = Guid("24283398-0C6F-4B7C-945C-921397307DCD");
/// VT_I4. A sample's media time is, with 0 (default), its byte position; with 1, its 90 kHz PTS.
inline constexpr GUID kMediaTimeMode = Guid("6D2C0D3E-D7FF-4D7D-A88B-3515B46FCB05");
/// VT_I8, default unlimited. Play time that may be buffered before the source has to wait.
inline constexpr GUID kBufferDepth = Guid("58A8D786-1674-4839-BC65-20A0D488A758");
/// VT_I8. Reads as the play time now buffered; a value written has no effect.
inline constexpr GUID kBufferUse = Guid("8DA66676-BDCB-46FF-93FD-8F88A8D7B979");
/// VT_I8, default 0. A PID whose packets are put out unparsed.
inline constexpr GUID kForwardedPid = Guid("48EC4ED4-30BB-4EBB-A314-EC9A3BD4DC59");
/// VT_BOOL, default false. Only the first output pin to seek after a start passes seeks upstream.
inline constexpr GUID kSmartSeekDispatching = Guid("810728A2-65CA-405C-A22A-CA1A3045BF63");
/// VT_BOOL, default false. The stream is treated as live even when the graph runs on another clock.
inline constexpr GUID kForceLiveMode = Guid("1692D02F-03F7-43BE-8924-D897ADBC78CB");
/// VT_BOOL, default true. Time stamps are put on one continuous time line.
inline constexpr GUID kPtsDtsProcessing = Guid("30E3CA48-FA91-4635-9ED7-F48B9339C793");
/// VT_BOOL, default false.
inline constexpr GUID kOverwriteTeletextPts = Guid("B172607A-2F4C-4140-BAF6-86743D2D2C5C");

// State and statistics, read-only.

/// VT_I4. 0 unknown, 1 system, 2 program, 3 transport, 5 PVA stream; bare streams: 4 MPEG-2 video, 6 MPEG audio,
/// 7 AC-3, 8 H.264, 9 MPEG-4 video, 10 VC-1, 11 H.263, 13 AAC, 14 MPEG-1 video, 23 HEVC.
inline constexpr GUID kStreamType = Guid("59D26E5F-6C2A-4406-B9B8-19B6A1C87EE1");
/// VT_BOOL.
inline constexpr GUID kStreamDetectionCompleted = Guid("D7366D60-EBCE-4C69-8BAD-3D1235E3B4B3");
/// VT_I8.
inline constexpr GUID kClockTimeDelta = Guid("DCAB1D54-B04B-47DD-99B4-72B5A7FE1668");
/// VT_I8.
inline constexpr GUID kStreamTimeDelta = Guid("85BF0F1F-D16F-4A96-B668-1B378C3FAFEE");
/// VT_UI4. Despite its name, the number of input buffers that are free.
inline constexpr GUID kBuffersUsed = Guid("B1F0359F-FE96-4BAE-B2E7-663E5376F357");
/// VT_UI4.
inline constexpr GUID kBuffersCount = Guid("33F2DD42-5497-4F86-A642-357E93677111");
/// VT_I8. Input samples received.
inline constexpr GUID kSamplesCount = Guid("929AFAEC-CCFC-45EF-AA07-9D0333C1A5AE");
/// VT_I8.
inline constexpr GUID kTsLostCount = Guid("D5976A8C-CC15-4E77-8906-C74785C49805");
/// VT_I8.
inline constexpr GUID kScrambledPacketsCount = Guid("D4B2E5AE-97BF-4249-BB9E-E1AE7A1A9481");
/// VT_I8.
inline constexpr GUID kPmtChangesCount = Guid("B81285C2-3A32-472E-A5D1-C9D77E204F58");

// Answered by `IModuleConfig::GetValue` alone: these are not enumerated and have no `IParamConfig`.

/// VT_ARRAY | VT_I8. For each output pin: its PID's counter, then program number * 65536 + PID.
inline constexpr GUID kPidCounters = Guid("2EAC24CD-709D-4289-B9F1-2C21446804C9");
/// VT_ARRAY | VT_I8. For each service: its service_id, then its name as a BSTR that the caller must free.
inline constexpr GUID kServiceNames = Guid("434627B3-AFE4-45BB-9F9A-18ACE9E60F13");
/// VT_ARRAY | VT_VARIANT, each element a section as VT_ARRAY | VT_I1. The array is null while there is none.
inline constexpr GUID kSdtSections = Guid("3DEEF153-B145-4804-A7F1-5C3C5234F29F");
inline constexpr GUID kEitSections = Guid("708BFBC3-4B40-48CF-B545-F5FBB5133D4F");
inline constexpr GUID kNitSections = Guid("F4C7E8A4-03B7-48C5-B1FF-63A45D8F39F9");
/// VT_ARRAY | VT_I1. The array is null while there is no such section.
inline constexpr GUID kTotSection = Guid("B548FFF4-5A52-446D-87D8-3A1AD101A323");
inline constexpr GUID kTdtSection = Guid("8243400A-5A3A-4E6F-9226-6CFC2C71FBE8");
/// VT_ARRAY | VT_I8. For each stream: adjusted time, time as received, program number * 65536 + PID or stream_id.
inline constexpr GUID kStreamTimes = Guid("D94DEE96-AD5B-4847-961C-AC046BEC74C3");
/// VT_BSTR. The PAT and PMTs as JSON; the string's length counts a terminating zero.
inline constexpr GUID kPsiText = Guid("01EF877D-A90D-4EC6-A245-405FE5BEF8E4");

/// Taken by `IModuleConfig::SetValue` alone, without `ApplyChanges`: a one-dimensional array of numbers, read as pairs
/// that each map a PMT stream type to the one it is to be treated as. The transport stream uses them from its next
/// start-up on.
inline constexpr GUID kStreamTypeMappings = Guid("B4464B71-4E86-495D-B2E0-2D4FDB7EAA13");

/// VT_I8. Not a parameter of this filter: it sets it on the filters in `kEncodersNames`, to each SCTE-35 splice time.
inline constexpr GUID kEncoderSpliceTime = Guid("DF028801-E52B-48CC-850A-BC97AA28EFE9");

}  // namespace param

/// Contents for `IMPEG2StreamIdMap::MapStreamId`, beside the platform's MPEG2_PROGRAM_... values.
namespace content {

inline constexpr DWORD kSystemElementaryStream = 16;  ///< Of an MPEG-1 system stream.
inline constexpr DWORD kPvaElementaryStream = 17;
// The input is a bare video stream, which goes to the pin whatever stream_id is given.
inline constexpr DWORD kBareMpegVideo = 18;
inline constexpr DWORD kBareH264 = 19;
inline constexpr DWORD kBareMpeg4Video = 20;

}  // namespace content

/// Output media types that have no name in the Windows SDK.
namespace media {

inline constexpr GUID kMajorTypePrivateData = Guid("A5F2AB55-0EFD-459F-A68B-1D347FDB2EF2");
inline constexpr GUID kSubtypeScte35 = Guid("C18D7590-832B-4BA2-AA4A-127B45DA06F0");
inline constexpr GUID kSubtypeAit = Guid("BC6E8D07-4712-420E-A39D-14916C2E9D7E");
inline constexpr GUID kSubtypeDsmcc = Guid("BFB56182-7B17-4FE0-B438-CE8E0F125C54");
inline constexpr GUID kSubtypeSmpte302m = Guid("028E1122-4387-4870-BAD3-6B1D6578EA1F");

}  // namespace media
}  // namespace vpushflt

inline constexpr CLSID CLSID_Velunda = vpushflt::Guid("668EE184-FD2D-4C72-8E79-439A35B438DE");
inline constexpr CLSID CLSID_VelundaSettingsPage = vpushflt::Guid("8EF2B187-6795-40C5-A3B5-E2292ADC24A1");
inline constexpr CLSID CLSID_VelundaAboutPage = vpushflt::Guid("72F2EB40-0AE9-44EA-BEC9-25B664137C1B");

/*
 * Checks the demultiplexer's settings object: the parameters it lists, the names of their values,
 * when a set value takes effect, and how settings travel through a stream, the registry and the
 * transfer functions. The tests walk the expected table in step with the GUIDs that EnumParamIds
 * returns, so an entry's position matters as much as its content. A value that is set stays
 * pending until ApplyChanges commits it, while loading and resetting take effect at once. The
 * fixture supplies a new object and two registry keys, one named after the running program and one
 * that serves as the default.
 */
#include "filter/demuxer_config.h"

#include <algorithm>
#include <filesystem>

#include "dshow/unknown.h"
#include "filter/settings_transfer.h"
#include "modconfig/storage.h"
#include "support/com_values_win32.h"

namespace test {
namespace {

using namespace vpushflt::param;
using dshow::Variant;

struct Row {
  uint32_t id;  // The GUID's first field.
  std::wstring_view name;
  VARTYPE type;
  // Numbers of several types, widened to 64 bits. A VT_BSTR row does not use it: its default must
  // be an empty string.
  int64_t default_value;
  std::string_view flags;  // Read-only or Writable; Shown.
};

// The order is that of the enumeration. 23 rows are writable and 10 read-only, and the registry
// counts in the tests below follow from that split, so a new writable row changes them too. A name
// can also be the name of a registry value, as with the latency.
constexpr Row kRows[] = {
    {0x59D26E5F, L"Stream type", VT_I4, 0, "RS"},
    {0xD7366D60, L"Stream detection completed", VT_BOOL, 0, "R"},
    {0x907B5F3C, L"SCTE35 PTS adjustment mode", VT_I4, 1, "W"},
    {0xE3FB6EC8, L"Encoders names", VT_BSTR, 0, "WS"},
    {0x1B7AD5DB, L"Playback speed adjustment", VT_BOOL, 1, "WS"},
    {0xA2649B3F, L"Adjustment method of playback speed", VT_I4, 0, "WS"},
    {0x6AFFB5BE, L"Latency value for time adjustment", VT_UI4, 50, "WS"},
    {0xB6F8F0C0, L"Size of buffer to parse data", VT_UI4, 10485760, "WS"},
    {0xD30BD4FA, L"Size of buffer to init", VT_UI4, 102400, "WS"},
    {0x8516CB77, L"Do not generate discontinuity on data drop", VT_BOOL, 1, "W"},
    {0xE23CBC75, L"Flush data delivered to decoders on discontinuity", VT_BOOL, 0, "W"},
    {0xDCAB1D54, L"Clock time delta", VT_I8, 0, "RS"},
    {0x85BF0F1F, L"Stream time delta", VT_I8, 0, "RS"},
    {0xB1F0359F, L"Buffers used", VT_UI4, 0, "RS"},
    {0x33F2DD42, L"Buffers count", VT_UI4, 0, "RS"},
    {0xC51E0176, L"Generation of PSI output", VT_BOOL, 0, "WS"},
    {0x16B4149A, L"Simple TS detect", VT_BOOL, 0, "W"},
    {0x1A1E89D0, L"Disable destroy pins", VT_BOOL, 0, "W"},
    {0x294741DF, L"Enable auto detect private", VT_BOOL, 0, "W"},
    {0xFE8522C7, L"PTS jump threshold", VT_I8, 30000000, "W"},
    {0x24283398, L"Enable input type check", VT_BOOL, 0, "W"},
    {0x6D2C0D3E, L"Select info passesd by media time", VT_I4, 0, "W"},
    {0x58A8D786, L"buffer depth", VT_I8, INT64_MAX, "W"},
    {0x8DA66676, L"buffer use", VT_I8, INT64_MAX, "W"},
    {0x929AFAEC, L"Samples count", VT_I8, 0, "R"},
    {0xD5976A8C, L"TS lost count", VT_I8, 0, "RS"},
    {0xD4B2E5AE, L"Scrambled packets count", VT_I8, 0, "RS"},
    {0x48EC4ED4, L"Forwarded PID", VT_I8, 0, "WS"},
    {0x810728A2, L"Smart seek dispatching", VT_BOOL, 0, "WS"},
    {0x1692D02F, L"Force live mode", VT_BOOL, 0, "WS"},
    {0x30E3CA48, L"Enable PTS/DTS processing", VT_BOOL, 1, "WS"},
    {0xB172607A, L"Overwrite PTS on teletext streams", VT_BOOL, 0, "W"},
    {0xB81285C2, L"PMT changes count", VT_I8, 0, "RS"},
};

// The object under test with its commit callback turned into a counter, so that a test can tell
// one commit from two or none.
struct Config : dshow::Implements<DMX::DemuxerConfig> {
  HRESULT OnChangesApplied() override {
    ++applied;
    return S_OK;
  }
  int applied = 0;
};

struct DemuxerConfig : testing::Test {
  // Asks twice: with no buffer the call returns S_FALSE and just the count, and with a buffer of
  // that size it fills in the GUIDs and returns S_OK.
  std::vector<GUID> Ids() {
    int count = 0;
    EXPECT_EQ(config->EnumParamIds(&count, nullptr), S_FALSE);
    std::vector<GUID> ids(count);
    EXPECT_EQ(config->EnumParamIds(&count, ids.data()), S_OK);
    return ids;
  }

  // The current values as text, where index i belongs to ids[i] and kRows[i]. Comparing the whole
  // vector shows a change in a neighbouring setting as well as in the one that was set.
  std::vector<std::wstring> Values() {
    std::vector<std::wstring> values;
    for (const GUID& id : Ids()) values.push_back(Get(*config, id));
    return values;
  }

  // The last part of the key is the file name of the running executable, so it is worked out at
  // run time: a program C:\bin\tests.exe gets a key that ends in tests.exe.
  static std::wstring HostKey() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return L"Software\\Varnel\\Velunda\\" + std::filesystem::path(path).filename().wstring();
  }

  dshow::ComPtr<Config> config = dshow::MakeCom<Config>();
  ScratchKey host_key{HostKey()};
  ScratchKey default_key{L"Software\\Varnel\\Velunda\\Default"};
};

TEST_F(DemuxerConfig, OffersItsParametersInOrder) {
  EXPECT_TRUE(config.As<IModuleConfigEx>() && config.As<IModuleConfig>() && config.As<IPersistStream>());
  // The interface that a query returns has to be the object's own base, not a separate object that
  // stands for it.
  EXPECT_EQ(config.As<IModuleConfigEx>().get(), static_cast<IModuleConfigEx*>(config.get()));
  const std::vector<GUID> ids = Ids();
  // An assertion, because the loop uses the same index for kRows and must not run past its end.
  ASSERT_EQ(ids.size(), std::size(kRows));
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i + 1);
    dshow::ComPtr<IParamConfig> param;
    ASSERT_EQ(config->GetParamConfig(&ids[i], param.Put()), S_OK);
    dshow::Bstr name;
    Variant value;
    BOOL read_only = FALSE, visible = FALSE;
    param->GetName(name.Put());
    param->GetDefault(&value);
    param->IsReadOnly(&read_only);
    param->IsVisible(&visible);
    EXPECT_EQ(ids[i].Data1, kRows[i].id);
    EXPECT_EQ(name.view(), kRows[i].name);
    EXPECT_EQ(value.vt, kRows[i].type);
    // Numbers are compared as decimal text, so a buffer size of 10485760 has to read "10485760"
    // whatever its variant type.
    EXPECT_EQ(TextOf(value), value.vt == VT_BSTR ? L"" : std::to_wstring(kRows[i].default_value));
    // Rebuilds the code used in the table: read-only and visible gives "RS", writable and hidden
    // gives "W".
    EXPECT_EQ(std::string(read_only ? "R" : "W") + (visible ? "S" : ""), kRows[i].flags);
  }
}

TEST_F(DemuxerConfig, NamesTheValuesOfItsChoices) {
  const std::wstring_view kStreamTypes =
      L"0 UNKNOWN|1 SYSTEM|2 PROGRAM|3 TRANSPORT|4 MPEG Video only|5 PVA|6 AUDIO|7 AC3|8 H264 Video only|"
      L"9 MPEG4 Video only|10 VC1 Video only|";
  const std::wstring_view kYesNo = L"1 Yes|0 No|";  // True is a VT_BOOL holding 1.
  const std::pair<GUID, std::wstring_view> lists[] = {
      {kStreamType, kStreamTypes},
      {kStreamDetectionCompleted, L"0 Not detected|1 Detected|"},
      {kScte35PtsAdjustmentMode,
       L"0 Do not adjust any PTS of SCTE35 messages|1 Adjust only pts_adjustment field of SCTE35 messages|"
       L"2 Rewrite all PTS values in SCTE35 messages|"},
      {kTimeAdjustMode, L"0 Adjust generated clock|1 Adjust time stamps|"},
      {kPlaybackSpeedAdjustment, kYesNo},
      {kNoDiscontinuityOnDataDrop, kYesNo},
      {kFlushOnDiscontinuity, kYesNo},
      {kGeneratePsiOutput, kYesNo},
      {kSmartSeekDispatching, kYesNo},
      {kForceLiveMode, kYesNo},
      {kPtsDtsProcessing, kYesNo},
      {kOverwriteTeletextPts, kYesNo},
  };
  for (const GUID& id : Ids()) {
    dshow::ComPtr<IParamConfig> param;
    ASSERT_EQ(config->GetParamConfig(&id, param.Put()), S_OK);
    dshow::Bstr name;
    param->GetName(name.Put());
    SCOPED_TRACE(testing::PrintToString(std::wstring(name.view())));
    int count = 0;
    std::wstring shown;
    // S_FALSE says that there is a list and how long it is. Any other answer leaves the text
    // empty, which is what a parameter missing from the table above must give.
    if (param->GetValidValues(&count, nullptr, nullptr) == S_FALSE) {
      std::vector<Variant> values(count);
      std::vector<dshow::Bstr> names(count);
      // The names arrive as raw BSTRs that the caller has to free, so each is handed to a Bstr in
      // the loop below.
      std::vector<BSTR> received(count);
      ASSERT_EQ(param->GetValidValues(&count, values.data(), received.data()), S_OK);
      for (int i = 0; i < count; ++i) {
        *names[i].Put() = received[i];
        shown += TextOf(values[i]) + L" " + std::wstring(names[i].view()) + L"|";
      }
    }
    const auto list = std::ranges::find(lists, id, &std::pair<GUID, std::wstring_view>::first);
    EXPECT_EQ(shown, list == std::end(lists) ? L"" : list->second);
  }

  // A value is converted to the type of the list before it is named.
  const struct {
    GUID id;
    Variant value;
    std::wstring_view name;
  } named[] = {
      {kStreamType, Number(VT_I4, 8), L"H264 Video only"},
      {kStreamType, Variant(L"10"), L"VC1 Video only"},
      {kPlaybackSpeedAdjustment, Number(VT_BOOL, 1), L"Yes"},
      {kPlaybackSpeedAdjustment, Number(VT_I4, 7), L"Yes"},
      {kStreamDetectionCompleted, Number(VT_BOOL, 1), L"Detected"},
      {kTimeAdjustMode, Number(VT_UI4, 1), L"Adjust time stamps"},
  };
  // The string "10" becomes the number 10, and 7 becomes a true boolean and is therefore named
  // Yes, although the list holds no 7.
  for (const auto& c : named) {
    dshow::ComPtr<IParamConfig> param;
    ASSERT_EQ(config->GetParamConfig(&c.id, param.Put()), S_OK);
    dshow::Bstr name;
    EXPECT_EQ(param->GetValueName(&c.value, name.Put()), S_OK);
    EXPECT_EQ(name.view(), c.name);
  }
}

TEST_F(DemuxerConfig, EverySettingHasAFieldOfItsOwnAndSurvivesSaving) {
  const std::vector<GUID> ids = Ids();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Row& row = kRows[i];
    if (row.flags[0] == 'R') continue;
    SCOPED_TRACE(i + 1);
    // Flipping the lowest bit gives a value that differs from the default and still fits the type:
    // 50 becomes 51, a true becomes false, and a choice of 0 becomes 1.
    const Variant value = row.type == VT_BSTR ? Variant(L"x,y") : Number(row.type, row.default_value ^ 1);
    std::vector<std::wstring> expected = Values();
    ASSERT_EQ(Set(*config, ids[i], value), S_OK);
    // Nothing may change yet, as the new value is still pending.
    ASSERT_EQ(Values(), expected);
    ASSERT_EQ(config->ApplyChanges(nullptr), S_OK);
    expected[i] = TextOf(value);
    ASSERT_EQ(Values(), expected);
  }
  const std::vector<std::wstring> changed = Values();
  const auto stream = ModuleConfig::MemoryStream();
  ASSERT_EQ(config->Save(stream.get(), TRUE), S_OK);
  ASSERT_EQ(config->SaveSettingsToRegistry(), S_OK);
  // One value for each writable row; the read-only ones are state and are not stored.
  EXPECT_EQ(host_key.Count(), 23);

  config = dshow::MakeCom<Config>();
  // Saving left the position behind the data, so loading has to start from the beginning again.
  stream->Seek({}, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(config->Load(stream.get()), S_OK);
  EXPECT_EQ(Values(), changed);
  // A load commits its settings together, not one by one.
  EXPECT_EQ(config->applied, 1);

  config = dshow::MakeCom<Config>();
  config->LoadSettingsFromRegistry();
  EXPECT_EQ(Values(), changed);
  EXPECT_EQ(config->GetEncoderNames(), L"x,y");
  // With a key of the host's own in place, the default key is neither read nor created.
  EXPECT_EQ(default_key.Count(), -1);
}

TEST_F(DemuxerConfig, ResetCommitsDefaultsAndLeavesTheStateAlone) {
  // A new object does not hold the defaults yet: its buffer size is 100000 instead of 102400, and
  // its string is null instead of empty. The two texts are joined for one comparison.
  EXPECT_EQ(Get(*config, kInitBufferSize) + Get(*config, kEncodersNames), L"100000null");
  config->SetStreamDetected(true, 3);
  EXPECT_EQ(config->ResetToDefaults(), S_OK);
  EXPECT_EQ(Get(*config, kInitBufferSize) + Get(*config, kEncodersNames), L"102400");
  // Stream type 3 followed by a detection flag of 1: a reset keeps what was detected.
  EXPECT_EQ(Get(*config, kStreamType) + Get(*config, kStreamDetectionCompleted), L"31");
  EXPECT_EQ(config->applied, 1);
}

TEST_F(DemuxerConfig, ANewHostUsesAndCompletesTheDefaultKey) {
  default_key.Write(L"Latency value for time adjustment", REG_DWORD, Raw(75));
  config->LoadSettingsFromRegistry();
  EXPECT_EQ(config->GetConfig()->m_dwLatency, 75u);
  EXPECT_EQ(default_key.Read(L"Latency value for time adjustment").second, Raw(75));
  // One less than the 23 of the saving test, where the encoder names had been given a value; in a
  // new object they are still null.
  EXPECT_EQ(default_key.Count(), 22);
  EXPECT_EQ(host_key.Count(), -1);
}

TEST_F(DemuxerConfig, KeepsTheLastTimesOfEachStream) {
  constexpr uint32_t kNone = StreamIdentifier::kUndefinedProgram;
  config->SetStreamTimes({kNone, 0, 0, 256, true}, 1, 2);
  config->SetStreamTimes({kNone, 0xE0, 0, 0, false}, 3, 4);
  config->SetStreamTimes({5, 0, 0, 256, true}, 5, 6);
  config->SetStreamTimes({6, 0, 0, 256, true}, 7, 8);
  // PID 256 was first reported without a program, and program 5 takes over that entry with times 5
  // and 6. Program 6 uses the same PID and gets an entry of its own. The last field of the
  // identifier decides whether the PID or the stream id 0xE0 names the stream.
  EXPECT_EQ(config->GetStreamTimes(),
            (std::vector<Config::StreamTimes>{{256, 5, 5, 6}, {0xE0, kNone, 3, 4}, {256, 6, 7, 8}}));
  EXPECT_EQ(config->GetConfig()->m_llLastReceivedStreamTime, 8);
}

TEST_F(DemuxerConfig, TransfersOnlyTheSettingsMeantForPeople) {
  QConfigExt written, read;
  written.m_dwLatency = 75;
  // Too large for 32 bits, so a transfer that narrows the value is noticed.
  written.m_llForwardedPid = int64_t{1} << 40;
  written.m_bEnableInputTypeCheck = written.m_bSimpleTSDetect = true;
  config->GetConfig()->m_llTsLostCount = 9;
  EXPECT_EQ(DMX::WriteSettings(config.get(), &written), S_OK);
  // A single write commits twice, so a listener must cope with more than one callback for it.
  EXPECT_EQ(config->applied, 2);
  EXPECT_FALSE(config->GetConfig()->m_bSimpleTSDetect);
  EXPECT_EQ(DMX::ReadSettings(config.get(), &read), S_OK);
  // The comparison passes although the simple detection flag and the lost count differ, so Differs
  // leaves such fields out.
  EXPECT_FALSE(QConfigExt::Differs(written, read));
  EXPECT_TRUE(read.m_bEnableInputTypeCheck);
  EXPECT_EQ(read.m_llTsLostCount, 9);

  // The choices end at 1, so 2 has to be refused.
  written.m_eTimeAdjustMode = static_cast<QConfigExt::E_TIME_ADJUST_MODE>(2);
  EXPECT_EQ(DMX::WriteSettings(config.get(), &written), E_INVALIDARG);
  EXPECT_EQ(DMX::ReadSettings(nullptr, &read), E_INVALIDARG);
}

}  // namespace
}  // namespace test

// The module's parameters, statistics and tables through IModuleConfig.
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <future>
#include <numeric>

#include "filter/module/module_graph.h"
#include "platform/text.h"
#include "support/transport.h"

namespace test {
namespace {

using Values = ModuleTest;
using dshow::Variant;

// A failed read is reported but still returns the variant, so callers go on with whatever the call
// left in it.
Variant ValueOf(IModuleConfig& config, const GUID& id) {
  Variant value;
  EXPECT_EQ(config.GetValue(&id, &value), S_OK);
  return value;
}

// Copies the elements of a one-dimensional array, so the result outlives the variant. A null array
// gives an empty vector. `T` must have the size of the element type, because the raw data is
// reinterpreted and not converted.
template <class T>
std::vector<T> ElementsOf(const VARIANT& array, VARTYPE element_type) {
  EXPECT_EQ(array.vt, VT_ARRAY | element_type);
  if (!array.parray) return {};
  const auto* first = static_cast<const T*>(array.parray->pvData);
  return {first, first + array.parray->rgsabound[0].cElements};
}

// The variant owns the new array and frees it. The vector's lower bound is 1 and not 0, so a
// reader that goes by index has to ask for the bounds. An empty list gives an array of no
// elements, which is not the same as a null array.
template <class T>
Variant ArrayOf(VARTYPE element_type, std::initializer_list<T> elements) {
  Variant array;
  array.vt = VT_ARRAY | element_type;
  array.parray = SafeArrayCreateVector(element_type, 1, elements.size());
  std::ranges::copy(elements, static_cast<T*>(array.parray->pvData));
  return array;
}

std::vector<GUID> IdsOf(IModuleConfig& config) {
  std::vector<GUID> ids(40);
  // Goes in as the room in `ids` and comes back as the number of ids written, to which the vector
  // is then cut.
  int count = ids.size();
  EXPECT_EQ(config.EnumParamIds(&count, ids.data()), S_OK);
  ids.resize(count);
  return ids;
}

// Values are kept as text in the order of the ids, so two snapshots can be compared entry by entry
// whatever the types.
std::vector<std::wstring> Snapshot(IModuleConfig& config) {
  std::vector<std::wstring> values;
  for (const GUID& id : IdsOf(config)) values.push_back(Get(config, id));
  return values;
}

/// Gives every writable parameter another value.
void ChangeAll(IModuleConfig& config) {
  for (const GUID& id : IdsOf(config)) {
    const Variant value = ValueOf(config, id);
    // Flipping the lowest bit always gives a different number: 50 becomes 51, and 0 becomes 1. The
    // result of Set is not checked, because the list also holds read-only parameters, which
    // refuse.
    Set(config, id, value.vt == VT_BSTR ? Variant(L"A,B") : Number(value.vt, value.llVal ^ 1));
  }
  EXPECT_EQ(config.ApplyChanges(nullptr), S_OK);
}

// The stream owns its memory and is rewound after the write; without that a reader would start at
// the end and find nothing.
ComPtr<IStream> StreamOf(ByteSpan bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  stream->Write(bytes.data(), bytes.size(), nullptr);
  stream->Seek({}, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Takes changed values along two ways: saved by one filter and loaded by a second through a
// stream, then read by a new filter that is given no stream at all.
TEST_F(Values, AllSettingsSurviveAStreamAndTheRegistry) {
  auto first = CreateFilter().As<IModuleConfig>();
  const auto ids = IdsOf(*first);
  ASSERT_EQ(ids.size(), 33u);
  EXPECT_TRUE(ids.front() == param::kStreamType && ids[22] == param::kBufferDepth &&
              ids.back() == param::kPmtChangesCount);
  const auto defaults = Snapshot(*first);
  ChangeAll(*first);
  const auto changed = Snapshot(*first);
  // Of the 23 writable ones, "buffer use" always reads as what is buffered.
  EXPECT_EQ(std::inner_product(defaults.begin(), defaults.end(), changed.begin(), 0, std::plus(), std::not_equal_to()),
            22);

  const auto stream = StreamOf({});
  ASSERT_EQ(first.As<IPersistStream>()->Save(stream.get(), TRUE), S_OK);
  Bytes saved(4096);
  ULONG size = 0;
  // Save leaves the position behind what it wrote, so the stream is rewound before it is read
  // back. `size` receives the true length, which has to fit the 4096 bytes of the buffer.
  stream->Seek({}, STREAM_SEEK_SET, nullptr);
  stream->Read(saved.data(), saved.size(), &size);
  {
    const auto second = CreateFilter().As<IModuleConfig>();
    // Tries each possible truncation, from an empty stream to one that lacks only its last byte.
    // None may load.
    for (size_t cut = 0; cut < size; ++cut) EXPECT_EQ(second->Load(StreamOf({saved.data(), cut}).get()), E_FAIL) << cut;
    // Commits whatever the refused loads may have left pending, so that a half-loaded value would
    // show in the snapshot below.
    second->ApplyChanges(nullptr);
    EXPECT_EQ(Snapshot(*second), defaults);
    EXPECT_EQ(second->Load(StreamOf({saved.data(), size}).get()), S_OK);
    EXPECT_EQ(Snapshot(*second), changed);
    // No ApplyChanges follows, so this reset must not be what the last filter of the test finds.
    second->ResetToDefaults();
  }
  // With this filter gone as well, the one created next can only get the changed values from the
  // registry.
  first.Reset();
  EXPECT_EQ(Snapshot(*CreateFilter().As<IModuleConfig>()), changed);
}

TEST_F(Values, WrongTypesAndNullPointersGetAnErrorCode) {
  FilterGraph host;
  IModuleConfig& config = *host.config;
  Variant value;
  EXPECT_EQ(config.GetValue(nullptr, &value), E_POINTER);
  EXPECT_EQ(config.GetValue(&param::kSdtSections, nullptr), E_POINTER);
  EXPECT_EQ(config.SetValue(&param::kStreamTypeMappings, nullptr), E_POINTER);
  // The text converts neither to a switch, nor to a number, nor to an array, so each type has to
  // refuse it.
  for (const GUID& id : {param::kForceLiveMode, param::kPtsJumpThreshold, param::kPtsDtsProcessing,
                         param::kOverwriteTeletextPts, param::kStreamTypeMappings}) {
    EXPECT_EQ(Set(config, id, Variant(L"much")), DISP_E_TYPEMISMATCH);
  }
  // The refused text must not have touched the value that was there before.
  EXPECT_EQ(host.Value(param::kPtsDtsProcessing), 1);
  // Text that reads as a number is converted and taken; S_FALSE tells the caller that the type was
  // not the parameter's own.
  EXPECT_EQ(Set(config, param::kPtsJumpThreshold, Variant(L"70")), S_FALSE);

  const GUID& mappings = param::kStreamTypeMappings;
  // The type says array but the pointer is null, which must be caught before the array is looked
  // at.
  EXPECT_EQ(Set(config, mappings, Number(VT_ARRAY | VT_I4, 0)), E_INVALIDARG);
  EXPECT_EQ(Set(config, mappings, ArrayOf<BSTR>(VT_BSTR, {nullptr, nullptr})), DISP_E_TYPEMISMATCH);
  // Mappings come in pairs of a stream type and the type to treat it as. Here 0x91 has no partner.
  EXPECT_EQ(Set(config, mappings, ArrayOf<LONG>(VT_I4, {0x90, 3, 0x91})), DISP_E_BADINDEX);
  // The count is right, but 0x10000 lies above the range of a stream type, and it must be refused
  // rather than cut down to 0.
  EXPECT_EQ(Set(config, mappings, ArrayOf<LONG>(VT_I4, {0x90, 0x10000})), DISP_E_OVERFLOW);
  // No pairs at all is a valid setting, unlike the null array above.
  EXPECT_EQ(Set(config, mappings, ArrayOf<LONG>(VT_I4, {})), S_OK);
}

ComPtr<IParamConfig> ParamOf(IModuleConfig& config, const GUID& id) {
  ComPtr<IParamConfig> param;
  EXPECT_EQ(config.GetParamConfig(&id, param.Put()), S_OK);
  return param;
}

TEST_F(Values, EveryParameterAnswersInTheTypeOfItsValue) {
  FilterGraph host;
  IModuleConfig& config = *host.config;
  int listed = 0;
  for (const GUID& id : IdsOf(config)) {
    const ComPtr<IParamConfig> param = ParamOf(config, id);
    dshow::Bstr parameter;
    param->GetName(parameter.Put());
    // Names the parameter in each failure message, since the loop's checks look the same for all
    // of them.
    SCOPED_TRACE(testing::PrintToString(std::wstring(parameter.view())));
    const VARTYPE type = ValueOf(config, id).vt;
    Variant pending, fallback;
    EXPECT_EQ(param->GetValue(&pending, FALSE), S_OK);
    EXPECT_EQ(param->GetDefault(&fallback), S_OK);
    EXPECT_EQ(pending.vt, type);
    EXPECT_EQ(fallback.vt, type);

    int count = 0;
    // The first call passes no arrays and only asks for the count. S_FALSE marks a parameter that
    // has a list of values; the others have nothing more to check.
    if (param->GetValidValues(&count, nullptr, nullptr) != S_FALSE) continue;
    ++listed;
    std::vector<Variant> values(count);
    // Raw strings, because the call fills a plain array of them; the loop below takes each one
    // over.
    std::vector<BSTR> received(count);
    ASSERT_EQ(param->GetValidValues(&count, values.data(), received.data()), S_OK);
    for (int i = 0; i < count; ++i) {
      // Takes ownership of the received string, which is freed at the end of the round.
      dshow::Bstr name;
      *name.Put() = received[i];
      Variant found;
      EXPECT_EQ(param->GetValueByName(name.get(), &found), S_OK);
      // Packs both types into one comparison: the listed value and the one found by name must each
      // have the parameter's type.
      EXPECT_EQ(Raw(values[i].vt, found.vt), Raw(type, type)) << i;
      EXPECT_EQ(TextOf(found), TextOf(values[i]));
    }
  }
  // Keeps the test from passing with the list checks skipped, should GetValidValues stop answering
  // S_FALSE.
  EXPECT_EQ(listed, 12);
}

TEST_F(Values, AnIdThatIsNoParameterIsRefusedAlikeByGetAndSet) {
  FilterGraph host;
  IModuleConfig& config = *host.config;
  // The id that the filter sets on encoders is none of its own parameters.
  for (const GUID& id : {vpushflt::Guid("0BADF00D-0000-4000-8000-000000000000"), param::kEncoderSpliceTime}) {
    // Starts out filled, so the check for VT_EMPTY below shows that a refused GetValue clears what
    // it was given.
    Variant value = Number(VT_I8, 1);
    EXPECT_EQ(Set(config, id, value), E_INVALIDARG);
    EXPECT_EQ(config.GetValue(&id, &value), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    IParamConfig* none = nullptr;
    EXPECT_EQ(config.GetParamConfig(&id, &none), E_INVALIDARG);
    EXPECT_EQ(config.HasParam(&id), S_FALSE);
  }
}

// The cases build on one another in a single host. A refused value must leave what the case before
// it set: "soon" is turned down, and the latency still reads 75 from the row above.
TEST_F(Values, AValueThatConvertsIsTakenWithSFalse) {
  FilterGraph host;
  IModuleConfig& config = *host.config;
  const SetCase cases[] = {
      {param::kEncodersNames, Number(VT_I4, 42), S_FALSE, L"42"},
      {param::kEncodersNames, Variant(L"A,B"), S_OK, L"A,B"},
      {param::kEncodersNames, Number(VT_NULL, 0), DISP_E_TYPEMISMATCH, L"A,B"},
      {param::kLatency, Variant(L"75"), S_FALSE, L"75"},
      {param::kLatency, Variant(L"soon"), DISP_E_TYPEMISMATCH, L"75"},
      {param::kPlaybackSpeedAdjustment, Number(VT_I4, 0), S_FALSE, L"0"},
      {param::kTimeAdjustMode, Number(VT_UI4, 1), S_FALSE, L"1"},
      {param::kTimeAdjustMode, Number(VT_I4, 2), E_INVALIDARG, L"1"},
      {param::kScte35PtsAdjustmentMode, Variant(L"2"), S_FALSE, L"2"},
      {param::kForwardedPid, Number(VT_I4, 256), S_FALSE, L"256"},
      {param::kPtsJumpThreshold, Number(VT_UI4, 70), S_FALSE, L"70"},
      {param::kForceLiveMode, Number(VT_I4, 1), S_FALSE, L"1"},
      {param::kStreamType, Number(VT_I4, 3), E_ACCESSDENIED, L"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Read before the change, so that the check below shows the value converted to the parameter's
    // type and not stored in the type it came in.
    const VARTYPE type = ValueOf(config, c.id).vt;
    EXPECT_EQ(Set(config, c.id, c.value), c.result);
    EXPECT_EQ(config.ApplyChanges(nullptr), S_OK);
    const Variant now = ValueOf(config, c.id);
    EXPECT_EQ(now.vt, type);
    EXPECT_EQ(TextOf(now), c.then);
  }
}

// The answer to the same query changes during the filter's life, so a client cannot rely on an
// earlier one after the setting has changed.
TEST_F(Values, ClockIsOfferedOnlyWithSpeedAdjustment) {
  FilterGraph host;
  EXPECT_TRUE(host.filter.As<IReferenceClock>());
  host.Configure(param::kPlaybackSpeedAdjustment, VT_BOOL, false);
  EXPECT_FALSE(host.filter.As<IReferenceClock>());
}

/// Changes a setting as a stream or the registry does: past the filter's `SetValue`.
void LoadSwitch(IModuleConfig& config, const GUID& id, bool on) {
  ComPtr<IParamConfig> parameter;
  config.GetParamConfig(&id, parameter.Put());
  const Variant value = Number(VT_BOOL, on);
  EXPECT_EQ(parameter->SetValue(&value, FALSE), S_OK);
  EXPECT_EQ(config.ApplyChanges(nullptr), S_OK);
}

/// Keeps the time of the sink's latest timed sample in `time`.
void WatchTime(SinkPin& sink, REFERENCE_TIME& time) {
  sink.on_sample = [&time](IMediaSample& sample) {
    REFERENCE_TIME stop;
    sample.GetTime(&time, &stop);
    return S_OK;
  };
}

TEST_F(Values, PauseInTheInputMovesTheTimesOnlyInLiveMode) {
  // In units of 100 ns, a frame lasts 40 ms and the threshold is 200 ms.
  constexpr REFERENCE_TIME kFrame = 400'000, kThreshold = 2'000'000;
  const struct { bool own_clock, forced; } cases[] = {{false, false}, {false, true}, {true, false}};
  for (const auto& [own_clock, forced] : cases) {
    FilterGraph host;
    // Live mode comes about in two ways, each tried alone: the graph runs on the filter's own
    // clock, or the setting forces it. The first case has neither.
    host.graph.As<IMediaFilter>()->SetSyncSource(own_clock ? host.filter.As<IReferenceClock>().get() : nullptr);
    host.Configure(param::kPtsJumpThreshold, VT_I8, kThreshold);
    LoadSwitch(*host.config, param::kForceLiveMode, forced);
    REFERENCE_TIME last = 0;
    WatchTime(host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}), last);
    const Bytes stream = ReadFile(TransportClip());
    const size_t half = stream.size() / 2;
    host.Run();
    host.Push(ByteSpan(stream).first(half));
    // 2 * 2,000,000 / 10,000 gives 400 ms, twice the threshold, so the pause counts as a jump with
    // time to spare.
    Sleep(2 * kThreshold / 10'000);
    host.Play(ByteSpan(stream).subspan(half));
    // The limit is 50 * 400,000 + 2,000,000 = 22,000,000, or 2.2 s. The clip's own times are
    // expected to end below it; only times moved by the pause get past it.
    EXPECT_EQ(last > 50 * kFrame + kThreshold, own_clock || forced) << last;
  }
}

TEST_F(Values, LoadedTeletextSettingGivesTeletextTheVideosTimes) {
  Multiplex multiplex;
  // PTS run at 90 kHz, so 3600 ticks make 40 ms and the loop adds 25 frames, one second of video.
  // Each teletext packet is stamped 45,000 ticks, half a second, after its video frame.
  for (uint64_t pts = 90'000; pts < 180'000; pts += 3600) {
    multiplex.AddPes(kVideoPid, Pes(0xE0, RandomBytes(500), pts))
        .AddPes(0x200, Pes(0xBD, Bytes(170, 0xFF), pts + 45'000));
  }
  for (const bool overwrite : {true, false}) {
    FilterGraph host;
    LoadSwitch(*host.config, param::kOverwriteTeletextPts, overwrite);
    REFERENCE_TIME video = 0, teletext = 0;
    WatchTime(host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}), video);
    WatchTime(host.MapPid(0x200, MEDIA_ELEMENTARY_STREAM,
                          {MEDIATYPE_Stream, dshow::FourCcSubtype(MAKEFOURCC('D', 'V', 'B', 'T'))}),
              teletext);
    host.Play(multiplex.bytes());
    // The last pair is stamped 176,400 and 221,400. Left alone, the 45,000 ticks between them
    // become 45,000 * 1000 / 9 = 5,000,000 units of 100 ns; overwritten, the teletext carries the
    // video's time.
    EXPECT_EQ(teletext - video, overwrite ? 0 : 5'000'000);
  }
}

// SetValue acts on the stream at once although the committed value still reads as before.
// DiscardChanges has to undo that effect too, and only ApplyChanges makes the new value the one
// that is read and saved.
TEST_F(Values, DiscardChangesTakesBackWhatSetValuePassedOnAtOnce) {
  const std::string path = TransportClip();
  const int64_t last_pts = Ffprobe(path, "-show_packets -select_streams v").back().Number("pts");
  const Bytes stream = ReadFile(path);
  enum class Then { kNothing, kDiscard, kApply };
  // In this order, since each host starts from what the one before saved.
  const struct {
    Then then;
    bool times_as_received, committed;
  } cases[] = {{Then::kNothing, true, true}, {Then::kDiscard, false, true}, {Then::kApply, true, false}};
  for (const auto& [then, times_as_received, committed] : cases) {
    {
      // Scoped so that this filter is gone before a new one reads the registry below.
      FilterGraph host;
      EXPECT_EQ(Set(*host.config, param::kPtsDtsProcessing, Number(VT_BOOL, false)), S_OK);
      if (then == Then::kDiscard) {
        EXPECT_EQ(host.config->DiscardChanges(), S_OK);
      } else if (then == Then::kApply) {
        EXPECT_EQ(host.config->ApplyChanges(nullptr), S_OK);
      }
      EXPECT_EQ(host.Value(param::kPtsDtsProcessing), committed);
      REFERENCE_TIME last = 0;
      WatchTime(host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}), last);
      host.Play(stream);
      // Compares against the PTS turned from 90 kHz into 100 ns units, where 90,000 ticks become
      // 10,000,000. Equal means that the filter passed the time on as it was received.
      EXPECT_EQ(last == last_pts * 1000 / 9, times_as_received) << last;
    }
    // A new filter starts from what was saved, so only the applied change may show here.
    EXPECT_EQ(ValueOf(*CreateFilter().As<IModuleConfig>(), param::kPtsDtsProcessing).boolVal != 0, committed);
  }
}

TEST_F(Values, StreamTypeMappingMakesAPrivateTypeKnown) {
  constexpr uint8_t kPrivateType = 0xE5, kMpegAudioType = 3;
  Multiplex multiplex;
  ForEachChunk(StreamBytes(TransportClip(), "a:0"), 2304, [&](ByteSpan frames) {
    // The tables are repeated before each chunk of audio. The only stream they announce has the
    // private type, so without a mapping there is nothing to make a pin for.
    multiplex.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kAudioPid, {{kPrivateType, kAudioPid}}));
    multiplex.AddPes(kAudioPid, Pes(0xC0, frames, 0), 0);
  });
  for (const bool mapped : {false, true}) {
    FilterGraph host;
    // Set before any data, so that the type is already mapped when the PMT is first read.
    if (mapped) Set(*host.config, param::kStreamTypeMappings, ArrayOf<BYTE>(VT_UI1, {kPrivateType, kMpegAudioType}));
    host.Play(multiplex.bytes());
    // The number of pins also checks the mapping itself, as the result of Set is not looked at.
    EXPECT_EQ(host.OutputPins().size(), mapped ? 1u : 0u);
  }
}

TEST_F(Values, ThePsiTextIsJsonWithThePatAndThePmts) {
  FilterGraph host;
  host.Play(ReadFile(Encode("french.ts", "-c:v mpeg2video -c:a mp2 -metadata:s:a language=fra")));
  const Variant value = ValueOf(*host.config, param::kPsiText);
  // The string's stated length includes a closing NUL, so a reader that goes by the length gets
  // one character more than the JSON text.
  EXPECT_TRUE(dshow::Bstr::View(value.bstrVal).ends_with(L'\0'));
  rapidjson::Document json;
  ASSERT_FALSE(json.Parse(platform::ToUtf8(value.bstrVal).c_str()).HasParseError());
  // A path that does not exist gives -1, so a missing entry shows up as a wrong number.
  // GetWithDefault also adds the missing value to the document.
  const auto number = [&](const char* path) { return rapidjson::Pointer(path).GetWithDefault(json, -1).GetInt(); };
  // Counted before the lookups, because a lookup that misses could add a member of its own.
  EXPECT_EQ(json.MemberCount(), 2u);
  EXPECT_EQ(number("/PAT/0/table_id"), 0);
  // The three letters of the code are read as one number: 0x66, 0x72 and 0x61 are "fra". Element 1
  // is the audio, the second stream of the programme.
  EXPECT_EQ(number("/PMT/0/program_elements/1/descriptors/0/entries/0/ISO_639_language_code"), 0x667261);
}

TEST_F(Values, APinsNameEndsInTheLanguageThatThePmtGivesItsStream) {
  FilterGraph host;
  host.Play(ReadFile(Encode("french.ts", "-c:v mpeg2video -c:a mp2 -metadata:s:a language=fra")));
  EXPECT_EQ(NameOf(*host.OutputPin(MEDIATYPE_Audio)), L"Audio (PID 257 @ Prog# 1) lang:fra");
  // The PMT gives the video no language, so its name ends without the suffix.
  EXPECT_EQ(NameOf(*host.OutputPin(MEDIATYPE_Video)), L"Video (PID 256 @ Prog# 1)");
}

TEST_F(Values, StatisticsTablesAndTimesReadCorrectlyWhileDataFlows) {
  const std::string path = TransportClip();
  const Bytes tdt = Hex("70 7005 E489 120000");
  const Bytes eit =
      LongSection({.table_id = 0x4E, .private_indicator = true}, Hex("0001 FF01 00 4E  0007 E489120000 003000 8000"));
  // Unlike the TDT above, a TOT ends in a CRC, so one is added here and the section must come back
  // with it.
  const Bytes tot = WithCrc(Hex("73 700B E489 120000 F000"));
  const Bytes stream =
      Join({ReadFile(path), Multiplex().AddSection(0x14, tdt).AddSection(0x14, tot).AddSection(0x12, eit).bytes()});
  FilterGraph host;
  IModuleConfig& config = *host.config;
  const auto numbers = [&](const GUID& id) { return ElementsOf<int64_t>(ValueOf(config, id), VT_I8); };
  // The array's elements are typed as signed bytes but read as unsigned, so that they compare
  // directly with the bytes sent.
  const auto section = [&](const VARIANT& value) { return ElementsOf<uint8_t>(value, VT_I1); };
  const auto sections = [&](const GUID& id) { return ElementsOf<Variant>(ValueOf(config, id), VT_VARIANT); };
  // Before any data there is no section to give, and the read still succeeds, with a null array.
  EXPECT_EQ(ValueOf(config, param::kTotSection).parray, nullptr);
  EXPECT_EQ(ValueOf(config, param::kEitSections).parray, nullptr);

  // The first pass only makes the pins appear, so that video and audio can be connected before the
  // graph runs again.
  host.Play(stream);
  for (const GUID& major : {MEDIATYPE_Video, MEDIATYPE_Audio}) host.AddSink(*host.OutputPin(major));
  host.Run();
  // Pushes from another thread in samples of one packet, while this thread keeps reading. The
  // values read meanwhile are dropped; only a failed read is reported.
  auto pushing = std::async(std::launch::async, [&] { return host.Push(stream, 188); });
  while (pushing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    for (const GUID& id : {param::kPidCounters, param::kSdtSections, param::kStreamTimes, param::kPsiText})
      ValueOf(config, id);
    Snapshot(config);
  }
  // One sample per packet makes the count equal to the stream's packets. The first pass is not in
  // it, so the count starts anew with each run.
  EXPECT_EQ(host.Value(param::kSamplesCount), std::ssize(stream) / 188);
  EXPECT_EQ(host.Value(param::kBuffersCount), 320);
  EXPECT_EQ(host.Value(param::kScrambledPacketsCount), 0);
  EXPECT_EQ(host.Value(param::kTsLostCount), 0);

  EXPECT_EQ(section(ValueOf(config, param::kTdtSection)), tdt);
  EXPECT_EQ(section(ValueOf(config, param::kTotSection)), tot);
  EXPECT_EQ(section(sections(param::kEitSections).at(0)), eit);
  EXPECT_EQ(section(sections(param::kSdtSections).at(0)).at(0), 0x42);
  EXPECT_EQ(section(sections(param::kNitSections).at(0)).at(0), 0x40);
  const auto names = numbers(param::kServiceNames);
  ASSERT_EQ(names.size(), 2u);
  dshow::Bstr name;
  *name.Put() = reinterpret_cast<BSTR>(names[1]);
  EXPECT_EQ(names[0], 1);
  EXPECT_EQ(name.view(), L"Weather");

  const auto times = numbers(param::kStreamTimes);
  // Three numbers for each of the two connected streams, the third of which tells the stream.
  ASSERT_EQ(times.size(), 6u);
  const int64_t last_pts = Ffprobe(path, "-show_packets -select_streams v").back().Number("pts");
  // The 50th frame starts at 49 * 400,000 = 19,600,000, and one frame either way is allowed.
  EXPECT_NEAR(times[0], 49 * 400'000, 400'000);
  EXPECT_EQ(times[1], last_pts * 1000 / 9);
  EXPECT_EQ(times[2], 0x10000 + kVideoPid);

  // Two packets of the video go missing.
  const ByteSpan start = ByteSpan(stream).first(100 * 188);
  host.Stop();
  // Stopping must drop the times; the counters checked below come from the run that follows.
  EXPECT_EQ(numbers(param::kStreamTimes).size(), 0u);
  host.Run();
  host.Push(start.first(10 * 188));
  // Leaves out packets 10 and 11 of the hundred.
  host.Push(start.subspan(12 * 188));
  EXPECT_GT(host.Value(param::kTsLostCount), 0);
  const auto counters = numbers(param::kPidCounters);
  ASSERT_EQ(counters.size(), 4u);
  for (size_t i = 0; i < counters.size(); i += 2) {
    // Counters are pairs of a count and a stream id. The comparison holds both ways: the video
    // must have lost something, and the other stream must not.
    EXPECT_EQ(counters[i] > 0, counters[i + 1] == 0x10000 + kVideoPid) << counters[i];
  }
  host.Stop();
}

/// Packets of random bytes, their headers included, but for the sync byte if `sync` says so.
Bytes RandomPackets(size_t count, uint32_t seed, bool sync) {
  Bytes packets = RandomBytes(count * 188, seed);
  for (size_t at = 0; sync && at < packets.size(); at += 188) packets[at] = 0x47;
  return packets;
}

TEST_F(Values, CountersAreCountsAndBufferUseIsThePlayTimeHeldWhateverTheInput) {
  // Checks that no count is negative and none exceeds `most`. The pid counters come in pairs, so
  // only the even entries are counts.
  const auto expect_counts = [](FilterGraph& host, int64_t most) {
    for (const GUID& id : {param::kTsLostCount, param::kScrambledPacketsCount, param::kPmtChangesCount}) {
      EXPECT_GE(host.Value(id), 0);
      EXPECT_LE(host.Value(id), most);
    }
    const auto counters = ElementsOf<int64_t>(ValueOf(*host.config, param::kPidCounters), VT_I8);
    for (size_t i = 0; i < counters.size(); i += 2) {
      EXPECT_GE(counters[i], 0);
      EXPECT_LE(counters[i], most);
    }
  };
  for (const bool sync : {false, true}) {
    FilterGraph host;
    host.Run();
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      EXPECT_EQ(host.Push(RandomPackets(100, seed, sync), 188), S_OK);
      // The limit is the number of packets pushed so far: after the third seed, no counter may be
      // above 300.
      expect_counts(host, 100 * seed);
    }
    host.Stop();
  }
  const Bytes clip = ReadFile(TransportClip());
  FilterGraph host;
  host.Play(clip);
  RendererPin& sink = host.AddSink(*host.OutputPin(MEDIATYPE_Video));
  // Set before the graph runs, so that the sink holds on to samples from the start and play time
  // piles up.
  sink.held = true;
  host.Run();
  // Pacing keeps to no depth by default, yet what the sink holds is play time held.
  auto pushing = std::async(std::launch::async, [&] { return host.Push(clip, 1316); });
  // Accepts between 1 and 2.5 s in units of 100 ns. This is no ASSERT, since leaving the test here
  // would make the future wait for a push that the held sink may block.
  EXPECT_TRUE(Eventually([&] {
    const int64_t use = host.Value(param::kBufferUse);
    return use >= 10'000'000 && use <= 25'000'000;
  })) << host.Value(param::kBufferUse);
  // The clip is whole, so each of these counts has to be exactly zero.
  expect_counts(host, 0);
  // Has to come before `get`, which otherwise could wait for ever on the blocked push.
  sink.held = false;
  EXPECT_EQ(pushing.get(), S_OK);
  host.Stop();
}

TEST_F(Values, AChangedSettingLeavesTheFilterDirtyUntilItIsSavedOrLoaded) {
  FilterGraph host;
  const auto persist = host.filter.As<IPersistStream>();
  // The flag says whether this save counts as the one that makes the filter clean. The stream is
  // returned rewound, ready to load.
  const auto save = [&](BOOL clear_dirty) {
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
    EXPECT_EQ(persist->Save(stream.get(), clear_dirty), S_OK);
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    return stream;
  };
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  // Holds the settings from before any change and is not read until the end, where loading it
  // brings the latency back from 75 to 50.
  const ComPtr<IStream> saved = save(FALSE);
  // Statistics, and settings given the values that they have, change nothing that is saved.
  host.Play(ReadFile(TransportClip()));
  host.Configure(param::kLatency, VT_UI4, host.Value(param::kLatency));
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  host.Configure(param::kLatency, VT_UI4, 75);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // A copy saved without clearing must leave the filter dirty; only the next save, with TRUE,
  // clears it.
  save(FALSE);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  save(TRUE);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  // Whether a parameter is visible is part of what is saved, so changing that alone makes the
  // filter dirty too.
  EXPECT_EQ(ParamOf(*host.config, param::kForwardedPid)->SetVisible(FALSE), S_OK);
  EXPECT_EQ(host.config->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  EXPECT_EQ(persist->Load(saved.get()), S_OK);
  // A load replaces the settings by saved ones, so nothing is left to save, although the filter
  // was dirty just before.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  EXPECT_EQ(host.Value(param::kLatency), 50);
}

}  // namespace
}  // namespace test

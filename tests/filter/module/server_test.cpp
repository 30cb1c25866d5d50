// The module as a file and as a COM server.
#include <algorithm>
#include <cstdarg>
#include <numeric>
#include <set>

#include "filter/module/module_graph.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace test {
namespace {

using Server = ModuleTest;

/// The path of a file beside the module.
std::wstring Beside(const wchar_t* name) {
  // An HMODULE names the loaded file, so swapping its last component gives a path that doesn't
  // depend on the working directory.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(Module(), path, MAX_PATH);
  return std::filesystem::path(path).replace_filename(name);
}

// Runs `command` to its end and returns its exit status. The string is taken by value because
// CreateProcessW may write into the buffer it is given. A process that can't start gives
// 0xFFFFFFFF, so it passes neither for the success (0) nor for the refusal (1) that the tests
// expect.
DWORD Execute(std::wstring command) {
  STARTUPINFOW startup{.cb = sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return ~0;
  DWORD status = 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// An HMODULE is the base address of the mapped image, so the relative addresses in the PE headers
// need only be added to it, with no translation through the section table. Address 0 is the DOS
// header.
template <class T>
const T* InImage(DWORD address) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(Module()) + address);
}

// Goes from the DOS header through `e_lfanew` to the NT headers, and from there to the table that
// data directory `index` points at.
template <class T>
const T* Directory(int index) {
  const auto* headers = InImage<IMAGE_NT_HEADERS>(InImage<IMAGE_DOS_HEADER>(0)->e_lfanew);
  return InImage<T>(headers->OptionalHeader.DataDirectory[index].VirtualAddress);
}

// Says whether the filter mapper finds the filter by its registered types, from a transport stream
// to the given output. MERIT_DO_NOT_USE as the lower limit also lets in filters that automatic
// graph building passes over. The match is exact, so a filter registered with wildcard types
// doesn't count.
bool MapperLists(REFGUID output_major, REFGUID output_subtype) {
  ComPtr<IFilterMapper2> mapper;
  mapper.Create(CLSID_FilterMapper2);
  // The mapper counts pairs of major type and subtype, so these two GUIDs are passed as 1 type.
  const GUID input[] = {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE};
  const GUID output[] = {output_major, output_subtype};
  ComPtr<IEnumMoniker> monikers;
  mapper->EnumMatchingFilters(monikers.Put(), 0, TRUE, MERIT_DO_NOT_USE, TRUE, 1, input, nullptr, nullptr, FALSE, TRUE,
                              1, output, nullptr, nullptr);
  // The enumerator may stay null when nothing matches, hence the check before `Next`.
  for (ComPtr<IMoniker> moniker; monikers && monikers->Next(1, moniker.Put(), nullptr) == S_OK;) {
    ComPtr<IPropertyBag> properties;
    moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, properties.PutVoid());
    dshow::Variant name;
    if (properties->Read(L"FriendlyName", &name, nullptr) == S_OK && TextOf(name) == L"Velunda") return true;
  }
  return false;
}

TEST_F(Server, ExportsItsSixNamesAndImportsOnlyWindows) {
  const auto* exports = Directory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
  std::set<std::string> names;
  for (const DWORD name : std::span(InImage<DWORD>(exports->AddressOfNames), exports->NumberOfNames)) {
    names.insert(InImage<char>(name));
  }
  EXPECT_EQ(names, (std::set<std::string>{"CreateVPUSHFLT", "DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                          "DllUnregisterServer", "g_qlog"}));
  // Functions exported by ordinal alone have no entry among the names. With six names, a seventh
  // such function would make this count 7.
  EXPECT_EQ(exports->NumberOfFunctions, names.size());

  const char* const kWindows[] = {"advapi32", "comctl32", "dbghelp",  "gdi32",  "kernel32", "msimg32", "msvcrt",
                                  "ole32",    "oleaut32", "netapi32", "user32", "version",  "winmm"};
  // The import table carries no length; a descriptor whose `Name` is 0 ends it.
  for (auto* import = Directory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT); import->Name; ++import) {
    const auto is_it = [&](std::string name) {
      return platform::EqualsIgnoringCase(name + ".dll", InImage<char>(import->Name));
    };
    EXPECT_TRUE(std::ranges::any_of(kWindows, is_it)) << InImage<char>(import->Name);
  }
  EXPECT_EQ(platform::ModuleVersion(Export<void*>("CreateVPUSHFLT")), "2.5.0.251117");
}

TEST_F(Server, Regsvr32MakesItKnownToComAndTheMapperAndRemovesItAgain) {
  const std::wstring path = L'"' + Beside(L"vpushflt.ax") + L'"';
  const auto has_filter_key = [] {
    HKEY key = nullptr;
    RegOpenKeyW(HKEY_CLASSES_ROOT, L"Filter\\{668EE184-FD2D-4C72-8E79-439A35B438DE}", &key);
    return key && RegCloseKey(key) == ERROR_SUCCESS;
  };
  // The second round registers over existing entries, which must succeed as well. One removal
  // below must then undo both.
  for (int round = 0; round < 2; ++round) ASSERT_EQ(Execute(L"regsvr32 /s " + path), 0u);
  EXPECT_TRUE(has_filter_key());
  EXPECT_TRUE(MapperLists(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3));
  EXPECT_TRUE(MapperLists(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO));
  {
    // This scope releases the filter and its pages before the module is unregistered. The filter
    // is created through COM here, not through the module's export, so this depends on the
    // registration just made.
    ComPtr<ISpecifyPropertyPages> filter;
    ASSERT_EQ(filter.Create(CLSID_Velunda), S_OK);
    CAUUID pages;
    ASSERT_EQ(filter->GetPages(&pages), S_OK);
    // The caller owns the array from `GetPages`. It is taken over before the count is asserted, as
    // a failing ASSERT leaves the function at once.
    const dshow::TaskPtr<GUID> ids(pages.pElems);
    ASSERT_EQ(pages.cElems, 2u);
    for (const auto& [id, title] : {std::pair(ids.get()[0], L"About"), std::pair(ids.get()[1], L"Main")}) {
      ComPtr<IPropertyPage> page;
      ASSERT_EQ(page.Create(id), S_OK);
      IUnknown* object = filter.get();
      EXPECT_EQ(page->SetObjects(1, &object), S_OK);
      PROPPAGEINFO info{};
      EXPECT_EQ(page->GetPageInfo(&info), S_OK);
      EXPECT_STREQ(dshow::TaskPtr<wchar_t>(info.pszTitle).get(), title);
    }
  }
  ASSERT_EQ(Execute(L"regsvr32 /s /u " + path), 0u);
  EXPECT_FALSE(has_filter_key());
  EXPECT_FALSE(MapperLists(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3));
  EXPECT_EQ(ComPtr<IBaseFilter>().Create(CLSID_Velunda), REGDB_E_CLASSNOTREG);
}

TEST_F(Server, CanUnloadOnceEverythingIsReleasedInAnyOrder) {
  std::vector<size_t> order(5);
  // `next_permutation` reports the end when it wraps round to ascending order, so only a start at
  // 0, 1, 2, 3, 4 takes the loop through all 120 orders.
  std::iota(order.begin(), order.end(), 0);
  do {
    std::vector<ComPtr<IUnknown>> held;
    {
      FilterGraph host;
      const auto removed = host.CreatePin(L"Removed");
      const auto kept = host.CreatePin(L"Kept");
      ComPtr<IEnumPIDMap> mappings;
      removed.As<IMPEG2PIDMap>()->EnumPIDMap(mappings.Put());
      ComPtr<IParamConfig> parameter;
      host.config->GetParamConfig(&param::kLatency, parameter.Put());
      // The pin is deleted while `removed` and the enumerator of its mappings still refer to it,
      // so `mappings` outlives its pin's place in the filter.
      host.demultiplexer->DeleteOutputPin(std::wstring(L"Removed").data());
      // One reference each to the graph, an enumerator, a parameter, a pin and the clock. Once
      // `host` is gone, these alone keep the module in use, so whichever is released last must
      // still hold it: five times S_FALSE, then S_OK.
      held = {host.graph, mappings, parameter, kept.As<IMediaPosition>(), host.filter.As<IReferenceClock>()};
    }
    for (const size_t index : order) {
      ASSERT_EQ(CanUnload(), S_FALSE);
      held[index].Reset();
    }
    ASSERT_EQ(CanUnload(), S_OK);
  } while (std::ranges::next_permutation(order).found);
}

TEST_F(Server, HostThatFreesItAndCreatesItAgainKeepsItsThreadSlots) {
  // A copy under another name loads as a module of its own, which this program does not hold. Each round is what a
  // graph builder does that frees its unused libraries: load, create, join a graph, release, free.
  const TempFolder folder;
  std::filesystem::copy_file(Beside(L"vpushflt.ax"), folder.Native("again.ax"));
  // Takes a slot and returns it at once, so asking uses none up. The comparison at the end relies
  // on TlsAlloc giving the same index while the same slots are taken.
  const auto next_free_slot = [] {
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
  };
  DWORD after_first = 0;
  for (int round = 0; round < 20; ++round) {
    const HMODULE module = LoadLibraryW(folder.Native("again.ax").c_str());
    // The filter and graph must be gone before FreeLibrary, since releasing them runs code in the
    // module.
    ASSERT_TRUE(module);
    {
      const auto create = reinterpret_cast<vpushflt::CreateFilter>(
          reinterpret_cast<void (*)()>(GetProcAddress(module, "CreateVPUSHFLT")));
      const ComPtr<IBaseFilter> filter = create();
      ComPtr<IGraphBuilder> graph;
      ASSERT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
      ASSERT_EQ(graph->AddFilter(filter.get(), L"Velunda"), S_OK);
      ASSERT_EQ(graph->RemoveFilter(filter.get()), S_OK);
    }
    const auto can_unload =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_EQ(can_unload(), S_OK);
    FreeLibrary(module);
    // The first round sets the mark, so slots that system libraries take once and keep don't count
    // against the module.
    if (round == 0) after_first = next_free_slot();
  }
  // Some thousand slots in all: had each round kept one, a host would run out, and the next load end the process.
  EXPECT_EQ(next_free_slot(), after_first);
}

TEST_F(Server, AggregatedFilterTakesOnTheOuterIdentity) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Export<LPFNGETCLASSOBJECT>("DllGetClassObject")(CLSID_Velunda, IID_IClassFactory, factory.PutVoid()), S_OK);
  const auto identity = dshow::MakeCom<SinkFilter>().As<IUnknown>();
  ComPtr<IUnknown> inner;
  // COM lets an aggregated object be requested only as IUnknown. `inner` is the object's own
  // IUnknown, while the interfaces queried from it hand their IUnknown requests to the outer
  // object, which the next check compares.
  ASSERT_EQ(factory->CreateInstance(identity.get(), IID_IUnknown, inner.PutVoid()), S_OK);
  EXPECT_EQ(inner.As<IModuleConfig>().As<IUnknown>(), identity);
  EXPECT_TRUE(PinOf(*inner.As<IBaseFilter>(), PINDIR_INPUT));
  EXPECT_FALSE(inner.As<IAMPushSource>());
}

// The log entry is a plain function pointer that can't carry a capture, so the lines are gathered
// in a global.
std::string g_lines;

INT64 RecordLine(INT32, UINT32, const char*, const char*, const char*, UINT32, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  g_lines += platform::FormatV(format, arguments) + '\n';
  va_end(arguments);
  return 0;
}

TEST_F(Server, HostsLogEntryReceivesTheFiltersLines) {
  // The export is a variable, so GetProcAddress yields the address of the pointer, and assigning
  // through it redirects the module's log.
  auto& entry = *Export<vpushflt::LogEntry*>("g_qlog");
  const auto own = std::exchange(entry, RecordLine);
  // The temporary graph dies at the end of this statement, so what the filter logs while it is
  // destroyed is still recorded. The module's own entry is put back afterwards for the tests that
  // share the module.
  FilterGraph().CreatePin(L"Sound", {MEDIATYPE_Audio, MEDIASUBTYPE_DTS});
  entry = own;
  EXPECT_NE(g_lines.find("Sound, major type: MEDIATYPE_Audio, sub type: "), std::string::npos) << g_lines;
  EXPECT_NE(g_lines.find("failed to determine audio or video stream type"), std::string::npos);
}

TEST_F(Server, ExampleWritesTheClipsStreamsAndRefusesNoise) {
  const TempFolder folder;
  const auto run = [&](const std::string& file) {
    return Execute(L'"' + Beside(L"demux_graph.exe") +
                   platform::ToWide("\" \"" + file + "\" \"" + folder.Path("out") + '"'));
  };
  EXPECT_EQ(run(Store("noise.bin", RandomBytes(300'000))), 1u);
  ASSERT_EQ(run(VELUNDA_CLIP), 0u);
  // The files are compared by content, whatever their names. Every file in the folder is read, so
  // one still there from the noise run would break the equality.
  std::set<Bytes> written;
  for (const std::string& name : folder.List("out")) written.insert(ReadFile(folder.Path("out/" + name)));
  const std::string clip = Store("clip.ts", ReadFile(VELUNDA_CLIP));
  // A plain `==` inside EXPECT_TRUE keeps a failure from printing the streams' bytes.
  EXPECT_TRUE(written == (std::set{StreamBytes(clip, "0"), StreamBytes(clip, "1"), StreamBytes(clip, "2")}));
}

}  // namespace
}  // namespace test

/*
 * Checks how a configuration is kept: as a byte stream, which may also become a single registry
 * value, or as one registry value per parameter. The expected bytes are put together by hand and
 * compared with what is saved; the same bytes, whole, cut short or altered, are then loaded. A
 * stream that fails to load must leave values and visibility as they were. The last tests go below
 * the configuration, to the readers and writers of variants and media types.
 */
#include <filesystem>
#include <random>

#include "modconfig/registry_key.h"
#include "modconfig/storage.h"
#include "modconfig/stream_io.h"
#include "modconfig/variant_data.h"
#include "sample_config.h"

namespace test {
namespace {

using namespace ModuleConfig;
using dshow::Variant;

// Opens each saved stream with 16 bytes; the number 3 and the count of records follow in four
// bytes each, so the records begin at byte 24.
constexpr GUID kFormat = {0x4303A293, 0xA3D4, 0x4007, {0xBD, 0x8C, 0xDD, 0x0E, 0x09, 0x0E, 0x97, 0x1B}};

// Lays out a record: 16 bytes of id, 2 of type, the payload, and the visibility in the last 4,
// though it comes before the payload in the arguments.
template <class... Payload>
std::string Record(const GUID& id, VARTYPE type, BOOL visible, const Payload&... payload) {
  return Raw(id, type, payload..., visible);
}

dshow::ComPtr<IStream> StreamOf(std::string_view bytes) {
  return MemoryStream({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// Gives the whole content, even when the stream has just been written and stands at its end.
std::string BytesOf(IStream& stream) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeStream(stream, bytes), S_OK);
  return {bytes.begin(), bytes.end()};
}

struct Persistence : testing::Test {
  HRESULT Load(std::string_view bytes) { return config->Load(StreamOf(bytes).get()); }
  std::string Saved() {
    const auto stream = MemoryStream();
    EXPECT_EQ(config->Save(stream.get(), TRUE), S_OK);
    return BytesOf(*stream);
  }
  void CommitSamples() {
    config->Commit(kFlag, Number(VT_BOOL, VARIANT_TRUE));
    config->Commit(kCount, Number(VT_UI4, 12));
    config->Commit(kText, Variant(L"a\u00e9"));
    config->Commit(kLong, Number(VT_I8, -2));
    config->Param(kCount)->SetVisible(FALSE);
  }

  // String lengths count bytes with the terminator: two characters and a null make 6, while an
  // empty string has length 0 and no bytes. The object has no payload, and the read-only state has
  // no record.
  const std::string sample = Raw(kFormat, 3, 6) + Record(kFlag, VT_BOOL, TRUE, int16_t{1}) +
                             Record(kCount, VT_UI4, FALSE, 12) + Record(kText, VT_BSTR, TRUE, 6, L"a\u00e9") +
                             Record(kScratch, VT_BSTR, TRUE, 0) + Record(kObject, VT_UNKNOWN, TRUE) +
                             Record(kLong, VT_I8, TRUE, int64_t{-2});
  dshow::ComPtr<SampleConfig> config = dshow::MakeCom<SampleConfig>();
  ScratchKey key{L"Software\\VelundaPersistenceTest"};
};

TEST_F(Persistence, SavesTheDocumentedBytes) {
  CommitSamples();
  EXPECT_EQ(Saved(), sample);
  ULARGE_INTEGER size{};
  config->GetSizeMax(&size);
  // An upper bound, not the size of what was saved: it comes to 300, and the sample has 184 bytes.
  EXPECT_EQ(size.QuadPart, 24u + 4 * 44 + 52 + 48);
}

TEST_F(Persistence, LoadsPastRecordsThatAreNotItsOwn) {
  // Records with an unknown id must still be measured to reach the next one, even an array whose
  // count of 0xFFFFFFFF has no elements behind it. The scratch text is not taken, 77 is refused
  // and leaves the count at 5, and the last text gets in.
  EXPECT_EQ(Load(Raw(kFormat, 3, 6) + Record(kUnknown, VT_ARRAY | VT_I2, TRUE, 2, int16_t{1}, int16_t{2}) +
                 Record(kUnknown, VT_ARRAY | VT_R8, TRUE, 0xFFFFFFFF) + Record(kUnknown, VT_DATE, TRUE, 1.0) +
                 Record(kScratch, VT_BSTR, TRUE, 4, L"x") + Record(kCount, VT_UI4, TRUE, 77) +
                 Record(kText, VT_BSTR, FALSE, 6, L"ok")),
            S_OK);
  EXPECT_EQ(config->Pending(kScratch) + config->Pending(kCount) + config->Pending(kText), L"5ok");
  BOOL visible = TRUE;
  config->Param(kText)->IsVisible(&visible);
  EXPECT_FALSE(visible);
}

TEST_F(Persistence, ABadStreamChangesNothing) {
  const std::string before = Saved();
  // The valid record comes first: a reader that stored values as it went would leave 12 and a
  // hidden count behind when the second record fails.
  const std::string good_start = Raw(kFormat, 3, 2) + Record(kCount, VT_UI4, FALSE, 12);
  // The first three damage the id, the number and the record count in turn. Then come string
  // lengths that are huge, odd or without a closing null, and an array whose 0x40000000 elements
  // of 4 bytes make 2^32, which is 0 in 32 bits.
  std::vector<std::string> streams = {Raw(kUnknown) + sample.substr(16),
                                      Raw(kFormat, 4) + sample.substr(20),
                                      Raw(kFormat, 3, 0xFFFFFFFF) + sample.substr(24),
                                      good_start + Record(kText, VT_BSTR, TRUE, 0xFFFFFFFE, L"a"),
                                      good_start + Record(kText, VT_BSTR, TRUE, 3, L'a', '\0'),
                                      good_start + Record(kText, VT_BSTR, TRUE, 2, L'a'),
                                      good_start + Record(kText, VT_ARRAY | VT_I4, TRUE, 0x40000000)};
  // Each shorter start of the sample, from nothing at all to one byte missing.
  for (size_t size = 0; size < sample.size(); ++size) streams.push_back(sample.substr(0, size));
  for (const std::string& stream : streams) {
    SCOPED_TRACE(&stream - streams.data());
    ASSERT_EQ(Load(stream), E_FAIL);
    ASSERT_EQ(Saved(), before);
    ASSERT_EQ(config->Pending(kCount), L"5");
  }
}

TEST_F(Persistence, SurvivesDamagedStreams) {
  std::mt19937 random(1);
  for (int round = 0; round < 20'000; ++round) {
    std::string stream = sample;
    // The first 20 bytes stay intact, so that a round is not refused for its id or the number
    // behind it before the records are reached.
    for (int i = 0; i < 2; ++i) stream[20 + random() % (stream.size() - 20)] = static_cast<char>(random());
    const HRESULT result = Load(stream);
    ASSERT_TRUE(result == S_OK || result == E_FAIL) << round;
  }
}

TEST_F(Persistence, ReportsWhatCouldNotBeWritten) {
  // The stream travels through a compound file, and is then opened for reading only.
  dshow::ComPtr<IStorage> storage, copy;
  dshow::ComPtr<IStream> stream;
  constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  const auto path = std::filesystem::temp_directory_path() / "velunda_storage_test";
  ASSERT_EQ(StgCreateDocfile(nullptr, kMode | STGM_DELETEONRELEASE, 0, storage.Put()), S_OK);
  ASSERT_EQ(StgCreateDocfile(nullptr, kMode | STGM_DELETEONRELEASE, 0, copy.Put()), S_OK);
  ASSERT_EQ(storage->CreateStream(L"settings", kMode, 0, 0, stream.Put()), S_OK);
  ASSERT_EQ(config->Save(stream.get(), TRUE), S_OK);
  // Lets go of the stream, which was opened for exclusive use, before the storage around it is
  // copied.
  stream.Reset();
  ASSERT_EQ(CopyStorageToFile(*storage, path.c_str()), S_OK);
  ASSERT_EQ(CopyStorageFromFile(path.c_str(), *copy), S_OK);
  std::filesystem::remove(path);
  ASSERT_EQ(copy->OpenStream(L"settings", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Put()), S_OK);
  EXPECT_EQ(BytesOf(*stream), Saved());
  EXPECT_EQ(config->Save(stream.get(), TRUE), STG_E_ACCESSDENIED);

  // A key that can be neither opened nor created is no first run.
  for (const BOOL by_value : {FALSE, TRUE}) {
    EXPECT_EQ(config->SaveToRegistry(nullptr, key.path(), by_value), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_EQ(config->LoadFromRegistry(nullptr, key.path(), by_value), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
  }
}

TEST_F(Persistence, KeepsEachValueUnderItsName) {
  // A missing key counts as a first run: the load succeeds and leaves no value behind.
  EXPECT_EQ(config->LoadFromRegistry(HKEY_CURRENT_USER, key.path(), TRUE), S_OK);
  EXPECT_EQ(key.Count(), 0);
  CommitSamples();
  config->Commit(kScratch, Variant(L"not persistent"));
  EXPECT_EQ(config->SaveToRegistry(HKEY_CURRENT_USER, key.path(), TRUE), S_OK);
  // Flag, count, text and long; neither the scratch text nor the object leaves a value.
  EXPECT_EQ(key.Count(), 4);
  EXPECT_EQ(key.Read(L"flag"), std::pair(DWORD{REG_DWORD}, Raw(1)));
  EXPECT_EQ(key.Read(L"count"), std::pair(DWORD{REG_DWORD}, Raw(12)));
  EXPECT_EQ(key.Read(L"text"), std::pair(DWORD{REG_SZ}, Raw(L"a\u00e9")));
  EXPECT_EQ(key.Read(L"long"), std::pair(DWORD{REG_QWORD}, Raw(int64_t{-2})));
}

TEST_F(Persistence, ReadsRegistryValuesOfAnySizeSafely) {
  const auto letters = [](size_t count) { return std::string(2 * count, 'A'); };
  // The cases share one configuration and key, so their order matters. Four bytes are widened
  // without a sign, giving 4294967295 and not -1; one byte will do too, but nine are too many for
  // the long and eight for the count. A text of 259 characters and a null fits, one of 300 is
  // refused, and one stored without a null still gives its two characters.
  const struct {
    GUID id;
    const wchar_t* name;
    DWORD type;
    std::string data;
    std::wstring then;
  } cases[] = {
      {kLong, L"long", REG_DWORD, Raw(0xFFFFFFFF), L"4294967295"},
      {kLong, L"long", REG_BINARY, "\x07", L"7"},
      {kLong, L"long", REG_BINARY, std::string(9, '\1'), L"7"},
      {kCount, L"count", REG_QWORD, Raw(int64_t{12}), L"5"},
      {kText, L"text", REG_SZ, letters(300) + Raw(L'\0'), L"start"},
      {kText, L"text", REG_SZ, letters(259) + Raw(L'\0'), std::wstring(259, 0x4141)},
      {kText, L"text", REG_SZ, letters(2), L"\u4141\u4141"},
      {kText, L"text", REG_DWORD, Raw(0x41414141), L""},
  };
  for (const auto& c : cases) {
    key.Write(c.name, c.type, c.data);
    EXPECT_EQ(config->LoadFromRegistry(HKEY_CURRENT_USER, key.path(), TRUE), S_OK);
    EXPECT_EQ(config->Pending(c.id), c.then) << &c - cases;
  }
}

TEST_F(Persistence, StreamModeLeavesOneValue) {
  EXPECT_EQ(config->LoadFromRegistry(HKEY_CURRENT_USER, key.path(), FALSE), E_UNEXPECTED);
  // SaveToRegistry has the wrong type here, so the load fails. The other names sort before and
  // after it, and the save below must remove them on both sides.
  for (const wchar_t* name : {L"a", L"SaveToRegistry", L"y", L"z"}) key.Write(name, REG_DWORD, Raw(1));
  EXPECT_EQ(config->LoadFromRegistry(HKEY_CURRENT_USER, key.path(), FALSE), E_FAIL);
  CommitSamples();
  EXPECT_EQ(config->SaveToRegistry(HKEY_CURRENT_USER, key.path(), FALSE), S_OK);
  EXPECT_EQ(key.Count(), 1);
  EXPECT_EQ(key.Read(L"SaveToRegistry"), std::pair(DWORD{REG_BINARY}, sample));

  config = dshow::MakeCom<SampleConfig>();
  EXPECT_EQ(config->LoadFromRegistry(HKEY_CURRENT_USER, key.path(), FALSE), S_OK);
  EXPECT_EQ(config->Pending(kLong), L"-2");
}

TEST_F(Persistence, StoresTheTypesThatNoParameterHas) {
  const auto array = [](VARTYPE type, std::string bytes) {
    return FromData(VT_ARRAY | type, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  };
  // The stream keeps a value's own width and puts a count before an array. The registry widens
  // small integers to four bytes without a sign, so -1 in one byte becomes 0xFF, and stores an
  // array's elements alone. 0x3FC00000 is the bit pattern of 1.5f. For VT_CY no data is stored,
  // and the read gives back the value passed in.
  const struct {
    Variant value;
    std::string in_stream;
    DWORD registry_type;
    std::string in_registry;
  } cases[] = {
      {Number(VT_I1, -1), "\xFF", REG_DWORD, Raw(0xFF)},
      {Number(VT_I2, -1), "\xFF\xFF", REG_DWORD, Raw(0xFFFF)},
      {Number(VT_R4, 0x3FC00000), Raw(1.5f), REG_BINARY, Raw(1.5f)},
      {array(VT_I4, Raw(7, 8)), Raw(2, 7, 8), REG_BINARY, Raw(7, 8)},
      {Number(VT_CY, 9), Raw(int64_t{9}), REG_NONE, ""},
  };
  RegistryKey registry(HKEY_CURRENT_USER, key.path());
  for (const auto& c : cases) {
    const auto stream = MemoryStream();
    StreamWriter(*stream).WriteVariant(c.value);
    EXPECT_EQ(BytesOf(*stream), Raw(c.value.vt) + c.in_stream);
    const Variant read = StreamReader(*StreamOf(BytesOf(*stream))).ReadVariant();
    EXPECT_TRUE(std::ranges::equal(DataOf(read), DataOf(c.value)));

    const std::wstring name = std::to_wstring(c.value.vt);
    registry.WriteVariant(name.c_str(), c.value);
    EXPECT_EQ(key.Read(name.c_str()), std::pair(c.registry_type, c.in_registry));
    EXPECT_TRUE(std::ranges::equal(DataOf(registry.ReadVariant(name.c_str(), c.value).value()), DataOf(c.value)));
  }

  // An empty string ends the list, so the last word is not read. In the expected copy the second
  // closing null is the literal's own.
  key.Write(L"list", REG_MULTI_SZ, Raw(L"a\0bc\0\0lost"));
  registry.WriteVariant(L"copy", registry.ReadVariant(L"list", Number(VT_ARRAY | VT_BSTR, 0)).value());
  EXPECT_EQ(key.Read(L"copy"), std::pair(DWORD{REG_MULTI_SZ}, Raw(L"a\0bc\0")));
}

TEST(StreamIo, StoresAMediaTypeWithoutItsPointers) {
  BYTE format[] = {1, 2, 3};
  AM_MEDIA_TYPE type{.majortype = MEDIATYPE_Video, .lSampleSize = 9, .cbFormat = 3, .pbFormat = format};
  const auto stream = MemoryStream();
  StreamWriter writer(*stream);
  writer.WriteMediaType(type);
  writer.WriteString(L"z");
  const std::string bytes = BytesOf(*stream);
  // In a 64-bit build cbFormat lies at byte 72, followed by 4 bytes of padding and by pbFormat,
  // stored as zero. The three format bytes come next, and then the string, which is read correctly
  // only if the reader stops right after them.
  EXPECT_EQ(bytes.substr(72), Raw(3, 0, int64_t{0}, format, VARTYPE{VT_BSTR}, 4, L"z"));

  const auto stored = StreamOf(bytes);
  StreamReader reader(*stored);
  // The structure is cleared first, so the 9 below must come from the stream.
  EXPECT_EQ(reader.ReadMediaType(type = {}), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(type.lSampleSize, 9u);
  EXPECT_EQ(reader.ReadString().view(), L"z");
}

}  // namespace
}  // namespace test

#include "modconfig/storage.h"

#include <new>

#include "modconfig/stream_io.h"

namespace ModuleConfig {
namespace {

HRESULT Rewind(IStream& stream) { return stream.Seek({}, STREAM_SEEK_SET, nullptr); }

HRESULT CopyStorage(IStorage& from, IStorage& to) {
  const HRESULT result = from.CopyTo(0, nullptr, nullptr, &to);
  return FAILED(result) ? result : to.Commit(STGC_DEFAULT);
}

}  // namespace

dshow::ComPtr<IStream> MemoryStream(std::span<const uint8_t> bytes) {
  dshow::ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) throw std::bad_alloc();
  StreamWriter writer(*stream);
  writer.WriteBytes(bytes);
  if (FAILED(writer.result())) throw std::bad_alloc();
  Rewind(*stream);
  return stream;
}

HRESULT GetStreamSize(IStream& stream, uint64_t& size) {
  STATSTG status{};
  const HRESULT result = stream.Stat(&status, STATFLAG_NONAME);
  size = status.cbSize.QuadPart;
  return result;
}

HRESULT ReadWholeStream(IStream& stream, std::vector<uint8_t>& bytes) {
  uint64_t size = 0;
  HRESULT result = GetStreamSize(stream, size);
  if (SUCCEEDED(result)) result = Rewind(stream);
  if (FAILED(result)) return result;
  StreamReader reader(stream);
  bytes = reader.ReadBytes(size);
  return reader.ok() ? S_OK : STG_E_READFAULT;
}

HRESULT CopyStorageFromFile(const wchar_t* path, IStorage& storage) {
  dshow::ComPtr<IStorage> file;
  const HRESULT result = StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, file.Put());
  return FAILED(result) ? result : CopyStorage(*file, storage);
}

HRESULT CopyStorageToFile(IStorage& storage, const wchar_t* path) {
  dshow::ComPtr<IStorage> file;
  const HRESULT result = StgCreateDocfile(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, file.Put());
  return FAILED(result) ? result : CopyStorage(storage, *file);
}

}  // namespace ModuleConfig

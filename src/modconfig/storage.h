// Streams in memory, and compound files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dshow/com_ptr.h"

namespace ModuleConfig {

/// A growing stream that holds `bytes`, positioned at its start. Throws `std::bad_alloc`.
dshow::ComPtr<IStream> MemoryStream(std::span<const uint8_t> bytes = {});

HRESULT GetStreamSize(IStream& stream, uint64_t& size);

/// All the bytes of a stream, from its start.
HRESULT ReadWholeStream(IStream& stream, std::vector<uint8_t>& bytes);

/// Copies the content of the compound file at `path` into `storage`.
HRESULT CopyStorageFromFile(const wchar_t* path, IStorage& storage);
/// Replaces the file at `path` with a compound file that has the content of `storage`.
HRESULT CopyStorageToFile(IStorage& storage, const wchar_t* path);

}  // namespace ModuleConfig

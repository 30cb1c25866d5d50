// A client that drives a stream reader through its function table and records what comes out.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bitstream/readers/stream_reader_api.h"
#include "support/bytes.h"

namespace test {

class ReaderClient {
 public:
  static constexpr int64_t kNoTime = INT64_MAX;

  struct Unit {
    Bytes bytes;
    int64_t time;
    bool operator==(const Unit&) const = default;
  };

  explicit ReaderClient(const bitstream::StreamReaderApi* table)
      : api(table), reader(api->Create(OnEvent, this, kNoTime)) {}
  explicit ReaderClient(bitstream::MediaFormat format) : ReaderClient(bitstream::GetStreamReaderApi(format)) {}
  ReaderClient(const ReaderClient&) = delete;
  ~ReaderClient() { api->Destroy(reader); }

  bitstream::Result Put(ByteSpan bytes, int64_t time = kNoTime) {
    const bitstream::StreamReaderChunk chunk{bytes.data(), bytes.size(), time};
    return api->PutData(reader, &chunk);
  }
  bitstream::Result End() { return api->PutData(reader, nullptr); }
  /// A whole stream in pieces, the first with `time`, and its end.
  void PutAll(ByteSpan bytes, size_t chunk_size = SIZE_MAX / 2, int64_t time = kNoTime) {
    ForEachChunk(bytes, chunk_size, [&](ByteSpan chunk) { Put(chunk, std::exchange(time, kNoTime)); });
    End();
  }

  // Nothing, or null, when the getter fails.
  std::optional<uint32_t> I32(uint32_t id) const { return Get<uint32_t>(api->GetParamI32, id); }
  std::optional<uint64_t> I64(uint32_t id) const { return Get<uint64_t>(api->GetParamI64, id); }
  template <typename T>
  T* Object(uint32_t id) const {
    uint64_t address = 0, count = 0;
    return api->GetParamPair(reader, id, &address, &count) == bitstream::kOk ? bitstream::FromParam<T>(address)
                                                                             : nullptr;
  }

  size_t Count(uint32_t event) const { return std::ranges::count(events, event); }
  std::vector<Bytes> UnitBytes() const {
    std::vector<Bytes> bytes;
    for (const Unit& unit : units) bytes.push_back(unit.bytes);
    return bytes;
  }
  /// Two I32 parameters as "NUM/DEN", or with another separator; a value not given counts as 0.
  std::string Ratio(uint32_t num, uint32_t den, char separator = '/') const {
    return std::to_string(I32(num).value_or(0)) + separator + std::to_string(I32(den).value_or(0));
  }

  const bitstream::StreamReaderApi* const api;
  bitstream::StreamReader* const reader;
  /// Called for each event after it has been recorded; gives the answer.
  std::function<int32_t(uint32_t event)> on_event;
  std::vector<uint32_t> events;
  std::vector<Unit> units;

 private:
  template <typename T>
  std::optional<T> Get(auto getter, uint32_t id) const {
    T value = 0;
    return getter(reader, id, &value) == bitstream::kOk ? std::optional(value) : std::nullopt;
  }

  static int32_t OnEvent(void* user, const bitstream::StreamReaderApi* table, bitstream::StreamReader* handle,
                         uint32_t event) {
    auto& client = *static_cast<ReaderClient*>(user);
    client.events.push_back(event);
    const bitstream::StreamReaderChunk* chunk = nullptr;
    if (event == bitstream::SR_EVENT_HAVE_DATA && table->GetData(handle, &chunk) == bitstream::kOk) {
      client.units.push_back({Bytes(chunk->data, chunk->data + chunk->size), chunk->time});
    }
    return client.on_event ? client.on_event(event) : 0;
  }
};

}  // namespace test

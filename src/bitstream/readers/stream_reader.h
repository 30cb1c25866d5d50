// The class behind a reader's handle, and the one set of functions that puts any such class behind a table.
#pragma once

#include <memory>
#include <new>
#include <span>

#include "bitstream/readers/stream_reader_api.h"

namespace bitstream {

class StreamReader : public Params {
 public:
  /// What `Create` was given, and the table that it belongs to.
  struct Client {
    const StreamReaderApi* api;
    StreamReaderCallback callback;
    void* user;
    int64_t no_time;
  };

  explicit StreamReader(const Client& client) : owner_(client) {}
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  /// Running out of memory in these is caught by the table.
  virtual Result PutData(std::span<const uint8_t> bytes, int64_t time) = 0;
  /// `PutData` of the table with a null chunk.
  virtual Result Flush() = 0;
  virtual Result Reset() = 0;
  /// By default, the chunk that is being delivered.
  virtual Result GetData(const StreamReaderChunk*& chunk) { return output_ ? Answer(chunk, output_) : kNotAvailable; }

  const StreamReaderApi* api() const { return owner_.api; }
  /// Whether the table's `GetParamPair` takes a null second output, and then gives the first value alone.
  virtual bool TakesPairWithoutSecond() const { return false; }

 protected:
  int64_t no_time() const { return owner_.no_time; }
  bool HasCallback() const { return owner_.callback != nullptr; }

  /// The client's answer, or 0 without a callback.
  int32_t Raise(uint32_t event) { return HasCallback() ? owner_.callback(owner_.user, owner_.api, this, event) : 0; }
  /// Raises `SR_EVENT_HAVE_DATA`, during which `GetData` gives these bytes.
  int32_t Deliver(std::span<const uint8_t> bytes, int64_t time);

 private:
  const Client owner_;
  const StreamReaderChunk* output_ = nullptr;
};

/// A reader that owns other readers creates them through their table and then uses them as objects.
using StreamReaderPtr = std::unique_ptr<StreamReader>;

/// The table whose `Create` is the given function.
StreamReaderApi MakeStreamReaderApi(decltype(StreamReaderApi::Create) create);

/// The table of a reader class whose constructor takes a `StreamReader::Client`.
template <class Reader>
const StreamReaderApi* ApiOf() {
  static const StreamReaderApi api =
      MakeStreamReaderApi([](StreamReaderCallback callback, void* user, int64_t no_time) -> StreamReader* {
        // The handle is the only answer that crosses the table, so a construction that fails in any way is null.
        try {
          return new Reader(StreamReader::Client{ApiOf<Reader>(), callback, user, no_time});
        } catch (...) {
          return nullptr;
        }
      });
  return &api;
}

}  // namespace bitstream

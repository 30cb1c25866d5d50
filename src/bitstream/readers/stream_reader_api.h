// The function table through which every stream reader is driven.
//
// A client creates a reader, pushes bytes, and is called back with numbered events from inside its own call. While
// it handles one it may fetch the output and get or set parameters, but not push, reset or destroy. A reader is
// used by one thread at a time. No exception leaves an entry.
#pragma once

#include <cstdint>

#include "bitstream/common/media_format.h"
#include "bitstream/common/params.h"

namespace bitstream {

class StreamReader;
struct StreamReaderApi;

struct StreamReaderChunk {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  int64_t time = 0;  ///< Of the first byte, or the `no_time` that the reader was created with.
};

/// 0 is the neutral answer to every event.
using StreamReaderCallback = int32_t (*)(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event);

/// A null reader or output pointer gives `kNullArgument`.
struct StreamReaderApi {
  /// Null when memory runs out. The callback may be null.
  StreamReader* (*Create)(StreamReaderCallback callback, void* user, int64_t no_time);
  /// A null chunk ends the stream.
  Result (*PutData)(StreamReader* reader, const StreamReaderChunk* chunk);
  /// The chunk is valid while the event that announced it is handled.
  Result (*GetData)(StreamReader* reader, const StreamReaderChunk** chunk);
  /// Drops the buffered input.
  Result (*Reset)(StreamReader* reader);
  Result (*SetParamI32)(StreamReader* reader, uint32_t id, uint32_t value);
  Result (*SetParamI64)(StreamReader* reader, uint32_t id, uint64_t value);
  Result (*SetParamPair)(StreamReader* reader, uint32_t id, uint64_t first, uint64_t second);
  Result (*GetParamI32)(StreamReader* reader, uint32_t id, uint32_t* value);
  Result (*GetParamI64)(StreamReader* reader, uint32_t id, uint64_t* value);
  Result (*GetParamPair)(StreamReader* reader, uint32_t id, uint64_t* first, uint64_t* second);
  void (*Destroy)(StreamReader* reader);
};

/// The table of the reader for a format, or null.
const StreamReaderApi* GetStreamReaderApi(MediaFormat format);

}  // namespace bitstream

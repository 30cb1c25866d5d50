/*
 * Puts C++ reader objects behind a table of plain functions. The calls that push, fetch, reset or
 * handle parameters go through Enter, which checks the pointers, runs the matching method and
 * turns an exception into a result code. In the other direction, a reader hands out bytes with
 * Deliver, which raises an event and keeps the chunk reachable for the default GetData until the
 * callback returns.
 */
#include "bitstream/readers/stream_reader.h"

#include <stdexcept>

namespace bitstream {
namespace {

/// Runs one entry of the table, if none of its pointers is null. Only result codes leave it.
template <typename... Outputs>
Result Enter(StreamReader* reader, const auto& operation, Outputs*... outputs) {
  // With no outputs the fold is false, so an entry such as Reset checks the reader alone.
  if (!reader || (!outputs || ...)) return kNullArgument;
  try {
    return CatchOutOfMemory([&] { return operation(*reader, *outputs...); });
  } catch (const std::length_error&) {  // A size beyond what any allocation gives.
    return kOutOfMemory;
  } catch (...) {
    return kBadData;
  }
}

Result PutData(StreamReader* reader, const StreamReaderChunk* chunk) {
  // Null data is refused only with a size. An empty chunk may have it, and reaches the reader as
  // an empty span, not as a flush.
  if (chunk && !chunk->data && chunk->size != 0) return kNullArgument;
  return Enter(reader, [chunk](StreamReader& r) {
    return chunk ? r.PutData({chunk->data, static_cast<size_t>(chunk->size)}, chunk->time) : r.Flush();
  });
}

Result GetData(StreamReader* reader, const StreamReaderChunk** chunk) {
  return Enter(
      reader, [](StreamReader& r, auto& out) { return r.GetData(out); }, chunk);
}

Result Reset(StreamReader* reader) {
  return Enter(reader, [](StreamReader& r) { return r.Reset(); });
}

Result SetParamI32(StreamReader* reader, uint32_t id, uint32_t value) {
  return Enter(reader, [=](StreamReader& r) { return r.SetParamI32(id, value); });
}

Result SetParamI64(StreamReader* reader, uint32_t id, uint64_t value) {
  return Enter(reader, [=](StreamReader& r) { return r.SetParamI64(id, value); });
}

Result SetParamPair(StreamReader* reader, uint32_t id, uint64_t first, uint64_t second) {
  return Enter(reader, [=](StreamReader& r) { return r.SetParamPair(id, first, second); });
}

Result GetParamI32(StreamReader* reader, uint32_t id, uint32_t* value) {
  return Enter(
      reader, [id](StreamReader& r, auto& out) { return r.GetParamI32(id, out); }, value);
}

Result GetParamI64(StreamReader* reader, uint32_t id, uint64_t* value) {
  return Enter(
      reader, [id](StreamReader& r, auto& out) { return r.GetParamI64(id, out); }, value);
}

Result GetParamPair(StreamReader* reader, uint32_t id, uint64_t* first, uint64_t* second) {
  uint64_t unused = 0;
  // This must come before Enter, which refuses null outputs. The reader is tested here because
  // Enter has not done so yet.
  if (reader && !second && reader->TakesPairWithoutSecond()) second = &unused;
  return Enter(
      reader, [id](StreamReader& r, auto& a, auto& b) { return r.GetParamPair(id, a, b); }, first, second);
}

void Destroy(StreamReader* reader) { delete reader; }

}  // namespace

int32_t StreamReader::Deliver(std::span<const uint8_t> bytes, int64_t time) {
  const StreamReaderChunk chunk{bytes.data(), bytes.size(), time};
  struct Withdraw {
    const StreamReaderChunk*& output;
    // Runs on an exception from the callback too, so output_ does not outlive the chunk on this
    // stack frame.
    ~Withdraw() { output = nullptr; }
  } const withdraw{output_};
  output_ = &chunk;
  return Raise(SR_EVENT_HAVE_DATA);
}

StreamReaderApi MakeStreamReaderApi(decltype(StreamReaderApi::Create) create) {
  // In the order of the table's fields. Their signatures all differ, so a swapped pair does not
  // compile.
  return {create,       PutData,     GetData,     bitstream::Reset, SetParamI32, SetParamI64,
          SetParamPair, GetParamI32, GetParamI64, GetParamPair,     Destroy};
}

}  // namespace bitstream

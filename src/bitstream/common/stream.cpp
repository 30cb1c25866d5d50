/*
 * Runs an object's single `Walk` as four kinds of pass, and builds serialisation and bounded
 * reading on them. Serialising measures first, which settles lengths and counts, then grows the
 * buffer by that size and writes into the new tail.
 */
#include "bitstream/common/stream.h"

#include <algorithm>

#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

Result Run(SyntaxObject& object, Pass::Kind kind, BitstreamContext& context) {
  Pass pass(kind, context);
  object.Walk(pass);
  return pass.result();
}

}  // namespace

Result SyntaxObject::Read(BitstreamContext& context) { return Run(*this, Pass::kRead, context); }
Result SyntaxObject::Write(BitstreamContext& context) { return Run(*this, Pass::kWrite, context); }
Result SyntaxObject::Measure(BitstreamContext& context) { return Run(*this, Pass::kMeasure, context); }
Result SyntaxObject::Visit(BitstreamContext& context) { return Run(*this, Pass::kVisit, context); }

Result AppendBytes(IStream& object, std::vector<uint8_t>& bytes) {
  BitstreamContext counter;
  if (const Result result = object.Measure(counter)) return result;
  const size_t start = bytes.size();
  bytes.resize(start + counter.size);
  // The span is taken after the resize, which may move the bytes, and covers the new tail only.
  BitstreamContext writer = WriteContext(std::span(bytes).subspan(start));
  const Result result = object.Write(writer);
  if (result != kOk) bytes.resize(start);
  return result;
}

Result SerializeToBytes(IStream& object, std::vector<uint8_t>& bytes, bool append) {
  if (!append) bytes.clear();
  return CatchOutOfMemory([&] { return AppendBytes(object, bytes); });
}

Result ReadWithin(BitstreamContext& context, size_t size, IStream& object) {
  BitstreamContext inner = context;
  // The object reads through a copy with its own end, so it cannot run into what follows. With 6
  // bytes left, a size of 10 is cut to 6.
  inner.end = inner.cursor + std::min(size, BytesLeft(context));
  context.cursor = inner.end;
  return object.Read(inner);
}

}  // namespace bitstream

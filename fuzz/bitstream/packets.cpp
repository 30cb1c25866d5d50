// Transport packets, adaptation fields and PES headers.
#include "bitstream/mpeg2s/packets/pes_packet.h"
#include "bitstream/mpeg2s/packets/transport_packet.h"
#include "fuzz/bitstream/exercise.h"

namespace {

using namespace bitstream;

constexpr size_t kMaxPackets = 3;

/// What reads must be written as bytes that read again and are then written the same.
template <class T>
void ReadAndRewrite(std::span<const uint8_t> bytes) {
  T object;
  BitstreamContext context = ReadContext(bytes);
  if (object.Read(context) != kOk) return;
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  if (AppendBytes(object, first) != kOk) return;
  T copy;
  context = ReadContext(first);
  if (copy.Read(context) != kOk || AppendBytes(copy, second) != kOk || first != second) std::abort();
  fuzz::Exercise(object);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> rest(data, size);
  ReadAndRewrite<AdaptationField>(rest);
  ReadAndRewrite<PesPacket>(rest);

  // The objects are reused, as a reader's are, and Read's shortcut must agree with the syntax function.
  TransportPacket packet;
  TransportPacket reference;
  for (size_t i = 0; i < kMaxPackets && !rest.empty(); ++i) {
    BitstreamContext context = ReadContext(rest.first(std::min(rest.size(), kTransportPacketSize)));
    BitstreamContext reference_context = context;
    rest = rest.subspan(context.size);
    const Result result = packet.Read(context);
    if (result != reference.SyntaxObject::Read(reference_context)) std::abort();
    if (packet != reference || context.cursor != reference_context.cursor) std::abort();
    if (result == kOk && packet.payload_kind == PayloadKind::kPes) ReadAndRewrite<PesPacket>(RemainingBytes(context));
  }
  fuzz::Exercise(packet);
  return 0;
}

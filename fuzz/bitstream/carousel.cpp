// The carousel decoder. The input is taken as sections, as one object, and as a carousel's only module.
#include <cstring>

#include "bitstream/dsmcc/carousel_decoder.h"
#include "bitstream/dsmcc/sections.h"
#include "bitstream/registry/section_factory.h"
#include "fuzz/bitstream/exercise.h"

namespace {

using namespace bitstream;
using Key = HbbtvCarouselDecoder::ObjectKey;

// Owns a decoder and is its callback too, so whatever the decoder finds comes back here. Only
// object paths are checked; the other events are accepted as they come.
struct Receiver final : HbbtvCarouselDecoder::Callback {
  void OnFile(HbbtvCarouselDecoder&, const Key&, const std::vector<uint8_t>&) override {}
  void OnStream(HbbtvCarouselDecoder&, const Key&, std::shared_ptr<HbbtvBiopStreamMessage>) override {}
  void OnStreamEvent(HbbtvCarouselDecoder&, const Key&, std::shared_ptr<HbbtvBiopStreamEventMessage>) override {}
  void OnObjectPath(HbbtvCarouselDecoder&, const Key&, const char* path) override {
    // A path starts at the root and has no parent step inside it: "/a/../b" aborts.
    if (path[0] != '/' || std::strstr(path, "/../")) std::abort();
  }
  void OnCompleted(HbbtvCarouselDecoder&) override {}

  // Wraps a message as an already parsed section, so that it reaches the decoder without any
  // section bytes being built.
  template <class Message>
  void Send(Message message) {
    const auto section = std::make_shared<DsmccSectionContainingUnMessage>();
    section->message = std::make_shared<Message>(std::move(message));
    decoder.ProcessSection(section);
  }

  // The decoder is given this object's address, so a Receiver must stay where it was constructed.
  HbbtvCarouselDecoder decoder{this};
};

/// Its gateway is in module 0.
DownloadServerInitiate ServerInitiate() {
  const auto binder = std::make_shared<DsmConnBinder>();
  binder->taps.emplace_back().use = BIOP_DELIVERY_PARA_USE;
  const auto profile = std::make_shared<BiopProfile>();
  profile->lite_components = {std::make_shared<BiopObjectLocation>(), binder};
  ServiceGatewayInfo gateway;
  gateway.IOP_IOR.taggedProfiles = {profile};
  DownloadServerInitiate message;
  AppendBytes(gateway, message.private_data);
  return message;
}

// Plays a short download in order: the gateway's location, the list that announces the module's
// size, then the data.
void SendModule(std::span<const uint8_t> module, bool compressed) {
  HbbtvBiopModuleInfo info;
  info.descriptors = {std::make_shared<CompressedModuleDescriptor>(compressed, HbbtvCarouselDecoder::kMaxModuleSize)};
  DownloadInfoIndication list;
  list.modules.emplace_back().module_size = static_cast<uint32_t>(module.size());
  AppendBytes(info, list.modules[0].module_info);

  Receiver receiver;
  receiver.Send(ServerInitiate());
  receiver.Send(list);
  // The first block gets a third, rounded down, and the second the rest: 10 bytes split into 3 and
  // 7. Below 3 bytes the first block is empty.
  const auto middle = module.begin() + std::ssize(module) / 3;
  receiver.Send(DownloadDataBlock(0, 0, 0, 0, {module.begin(), middle}));
  receiver.Send(DownloadDataBlock(0, 0, 0, 1, {middle, module.end()}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Receiver receiver;
  // One decoder takes all the sections, so state from earlier ones meets later ones; the loop ends
  // at the first null section.
  BitstreamContext sections = ReadContext({data, size});
  while (const std::shared_ptr<Section> section = CreateSection(sections)) receiver.decoder.ProcessSection(section);

  BitstreamContext object = ReadContext({data, size});
  if (const std::shared_ptr<BiopMessage> message = ReadBiopMessage(object)) fuzz::Exercise(*message);
  // Each call makes its own Receiver, so the plain run leaves nothing behind for the compressed
  // one.
  for (const bool compressed : {false, true}) SendModule({data, size}, compressed);
  return 0;
}

/*
 * Rebuilds the file tree of an object carousel from its sections. ProcessSection accepts a message
 * only when awaited_ asks for it: server initiate, module list, the gateway's module, then all
 * modules. OnBlock collects blocks in order, and each whole object goes to the callback at once,
 * except directories, which are kept in directories_. When no module is incomplete, Finish walks
 * from root_ through those directories to report the paths, then ends the decoding.
 */
#include "bitstream/dsmcc/carousel_decoder.h"

#include <algorithm>

#include "bitstream/dsmcc/sections.h"

namespace bitstream {
namespace {

// Limits the recursion of BuildPaths, and so its use of the stack.
constexpr size_t kMaxDepth = 64;
/// Directories that each bind the next one twice would double the walk at every level.
constexpr size_t kMaxBindingsWalked = 200'000;

// Null for a null section too, since dynamic_cast passes null through; ProcessSection then answers
// kUnknownTag.
const DsmccMessage* MessageOf(const Section* section) {
  if (const auto* control = dynamic_cast<const DsmccSectionContainingUnMessage*>(section))
    return control->message.get();
  const auto* data = dynamic_cast<const DsmccSectionContainingDownloadDataMessage*>(section);
  return data ? data->message.get() : nullptr;
}

/// A usable profile has the object's location first and the connection binder second.
template <class Component>
const Component* ComponentOf(const Shared<TaggedProfile>& profile, size_t index) {
  const auto* biop = dynamic_cast<const BiopProfile*>(profile.get());
  // With two components present, the indexes 0 and 1 used by the callers are in range. A component
  // of another class gives null.
  if (!biop || biop->lite_components.size() < 2) return nullptr;
  return dynamic_cast<const Component*>(biop->lite_components[index].get());
}

const BiopObjectLocation* LocationOf(const IopIor& reference) {
  for (const Shared<TaggedProfile>& profile : reference.taggedProfiles) {
    if (const auto* location = ComponentOf<BiopObjectLocation>(profile, 0)) return location;
  }
  return nullptr;
}

/// Nothing for a name that could lead out of its directory.
std::optional<std::string> NameOf(const BiopBinding& binding) {
  // A binding without components gets an empty name, not nullopt, so it is still walked and its
  // path ends in a slash.
  if (binding.name.nameComponents.empty()) return "";
  const std::vector<uint8_t>& id = binding.name.nameComponents[0].id_data;
  // The id is cut at its first zero byte, as names may carry a closing NUL.
  std::string name(id.begin(), std::ranges::find(id, 0));
  if (name == "." || name == ".." || name.find_first_of("/\\") != name.npos) return std::nullopt;
  return name;
}

}  // namespace

// State of one walk through the tree. `path` is one string that is extended and cut back,
// `ancestors` holds the directories from the root down to the current one, and `bindings` counts
// over the whole walk, not per directory.
struct HbbtvCarouselDecoder::Walk {
  std::string path;
  std::vector<const HbbtvBiopDirectoryMessage*> ancestors;
  size_t bindings = 0;
};

Result HbbtvCarouselDecoder::ProcessSection(std::shared_ptr<Section> section) {
  const DsmccMessage* message = MessageOf(section.get());
  if (!message || message->dsmcc_type != DSMCC_TYPE_download) return kUnknownTag;
  if (const auto* initiate = dynamic_cast<const DownloadServerInitiate*>(message)) {
    if (awaited_ == Awaited::kServerInitiate) return OnServerInitiate(*initiate);
  } else if (const auto* list = dynamic_cast<const DownloadInfoIndication*>(message)) {
    if (awaited_ == Awaited::kModuleList) return OnModuleList(*list);
  } else if (const auto* block = dynamic_cast<const DownloadDataBlock*>(message)) {
    if (awaited_ == Awaited::kModules) return OnBlock(*block);
    // Until the gateway is found, blocks of other modules are passed over with kOk, so those
    // modules are collected only from blocks that arrive later.
    if (awaited_ == Awaited::kGateway && block->moduleId == gateway_module_) return OnBlock(*block);
  }
  return kOk;
}

Result HbbtvCarouselDecoder::OnServerInitiate(const DownloadServerInitiate& message) {
  ServiceGatewayInfo gateway;
  BitstreamContext context = ReadContext(message.private_data);
  if (const Result result = gateway.Read(context)) return result;
  const auto& profiles = gateway.IOP_IOR.taggedProfiles;
  if (profiles.empty()) return kBadData;
  // Only the first profile counts here, whereas LocationOf tries each in turn.
  const auto* location = ComponentOf<BiopObjectLocation>(profiles[0], 0);
  const auto* binder = ComponentOf<DsmConnBinder>(profiles[0], 1);
  if (!location || !binder || binder->taps.empty() || binder->taps[0].use != BIOP_DELIVERY_PARA_USE) return kBadData;
  gateway_module_ = location->moduleId;
  awaited_ = Awaited::kModuleList;
  return kOk;
}

Result HbbtvCarouselDecoder::OnModuleList(const DownloadInfoIndication& message) {
  for (const DownloadInfoIndication::Module& module : message.modules) {
    // awaited_ moves on only at the end, so after a failure the next list comes here again.
    // Modules entered before are kept and not counted a second time.
    if (modules_.contains(module.moduleId)) continue;
    if (const Result result = AddModule(module)) return result;
  }
  if (modules_.empty()) Complete();
  if (!modules_.contains(gateway_module_)) return kBadData;
  awaited_ = Awaited::kGateway;
  return kOk;
}

Result HbbtvCarouselDecoder::AddModule(const DownloadInfoIndication::Module& module) {
  HbbtvBiopModuleInfo info;
  BitstreamContext context = ReadContext(module.module_info);
  const Result result = info.Read(context);
  // If the info cannot be read, the module is entered as uncompressed with its plain module_size,
  // and the failure is still returned.
  const ModuleCompression compression = GetModuleCompression(module, result == kOk ? info : HbbtvBiopModuleInfo());

  ModuleEntry& entry = modules_[module.moduleId];
  entry.module_size = module.module_size;
  entry.module_version = module.module_version;
  entry.tooLarge = compression.tooLarge;
  if (compression.compressed) entry.collector.SetCompressed(compression.size);
  if (!entry.IsComplete()) ++incomplete_modules_;
  return result;
}

HbbtvCarouselDecoder::ModuleCompression HbbtvCarouselDecoder::GetModuleCompression(
    const DownloadInfoIndication::Module& module, const HbbtvBiopModuleInfo& info) {
  const CompressedModuleDescriptor* first = nullptr;
  for (const Shared<BiopDescriptor>& descriptor : info.descriptors) {
    // The first descriptor of this class wins; later ones are ignored.
    if (!first) first = dynamic_cast<const CompressedModuleDescriptor*>(descriptor.get());
  }
  const bool compressed = first && first->compression_method != 0;
  // The limit applies to the inflated size: a module of 1000 bytes with an original_size of 5000
  // is judged by 5000.
  const uint32_t size = compressed ? first->original_size : module.module_size;
  return {size > kMaxModuleSize, size, compressed};
}

Result HbbtvCarouselDecoder::OnBlock(const DownloadDataBlock& block) {
  const auto found = modules_.find(block.moduleId);
  if (found == modules_.end()) return kOk;
  ModuleEntry& entry = found->second;
  // Blocks are taken strictly in order. While block 3 is due, block 4 is ignored, and so are
  // repeats; a lost block has to come round again before collecting goes on.
  if (entry.IsComplete() || block.module_version != entry.module_version || block.block_number != entry.nextBlock)
    return kOk;
  // Other modules that are too large can be skipped, but without the gateway there is no root to
  // start from.
  if (entry.tooLarge && awaited_ == Awaited::kGateway) return kBadData;

  ++entry.nextBlock;
  const Result collected = Collect(entry, block);
  // The counter falls only in the call that completes the module, because the check above turns
  // away blocks of complete ones.
  if (!entry.IsComplete() || --incomplete_modules_ > 0) return collected;
  if (const Result result = Finish()) return result;
  // Running out of bytes is the normal end of the last module, so it is not passed on as a result
  // here.
  return collected == kNotEnoughData ? kOk : collected;
}

Result HbbtvCarouselDecoder::Collect(ModuleEntry& entry, const DownloadDataBlock& block) {
  if (entry.tooLarge) {
    // The bytes are still counted, so the module can become complete and not hold up Finish.
    entry.collector.SkipBlock(block.block_data.size());
    return kNotImplemented;
  }
  const bool corrupt = entry.collector.PutBlock(window_, block.block_data) == StreamDecompressor::kFailure;
  // Even after a failed inflation the loop below still takes the objects that are whole in the
  // buffer.
  Result result = corrupt ? kBadData : kNotEnoughData;
  for (std::shared_ptr<BiopMessage> message;;) {
    const Result taken = entry.collector.TakeMessage(message);
    if (taken == kNotEnoughData) return result;
    if (message) DispatchObject(block.moduleId, message);
    // A failure sticks, so a good object behind a bad one does not hide it. The loop ends because
    // each object taken shortens the buffer.
    if (!IsFailure(result)) result = taken;
  }
}

void HbbtvCarouselDecoder::DispatchObject(uint16_t module_id, const std::shared_ptr<BiopMessage>& message) {
  // Handled before the callback is checked, since the decoder needs directories itself to build
  // paths.
  if (auto directory = std::dynamic_pointer_cast<HbbtvBiopDirectoryMessage>(message))
    return AddDirectory(module_id, std::move(directory));
  if (!callback_) return;
  const ObjectKey& key = message->objectKey_data;
  if (const auto file = std::dynamic_pointer_cast<HbbtvBiopFileMessage>(message)) {
    callback_->OnFile(*this, key, file->content);
  } else if (auto stream = std::dynamic_pointer_cast<HbbtvBiopStreamMessage>(message)) {
    callback_->OnStream(*this, key, std::move(stream));
  } else if (auto event = std::dynamic_pointer_cast<HbbtvBiopStreamEventMessage>(message)) {
    callback_->OnStreamEvent(*this, key, std::move(event));
  }
}

void HbbtvCarouselDecoder::AddDirectory(uint16_t module_id, std::shared_ptr<HbbtvBiopDirectoryMessage> directory) {
  // Keyed by module and object key, the pair by which bindings refer to it; the first directory
  // with a pair stays. The pointer is copied because it is used again below.
  directories_.try_emplace({module_id, directory->objectKey_data}, directory);
  if (awaited_ != Awaited::kGateway || directory->GetKind() != BiopKind::kServiceGateway) return;
  root_ = std::move(directory);
  // From now on ProcessSection lets the blocks of all modules through.
  awaited_ = Awaited::kModules;
}

Result HbbtvCarouselDecoder::Finish() {
  // All modules are complete, yet none of the objects was a service gateway.
  if (awaited_ == Awaited::kGateway) return kGatewayMissing;
  Walk walk;
  if (const Result result = BuildPaths(root_.get(), walk)) return result;
  Complete();
  return kOk;
}

void HbbtvCarouselDecoder::Complete() {
  // Set before the callback, so that it already sees the decoder as finished.
  awaited_ = Awaited::kNothing;
  if (callback_) callback_->OnCompleted(*this);
}

Result HbbtvCarouselDecoder::BuildPaths(const HbbtvBiopDirectoryMessage* directory, Walk& walk) {
  if (!directory) return kNoRootDirectory;
  // A directory bound below itself is passed over, which breaks cycles. One that is reached
  // through two different parents is walked twice and gets both paths.
  if (std::ranges::count(walk.ancestors, directory) > 0) return kOk;
  if (walk.ancestors.size() == kMaxDepth) return kBadData;
  walk.ancestors.push_back(directory);
  const size_t prefix = walk.path.size();
  for (const BiopBinding& binding : directory->bindings) {
    if (++walk.bindings > kMaxBindingsWalked) return kBadData;
    const BiopObjectLocation* location = LocationOf(binding.IOR);
    const std::optional<std::string> name = NameOf(binding);
    if (!location || !name) continue;
    // Cuts off what the previous binding or a deeper call left: in "/a", after "/a/b/c", the name
    // "d" gives "/a/d".
    walk.path.erase(prefix).append("/").append(*name);
    if (binding.BindingType == BiopBinding::kObject && callback_) {
      // The path string changes with the next binding, so the pointer is good only during the
      // call.
      callback_->OnObjectPath(*this, location->objectKey_data, walk.path.c_str());
    } else if (binding.BindingType == BiopBinding::kContext) {
      const auto child = directories_.find({location->moduleId, location->objectKey_data});
      // A directory that was not collected, for instance from a skipped module, leaves out its
      // subtree without failing the walk.
      if (child == directories_.end()) continue;
      if (const Result result = BuildPaths(child->second.get(), walk)) return result;
    }
  }
  walk.ancestors.pop_back();
  return kOk;
}

}  // namespace bitstream

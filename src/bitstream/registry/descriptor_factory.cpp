#include "bitstream/registry/descriptor_factory.h"

#include "bitstream/registry/row.h"

namespace bitstream {
namespace {

constexpr size_t kDescriptorHeaderSize = 2;

bool ReadsJson(const BitstreamContext& context) { return context.mode == VisitMode::kJsonRead; }

uint8_t PeekDescriptorTag(const BitstreamContext& context) {
  return static_cast<uint8_t>(PeekTag(context, "descriptor_tag", 0, 8).value_or(0));
}

size_t DescriptorSize(const BitstreamContext& context) {
  return kDescriptorHeaderSize + (PeekBits(context, 16) & 0xFF);
}

void SkipDescriptor(BitstreamContext& context) {
  if (!ReadsJson(context)) SkipBits(context, DescriptorSize(context) * 8);
}

std::shared_ptr<Descriptor> NewDescriptor(TagSpace space, uint8_t tag) {
  return std::static_pointer_cast<Descriptor>(CreateObject(space, tag));
}

/// Reads into `descriptor` and drops it on failure; without one, only steps over the bytes.
Result Fill(BitstreamContext& context, std::shared_ptr<Descriptor>& descriptor) {
  if (!descriptor) {
    SkipDescriptor(context);
    return kUnknownTag;
  }
  const Result result = ReadsJson(context) ? kOk : ReadWithin(context, DescriptorSize(context), *descriptor);
  if (result != kOk) descriptor.reset();
  return result;
}

std::shared_ptr<Descriptor> Create(BitstreamContext& context, TagSpace space, uint8_t tag, ReportCategory category) {
  std::shared_ptr<Descriptor> descriptor = NewDescriptor(space, tag);
  const bool raw = !descriptor && space == TagSpace::kMain && tag >= kFirstUserPrivateTag;
  if (raw) descriptor = std::make_shared<UserPrivateDescriptor>();
  const Result result = Fill(context, descriptor);
  if (!descriptor || !ReadsJson(context)) Report(context, category, tag, raw && descriptor ? kUnknownTag : result);
  return descriptor;
}

std::shared_ptr<Descriptor> CreateExtension(BitstreamContext& context, TagSpace space, ReportCategory category) {
  const std::optional<uint32_t> tag = PeekTag(context, "extension_descriptor_tag", kDescriptorHeaderSize * 8, 8);
  if (ReadsJson(context) || (tag && DescriptorSize(context) > kDescriptorHeaderSize)) {
    return Create(context, space, static_cast<uint8_t>(tag.value_or(0)), category);
  }
  SkipDescriptor(context);
  Report(context, category, 0, kNotEnoughData);
  return nullptr;
}

}  // namespace

std::shared_ptr<Descriptor> ReadDescriptor(BitstreamContext& context, uint8_t scope) {
  const uint8_t tag = PeekDescriptorTag(context);
  switch (SpaceOfTable(scope)) {
    case TagSpace::kAit:
      return CreateAitDescriptor(context, tag);
    case TagSpace::kSplice:
      return CreateSpliceDescriptor(context, tag);
    default:
      return CreateDescriptor(context, tag);
  }
}

std::shared_ptr<Descriptor> CreateDescriptor(BitstreamContext& context, uint8_t tag) {
  switch (tag) {
    case TAG_extension_descriptor:
      return CreateExtension(context, TagSpace::kMpegExtension, ReportCategory::kExtensionDescriptor);
    case TAG_DVB_extension_descriptor:
      return CreateExtension(context, TagSpace::kDvbExtension, ReportCategory::kDvbExtensionDescriptor);
    default:
      return Create(context, TagSpace::kMain, tag, ReportCategory::kDescriptor);
  }
}

std::shared_ptr<Descriptor> CreateAitDescriptor(BitstreamContext& context, uint8_t tag) {
  if (SpaceOfTag(TagSpace::kAit, tag) == TagSpace::kMain) return CreateDescriptor(context, tag);
  return Create(context, TagSpace::kAit, tag, ReportCategory::kAitDescriptor);
}

std::shared_ptr<Descriptor> CreateSpliceDescriptor(BitstreamContext& context, uint8_t tag) {
  return Create(context, TagSpace::kSplice, tag, ReportCategory::kSpliceDescriptor);
}

std::shared_ptr<Descriptor> CreateDsmccDescriptor(BitstreamContext& context) {
  std::shared_ptr<Descriptor> descriptor = NewDescriptor(TagSpace::kBiop, PeekDescriptorTag(context));
  Fill(context, descriptor);
  return descriptor;
}

std::shared_ptr<Descriptor> CreateRawDescriptor(BitstreamContext& context) {
  std::shared_ptr<Descriptor> descriptor = std::make_shared<UserPrivateDescriptor>();
  Fill(context, descriptor);
  return descriptor;
}

}  // namespace bitstream

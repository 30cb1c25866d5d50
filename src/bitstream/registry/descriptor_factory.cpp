/*
 * Reads one descriptor from a loop into an object of the class for its tag, and falls back to a
 * raw object that keeps the bytes. ReadDescriptor picks the tag space from the table, the Create
 * functions pick the class and the report category, and Fill does the reading and the fallback. In
 * JSON read Fill only settles which object the loop is to fill. The PrivateTags functions work out
 * who owns the private tags, an answer that reaches CreateDescriptor through DescriptorScope.
 */
#include "bitstream/registry/descriptor_factory.h"

#include <algorithm>

#include "bitstream/common/visit.h"
#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/mpeg2s/dvb/multiplex_descriptors.h"
#include "bitstream/registry/row.h"
#include "platform/big_endian.h"
#include "standards/mpeg2_ts.h"

namespace bitstream {
namespace {

constexpr size_t kDescriptorHeaderSize = 2;

namespace formats = standards::mpeg2_ts::format_identifier;

// The registrations under which tags 0x80 to 0xFE are those of ATSC and SCTE.
constexpr uint32_t kAtscRegistrations[] = {formats::kGa94, formats::kScte, formats::kCuei, formats::kAc3};

// An identifier outside the list gives kOther, not the owner held so far: a foreign registration
// takes the private tags away from ATSC and SCTE.
PrivateTags OwnerOfRegistration(uint32_t format_identifier) {
  return std::ranges::count(kAtscRegistrations, format_identifier) ? PrivateTags::kAtsc : PrivateTags::kOther;
}

bool ReadsJson(const BitstreamContext& context) { return context.mode == VisitMode::kJsonRead; }

uint8_t PeekDescriptorTag(const BitstreamContext& context) {
  return static_cast<uint8_t>(PeekTag(context, "descriptor_tag", 0, 8).value_or(0));
}

// The low byte of the two header bytes is the length of what follows them. Bytes 0x48 0x05 peek as
// 0x4805, so the size is 2 + 5 = 7.
size_t DescriptorSize(const BitstreamContext& context) {
  return kDescriptorHeaderSize + (PeekBits(context, 16) & 0xFF);
}

// The static cast checks nothing, so the rows of a space passed here must make descriptors;
// sections have a space of their own.
std::shared_ptr<Descriptor> NewDescriptor(TagSpace space, uint8_t tag) {
  return std::static_pointer_cast<Descriptor>(CreateObject(space, tag));
}

/// The raw class that a loop of `space` can hold.
std::shared_ptr<Descriptor> NewRaw(TagSpace space) {
  switch (space) {
    case TagSpace::kSplice:
      return std::make_shared<RawSpliceDescriptor>();
    case TagSpace::kBiop:
      return std::make_shared<RawBiopDescriptor>();
    default:
      return std::make_shared<UserPrivateDescriptor>();
  }
}

/// Reads into `descriptor`; if there is none or it fails, keeps the bytes in a raw one, and gives null only if
/// even they are not there. Gives the class's result: `kUnknownTag` without one. In JSON read, a node that holds
/// the raw bytes makes a raw object, and one without a class none, unless `raw_without_class`.
Result Fill(BitstreamContext& context, TagSpace space, std::shared_ptr<Descriptor>& descriptor,
            bool raw_without_class = false) {
  if (ReadsJson(context)) {
    if (JsonHasMember(context, kRawDescriptorMember) || (!descriptor && raw_without_class)) descriptor = NewRaw(space);
    return descriptor ? kOk : kUnknownTag;
  }
  // This copy brings the cursor back to the header after a refused read, and both reads take the
  // declared size from it.
  const BitstreamContext start = context;
  Result result = kUnknownTag;
  if (descriptor) result = ReadWithin(context, DescriptorSize(start), *descriptor);
  if (result == kOk) return result;
  descriptor = NewRaw(space);
  context = start;
  const Result raw = ReadWithin(context, DescriptorSize(start), *descriptor);
  if (raw != kOk) descriptor.reset();
  // A class's own failure outranks that of the raw read, so the report tells why the class
  // refused. Without a class the result stays kUnknownTag, unless the raw read failed too; then
  // its error counts.
  return result == kUnknownTag && raw != kOk ? raw : result;
}

std::shared_ptr<Descriptor> Create(BitstreamContext& context, TagSpace space, uint8_t tag, ReportCategory category,
                                   bool has_class = true) {
  std::shared_ptr<Descriptor> descriptor = has_class ? NewDescriptor(space, tag) : nullptr;
  const bool raw_without_class = space == TagSpace::kMain && tag >= kFirstUserPrivateTag;
  const Result result = Fill(context, space, descriptor, raw_without_class);
  // In JSON read a made object has not been filled yet, so it has no outcome to report; a missing
  // one is reported.
  if (!descriptor || !ReadsJson(context)) Report(context, category, tag, result);
  return descriptor;
}

std::shared_ptr<Descriptor> CreateExtension(BitstreamContext& context, TagSpace space, ReportCategory category) {
  const std::optional<uint32_t> tag = PeekTag(context, "extension_descriptor_tag", kDescriptorHeaderSize * 8, 8);
  // With length 0 the peeked byte lies outside this descriptor: in 0x7F 0x00 0x48 the 0x48 starts
  // the next one. So the size must exceed 2 before the tag counts.
  if (ReadsJson(context) || (tag && DescriptorSize(context) > kDescriptorHeaderSize)) {
    return Create(context, space, static_cast<uint8_t>(tag.value_or(0)), category);
  }
  // No extension tag: only the bytes can be kept.
  std::shared_ptr<Descriptor> descriptor;
  Fill(context, space, descriptor);
  Report(context, category, 0, kNotEnoughData);
  return descriptor;
}

}  // namespace

std::shared_ptr<Descriptor> ReadDescriptor(BitstreamContext& context, DescriptorScope scope) {
  const uint8_t tag = PeekDescriptorTag(context);
  switch (SpaceOfTable(scope.table_id)) {
    case TagSpace::kAit:
      return CreateAitDescriptor(context, tag);
    case TagSpace::kSplice:
      return CreateSpliceDescriptor(context, tag);
    default:
      return CreateDescriptor(context, tag, scope.private_tags);
  }
}

std::shared_ptr<Descriptor> CreateDescriptor(BitstreamContext& context, uint8_t tag, PrivateTags private_tags) {
  switch (tag) {
    case TAG_extension_descriptor:
      return CreateExtension(context, TagSpace::kMpegExtension, ReportCategory::kExtensionDescriptor);
    case TAG_DVB_extension_descriptor:
      return CreateExtension(context, TagSpace::kDvbExtension, ReportCategory::kDvbExtensionDescriptor);
    default: {
      // In JSON, a descriptor says itself whether it is raw.
      const bool owned = tag < kFirstPrivateTag || private_tags == PrivateTags::kAtsc || ReadsJson(context);
      // Outside JSON read, tag 0x86 under kOther is not looked up even if it has a row, and ends
      // in a UserPrivateDescriptor.
      return Create(context, TagSpace::kMain, tag, ReportCategory::kDescriptor, owned);
    }
  }
}

std::shared_ptr<Descriptor> CreateAitDescriptor(BitstreamContext& context, uint8_t tag) {
  // SpaceOfTag decides which tags an AIT loop borrows from the main table; those keep the classes,
  // extensions and report category of that table.
  if (SpaceOfTag(TagSpace::kAit, tag) == TagSpace::kMain) return CreateDescriptor(context, tag);
  return Create(context, TagSpace::kAit, tag, ReportCategory::kAitDescriptor);
}

std::shared_ptr<Descriptor> CreateSpliceDescriptor(BitstreamContext& context, uint8_t tag) {
  return Create(context, TagSpace::kSplice, tag, ReportCategory::kSpliceDescriptor);
}

std::shared_ptr<Descriptor> CreateDsmccDescriptor(BitstreamContext& context) {
  std::shared_ptr<Descriptor> descriptor = NewDescriptor(TagSpace::kBiop, PeekDescriptorTag(context));
  Fill(context, TagSpace::kBiop, descriptor);
  return descriptor;
}

std::shared_ptr<Descriptor> CreateRawDescriptor(BitstreamContext& context) {
  // Handing Fill an object instead of null makes JSON read give it back even if the node has no
  // raw member.
  std::shared_ptr<Descriptor> descriptor = std::make_shared<UserPrivateDescriptor>();
  Fill(context, TagSpace::kMain, descriptor);
  return descriptor;
}

PrivateTags PrivateTagsAfter(DescriptorScope scope, const Descriptor& descriptor) {
  // The tag alone is not enough: a specifier that its class refused is held as a raw object, which
  // fails the cast and leaves the owner as it was.
  if (SpaceOfTable(scope.table_id) == TagSpace::kMain &&
      descriptor.descriptor_tag == TAG_private_data_specifier_descriptor &&
      dynamic_cast<const PrivateDataSpecifierDescriptor*>(&descriptor)) {
    return PrivateTags::kOther;
  }
  return scope.private_tags;
}

PrivateTags PrivateTagsOfLoop(DescriptorScope scope, std::span<const uint8_t> loop) {
  if (!RegistrationsOwnPrivateTags(scope.table_id)) return scope.private_tags;
  constexpr size_t kFormatIdentifierSize = 4;
  // Steps over whole descriptors by their length byte: one of length 4 takes 6 bytes, so the next
  // begins at offset 6. Each step is at least 2 bytes, so the walk ends.
  while (loop.size() >= kDescriptorHeaderSize) {
    const size_t size = kDescriptorHeaderSize + loop[1];
    if (size > loop.size()) break;
    // A registration too short for the identifier is passed over. With the size check above, this
    // keeps the four-byte load inside the loop's bytes.
    if (loop[0] == TAG_registration_descriptor && loop[1] >= kFormatIdentifierSize) {
      return OwnerOfRegistration(platform::LoadBe32(loop.data() + kDescriptorHeaderSize));
    }
    loop = loop.subspan(size);
  }
  return scope.private_tags;
}

PrivateTags PrivateTagsOfProgramme(DescriptorScope scope, const DescriptorList& programme_descriptors) {
  if (!RegistrationsOwnPrivateTags(scope.table_id)) return scope.private_tags;
  for (const Shared<Descriptor>& descriptor : programme_descriptors) {
    // A registration that was kept raw fails this cast and is passed over, so a later one can
    // still decide.
    if (const auto* registration = dynamic_cast<const RegistrationDescriptor*>(descriptor.get())) {
      return OwnerOfRegistration(registration->format_identifier);
    }
  }
  return scope.private_tags;
}

}  // namespace bitstream

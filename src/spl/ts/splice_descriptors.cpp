/*
 * Reads splice descriptors into objects and writes them back with the same length.
 * `ReadSpliceDescriptor` picks a class by identifier and tag, lets its `Syntax` take the known
 * fields and keeps what is left as private bytes. `WriteSpliceDescriptor` reverses this, with the
 * `unread` flag telling it whether the identifier and fields are stated apart or lie within those
 * bytes.
 */
#include "spl/ts/splice_descriptors.h"

#include "standards/mpeg2_ts.h"

namespace SPL_TS::SCTE35 {
namespace {

constexpr size_t kMaxDescriptorLength = 254;

template <typename Descriptor>
std::unique_ptr<SpliceDescriptor> Make() {
  return std::make_unique<Descriptor>();
}

/// Indexed by splice_descriptor_tag.
constexpr std::unique_ptr<SpliceDescriptor> (*kMakers[])() = {
    Make<SpliceDescriptor_Avail>, Make<SpliceDescriptor_DTMF>,  Make<SpliceDescriptor_Segmentation>,
    Make<SpliceDescriptor_Time>,  Make<SpliceDescriptor_Audio>,
};

}  // namespace

void SpliceDescriptor_Avail::Syntax(auto& s) { s.Bits(32, provider_avail_id); }

void SpliceDescriptor_DTMF::Syntax(auto& s) {
  s.Bits(8, preroll);
  // The count has 3 bits, so at most 7 characters; it sizes the vector that `Bytes` fills after
  // the reserved bits.
  s.Count(3, DTMF_chars);
  s.Reserved(5, SPL::kKeep);
  s.Bytes(DTMF_chars);
}

void SpliceDescriptor_Segmentation::FlagsSyntax(auto& s) {
  s.Bits(1, program_segmentation_flag);
  s.Bits(1, segmentation_duration_flag);
  s.Bits(1, delivery_not_restricted_flag);
  // Either branch completes the byte: 3 flags and 5 reserved bits, or 3 + 1 + 1 + 1 + 2.
  if (delivery_not_restricted_flag) return s.Reserved(5, SPL::kKeep);
  s.Bits(1, web_delivery_allowed_flag);
  s.Bits(1, no_regional_blackout_flag);
  s.Bits(1, archive_allowed_flag);
  s.Bits(2, device_restrictions);
}

void SpliceDescriptor_Segmentation::Syntax(auto& s) {
  s.Bits(32, segmentation_event_id);
  s.Bits(1, segmentation_event_cancel_indicator);
  s.Reserved(7, SPL::kKeep);
  // A cancelled event ends here, 5 bytes after the identifier; anything further in the body lands
  // in `private_bytes` and is still written back.
  if (segmentation_event_cancel_indicator) return;
  FlagsSyntax(s);
  if (!program_segmentation_flag) {
    s.Count(8, components);
    for (Component& component : components) {
      s.Bits(8, component.component_tag);
      s.Reserved(7, SPL::kKeep);
      // An offset, not a point in time: it goes through `Bits` and so is not collected for moving.
      s.Bits(33, component.pts_offset);
    }
  }
  if (segmentation_duration_flag) s.Bits(40, segmentation_duration);
  s.Bits(8, segmentation_upid_type);
  s.Count(8, segmentation_upid);
  s.Bytes(segmentation_upid);
  s.Bits(8, segmentation_type_id);
  s.Bits(8, segment_num);
  s.Bits(8, segments_expected);
  // Editions differ on which types have these two fields, so only the length tells.
  if (!s.Optional(16, has_sub_segments)) return;
  s.Bits(8, sub_segment_num);
  s.Bits(8, sub_segments_expected);
}

void SpliceDescriptor_Time::Syntax(auto& s) {
  // The only descriptor here with time fields. Its references come in this order: seconds,
  // nanoseconds, UTC offset.
  TimeField(s, TimeKind::kTaiSeconds, 48, TAI_seconds);
  TimeField(s, TimeKind::kTaiNanoseconds, 32, TAI_ns);
  TimeField(s, TimeKind::kUtcOffset, 16, UTC_offset);
}

void SpliceDescriptor_Audio::Syntax(auto& s) {
  s.Count(4, components);
  s.Reserved(4, SPL::kKeep);
  for (Component& component : components) {
    s.Bits(8, component.component_tag);
    s.Bits(24, component.ISO_code);
    s.Bits(3, component.Bit_Stream_Mode);
    s.Bits(4, component.Num_Channels);
    s.Bits(1, component.Full_Srvc_Audio);
  }
}

std::unique_ptr<SpliceDescriptor> ReadSpliceDescriptor(uint8_t tag, std::span<const uint8_t> body) {
  SPL::FieldReader reader(body);
  uint32_t identifier = 0;
  reader.Bits(32, identifier);
  // The tag counts only under this identifier; under another one, the same tag may mean anything,
  // so the body stays opaque.
  const bool known = identifier == standards::mpeg2_ts::format_identifier::kCuei && tag < std::size(kMakers);
  auto descriptor = known ? kMakers[tag]() : Make<SpliceDescriptor_Opaque>();
  // A reader that keeps the rest of the section must not lose it for one bad descriptor.
  const bool unread = body.size() > kMaxDescriptorLength || !descriptor->Parse(reader);
  // A fresh object drops the fields that were read before the fault, so no half-parsed value is
  // written or moved.
  if (unread) descriptor = Make<SpliceDescriptor_Opaque>();
  descriptor->splice_descriptor_tag = tag;
  descriptor->descriptor_length = static_cast<uint8_t>(body.size());
  descriptor->identifier = identifier;
  descriptor->unread = unread;
  // An avail descriptor with a body of 8 bytes leaves nothing here; with 6 bytes its field does
  // not fit, and all 6 are kept.
  const auto rest = unread ? body : reader.GetRest();
  descriptor->private_bytes.assign(rest.begin(), rest.end());
  return descriptor;
}

void WriteSpliceDescriptor(SPL::FieldWriter& writer, SpliceDescriptor& descriptor) {
  writer.Bits(8, descriptor.splice_descriptor_tag);
  // The length is the one that was read, not recomputed, so fields may change in value between
  // reading and writing but not in size.
  writer.Bits(8, descriptor.descriptor_length);
  // An unread body has its identifier in `private_bytes` already; stating it here would write it
  // twice.
  if (!descriptor.unread) {
    writer.Bits(32, descriptor.identifier);
    descriptor.Write(writer);
  }
  writer.Bytes(descriptor.private_bytes);
}

template class SpliceElementOf<SpliceDescriptor_Avail, SpliceDescriptor>;
template class SpliceElementOf<SpliceDescriptor_DTMF, SpliceDescriptor>;
template class SpliceElementOf<SpliceDescriptor_Segmentation, SpliceDescriptor>;
template class SpliceElementOf<SpliceDescriptor_Time, SpliceDescriptor>;
template class SpliceElementOf<SpliceDescriptor_Audio, SpliceDescriptor>;

}  // namespace SPL_TS::SCTE35

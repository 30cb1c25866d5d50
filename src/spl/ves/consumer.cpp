#include "spl/ves/consumer.h"

#include <algorithm>

#include "platform/start_code.h"

namespace SPL_VES {
namespace {

constexpr bool kStrict = true;

// A sequence header with both matrices, some stuffing, and the extension.
constexpr uint32_t kExtensionReach = 256;

}  // namespace

SPL::BaseEvent* VESParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  switch (StartCodeAt(header, available)) {
    case kPictureStartCode:
      return picture_.Parse(position, header, available);
    case kSequenceHeaderCode:
      return OnSequenceHeader(position, header, available);
    case kExtensionStartCode:
      return OnExtension(position, header, available);
    case kGroupStartCode:
      return gop_.Parse(position, header, available, kStrict);
    case kUserDataStartCode:
      return user_data_.Parse(position, header, available);
    default:
      return slice_.Parse(position, header, available);
  }
}

void VESParserConsumer::SetStreamDescriptor(const VESStreamDetector& descriptor) {
  if (!descriptor.IsValid()) return;
  sequence_.header = descriptor.sequence_header;
  extension_in_force_ = descriptor.sequence_extension.IsValid() ? descriptor.sequence_extension : VESSeqExt{};
}

// Receivers take the frame duration from this event, so the extension is looked for ahead of its own turn. When
// the data end before it, the previous one stands in: they do not change within a sequence.
SPL::BaseEvent* VESParserConsumer::OnSequenceHeader(uint64_t position, const uint8_t* header, uint32_t available) {
  SPL::BaseEvent* const event = sequence_.Parse(position, header, available, kStrict);
  if (!event) return nullptr;
  const uint8_t* const end = header + std::min(available, kExtensionReach);
  const uint8_t* const next = platform::FindStartCode(header + SPL::kStartCodeSize, end);
  const auto size = static_cast<uint32_t>(end - next);
  if (size >= VESSeqExt::kSize && !extension_in_force_.Parse(next, size, kStrict)) extension_in_force_ = {};
  sequence_.header.ApplyExtension(extension_in_force_);
  return event;
}

SPL::BaseEvent* VESParserConsumer::OnExtension(uint64_t position, const uint8_t* header, uint32_t available) {
  if (auto* event = coding_extension_.Parse(position, header, available)) return event;
  if (auto* event = extension_.Parse(position, header, available, kStrict)) {
    extension_in_force_ = extension_.header;
    sequence_.header.ApplyExtension(extension_in_force_);
    return event;
  }
  return display_extension_.Parse(position, header, available, kStrict);
}

}  // namespace SPL_VES

#include "spl/mpeg4/video_consumer.h"

#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {

SPL::BaseEvent* MPEG4ParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  const int code = SPL_VES::StartCodeAt(header, available);
  if (code == kVopStartCode) return OnPlane(position, header, available);
  needs_more_data_ = false;
  const auto or_wait = [&](SPL::BaseEvent* event) {
    needs_more_data_ = !event && SPL_VES::MayBeCutOff(header, available);
    return event;
  };
  switch (code) {
    case kUserDataStartCode:
      return user_data_.Parse(position, header, available);
    case kGroupOfVopStartCode:
      return or_wait(group_.Parse(position, header, available));
    case kVisualObjectStartCode:
      return or_wait(visual_object_.Parse(position, header, available));
    case kVisualObjectSequenceStartCode:
      return or_wait(sequence_.Parse(position, header, available));
    default:
      if (code <= kLastVideoObjectStartCode) return video_object_.Parse(position, header, available);
      return code <= kLastVideoObjectLayerStartCode ? or_wait(layer_.Replace(position, header, available)) : nullptr;
  }
}

SPL::BaseEvent* MPEG4ParserConsumer::OnPlane(uint64_t position, const uint8_t* header, uint32_t available) {
  const VopResult result = plane_.header.ParseWithVOL(header, available, layer_.header);
  needs_more_data_ = result == kVopOutOfData;
  return result == kVopCoded ? plane_.Emit(position, header, available) : nullptr;
}

}  // namespace SPL_MPEG4

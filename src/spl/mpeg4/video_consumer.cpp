/*
 * Sends each start code to the slot that parses it and hands back the resulting event, or null for
 * a code it does not handle. The layer slot is shared state: OnPlane reads a VOP with the layer
 * held there, whether it came from the stream or from a descriptor.
 */
#include "spl/mpeg4/video_consumer.h"

#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {

SPL::BaseEvent* MPEG4ParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  const int code = SPL_VES::StartCodeAt(header, available);
  if (code == kVopStartCode) return OnPlane(position, header, available);
  needs_more_data_ = false;
  switch (code) {
    case kUserDataStartCode:
      // User data, like a video object, is judged by its start code alone, so there is nothing to
      // wait for.
      return user_data_.Parse(position, header, available);
    case kGroupOfVopStartCode:
      return OrWait(group_.Parse(position, header, available), header, available);
    case kVisualObjectStartCode:
      return OrWait(visual_object_.Parse(position, header, available), header, available);
    case kVisualObjectSequenceStartCode:
      return OrWait(sequence_.Parse(position, header, available), header, available);
    default:
      if (code <= kLastVideoObjectStartCode) return video_object_.Parse(position, header, available);
      return code <= kLastVideoObjectLayerStartCode
                 ? OrWait(layer_.Replace(position, header, available), header, available)
                 : nullptr;
  }
}

SPL::BaseEvent* MPEG4ParserConsumer::OnPlane(uint64_t position, const uint8_t* header, uint32_t available) {
  const VopResult result = plane_.header.ParseWithVOL(header, available, layer_.header);
  // A VOP that fails for another reason, or is not coded, asks for no more data.
  needs_more_data_ = result == kVopOutOfData && SPL_VES::MayBeCutOff(header, available);
  return result == kVopCoded ? plane_.Emit(position, header, available) : nullptr;
}

}  // namespace SPL_MPEG4

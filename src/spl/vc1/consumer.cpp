#include "spl/vc1/consumer.h"

namespace SPL_VC1 {

SPL::BaseEvent* VC1ParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  switch (SPL_VES::StartCodeAt(header, available)) {
    case kFrameStartCode:
      return picture_.Parse(position, header, available, sequence_.header);
    case kEntryPointStartCode:
      return entry_point_.Parse(position, header, available, sequence_.header);
    case kSequenceStartCode:
      return sequence_.Replace(position, header, available);
    default:
      return nullptr;
  }
}

}  // namespace SPL_VC1

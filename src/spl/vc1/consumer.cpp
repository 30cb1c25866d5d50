#include "spl/vc1/consumer.h"

namespace SPL_VC1 {

SPL::BaseEvent* VC1ParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  needs_more_data_ = false;
  const int code = SPL_VES::StartCodeAt(header, available);
  SPL::BaseEvent* event = nullptr;
  if (code == kSequenceStartCode) {
    event = sequence_.Replace(position, header, available);
  } else if (code == kFrameStartCode && sequence_.header.IsValid()) {
    event = picture_.Parse(position, header, available, sequence_.header);
  } else if (code == kEntryPointStartCode && sequence_.header.IsValid()) {
    event = entry_point_.Parse(position, header, available, sequence_.header);
  } else {
    return nullptr;
  }
  return OrWait(event, header, available);
}

}  // namespace SPL_VC1

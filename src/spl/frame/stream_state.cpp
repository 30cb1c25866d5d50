#include "spl/frame/stream_state.h"

namespace SPL {

void StreamStateHelper::NotifyEach() {
  for (StreamStateListener* listener : listeners_) listener->OnStateChanged(this);
}

}  // namespace SPL

#include "spl/frame/stream_descriptor.h"

namespace SPL {

BaseStreamDescriptor& BaseStreamDescriptor::operator=(const BaseStreamDescriptor& other) {
  if (this != &other) {
    data_ = other.valid_ ? other.data_ : std::vector<uint8_t>();
    valid_ = other.valid_;
  }
  return *this;
}

void BaseStreamDescriptor::Reset() {
  data_ = std::vector<uint8_t>();
  valid_ = false;
}

void BaseStreamDescriptor::SetData(const uint8_t* data, uint32_t size) {
  data_ = data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(size);
}

void BaseStreamDescriptor::SetProbeEndBeforeTail(const uint8_t* data, uint32_t size) {
  constexpr uint32_t kTailSize = 100;
  probe_end_ = size > kTailSize ? data + (size - kTailSize) : data;
}

}  // namespace SPL

// The four-byte start codes (00 00 01 and a value) that MPEG-1/2 video, MPEG-4 video and VC-1 share.
#pragma once

#include <cstdint>

#include "platform/start_code.h"
#include "spl/frame/bit_reader.h"
#include "spl/frame/consumer.h"
#include "spl/frame/start_code_parser.h"

namespace SPL_VES {

inline constexpr int kNoStartCode = -1;

/// The value of the start code at `data`, or kNoStartCode.
constexpr int StartCodeAt(const uint8_t* data, uint32_t size) {
  return size >= SPL::kStartCodeSize && SPL::IsStartCodePrefix(data) ? data[SPL::kStartCodePrefixSize] : kNoStartCode;
}

/// A reader of the bytes behind the start code, which the caller has found at `data`.
inline SPL::BitstreamReader BehindStartCode(const uint8_t* data, uint32_t size,
                                            bool remove_emulation_prevention = false) {
  return {data + SPL::kStartCodeSize, size - SPL::kStartCodeSize, remove_emulation_prevention};
}

/// Whether a header that did not parse may yet do so: the data end soon, and before the next start code.
inline bool MayBeCutOff(const uint8_t* data, uint32_t size) {
  constexpr uint32_t kLongestHeader = 1024;
  if (size < SPL::kStartCodeSize || size >= kLongestHeader) return false;
  return platform::FindStartCode(data + SPL::kStartCodeSize, data + size) == data + size;
}

/// The base of the consumers that ask for more data when the end of the input cuts a header off.
class WaitingConsumer : public SPL::BaseParserConsumer {
 protected:
  /// Returns `event`, the outcome of parsing the header at `data`, and notes whether that header is worth waiting for.
  SPL::BaseEvent* OrWait(SPL::BaseEvent* event, const uint8_t* data, uint32_t size) {
    needs_more_data_ = !event && MayBeCutOff(data, size);
    return event;
  }
};

/// Also finds the start codes of VC-1.
class VESParser : public SPL::StartCodeParser {
 public:
  explicit VESParser(int32_t minimum_size = 10) : StartCodeParser(1, minimum_size) {}
};

}  // namespace SPL_VES

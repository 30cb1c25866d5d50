// The tag and expandable size that frame a descriptor or command (ISO/IEC 14496-1, 8.3.3).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "spl/frame/field_pass.h"

namespace SPL_MPEG4 {

inline constexpr uint8_t kObjectDescrTag = 0x01;
inline constexpr uint8_t kInitialObjectDescrTag = 0x02;
inline constexpr uint8_t kESDescrTag = 0x03;
inline constexpr uint8_t kDecoderConfigDescrTag = 0x04;
inline constexpr uint8_t kDecSpecificInfoTag = 0x05;
inline constexpr uint8_t kSLConfigDescrTag = 0x06;

struct Framed {
  std::span<const uint8_t> body;
  size_t size = 0;  ///< With the tag and the size field.
};

/// The element at the start of `data`, cut to `data`. Nothing when its size field is cut off or too long.
std::optional<Framed> ReadFramed(std::span<const uint8_t> data);

/// Has `parse_body(body)` read the element if its tag is `tag`. `consumed` is its size then, and 0 on failure.
bool ParseFramed(uint8_t tag, std::span<const uint8_t> data, size_t& consumed, auto&& parse_body) {
  const auto framed = ReadFramed(data);
  const bool parsed = framed && data[0] == tag && parse_body(framed->body);
  consumed = parsed ? framed->size : 0;
  return parsed;
}

void WriteTagAndSize(SPL::FieldWriter& writer, uint8_t tag, size_t size);

/// Runs `write_body(writer)` twice: once to measure it.
void WriteFramed(SPL::FieldWriter& writer, uint8_t tag, auto&& write_body) {
  SPL::FieldWriter measure;
  write_body(measure);
  WriteTagAndSize(writer, tag, measure.GetSize());
  write_body(writer);
}

/// Runs `element.WriteFields`; false when the output is too small.
bool WriteTo(SPL::BitstreamWriter& output, const auto& element, const auto&... arguments) {
  SPL::FieldWriter writer(output);
  element.WriteFields(writer, arguments...);
  return !writer.Failed();
}

}  // namespace SPL_MPEG4

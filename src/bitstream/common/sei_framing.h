// The type and size that frame an SEI message, alike in AVC and HEVC (H.264 7.3.2.3.1, H.265 7.3.5).
#pragma once

#include <variant>

#include "bitstream/common/codec_pass.h"

namespace bitstream {

/// The most messages that one list holds; two bytes of input make a record of hundreds.
inline constexpr size_t kMaxSeiMessages = 4096;

/// payloadType or payloadSize: a byte FF for each 255, then the rest.
void SeiNumber(CodecPass& s, uint32_t& value);

/// The reader behind a payload of `size` unescaped bytes that starts at its cursor; empty if the data end sooner.
std::optional<BitstreamContext> SkipSeiPayload(BitstreamContext context, uint32_t size);

/// Read: appends a message with its type and size, and ends the pass's context with its payload. Returns the context
/// to go on with behind it; empty after a failure.
std::optional<BitstreamContext> OpenSeiMessage(CodecPass& s, auto& messages) {
  if (!s.Ensure(messages.size() < kMaxSeiMessages)) return {};
  auto& message = messages.emplace_back();
  SeiNumber(s, message.payloadType);
  SeiNumber(s, message.payloadSize);
  const std::optional<BitstreamContext> behind = SkipSeiPayload(s.context(), message.payloadSize);
  if (!s.Ensure(behind.has_value())) return {};
  s.context().end = behind->cursor;
  return behind;
}

/// The 1 bit and the 0 bits that close a payload; a read of others fails with `kIncorrectState`.
void SeiClosingBits(CodecPass& s);

/// The record that a read starts afresh, or that the message holds for its type.
template <class Record>
Record* PayloadOf(const CodecPass& s, auto* message) {
  Record* held = s.reading() ? nullptr : std::get_if<Record>(&message->payload);
  return held ? held : &message->payload.template emplace<Record>();
}

}  // namespace bitstream

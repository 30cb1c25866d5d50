/*
 * Puts start codes or length prefixes before NAL units, and adds or removes the emulation
 * prevention bytes inside them. WriteNalUnit runs the caller's description twice, first to learn
 * the size and then to fill a buffer of that size, with avc_nal_prefix_write storing the prefix in
 * between. The Annex B functions work on plain bytes, and those that write a 3 or 4 byte start
 * code get it from StartCode, which yields nothing for other lengths.
 */
#include "bitstream/common/nal_framing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bitstream/common/rbsp.h"
#include "platform/start_code.h"

namespace bitstream {
namespace {

constexpr std::array<uint8_t, 4> kLongStartCode = {0, 0, 0, 1};

std::span<const uint8_t> StartCode(uint32_t length) {
  return std::span(kLongStartCode).last(length == 3 || length == 4 ? length : 0);
}

Result SizeAndWrite(std::vector<uint8_t>& output, NalPrefix prefix, const CodecSyntax& syntax,
                    const std::function<void(CodecPass&)>& unit) {
  // Counting starts behind the prefix, so the measured size covers prefix and unit together.
  BitstreamContext context{.size = PrefixLength(prefix)};
  CodecPass size(context, CodecPass::Mode::kMeasure, syntax);
  unit(size);
  if (!size.ok()) return size.result();

  output.assign(context.size, 0);
  context = WriteContext(output);
  CodecPass write(context, CodecPass::Mode::kWrite, syntax);
  write.Fail(avc_nal_prefix_write(context, prefix));
  // `unit` must describe the same syntax as in the first run, because buffer and length prefix
  // rely on the size measured there.
  unit(write);
  return write.result();
}

}  // namespace

Result avc_nal_prefix_write(BitstreamContext& context, NalPrefix prefix) {
  const unsigned length = PrefixLength(prefix);
  if (BytesLeft(context) < length) return kNoRoom;
  const bool start_code = prefix == NalPrefix::kStartCode3 || prefix == NalPrefix::kStartCode4;
  // A 1 in 24 or 32 bits is the start code itself. A length counts only what follows the prefix:
  // 300 bytes in all with a four-byte prefix store 296.
  const uint64_t value = start_code ? 1 : context.size - length;
  if (value > BitMask(8 * length)) return kNoRoom;
  WriteBits(context, 8 * length, value);
  return kOk;
}

Result WriteNalUnit(std::vector<uint8_t>& output, NalPrefix prefix, const CodecSyntax& syntax,
                    const std::function<void(CodecPass&)>& unit) {
  const Result result = CatchOutOfMemory([&] { return SizeAndWrite(output, prefix, syntax, unit); });
  if (result != kOk) output.clear();
  return result;
}

Result avc_raw_copy(const BitstreamContext& context, std::vector<uint8_t>& raw) {
  return CatchOutOfMemory([&] {
    raw.assign(context.begin, context.cursor);
    return kOk;
  });
}

Result AnnexBSkipStartCode(BitstreamContext& context, uint32_t* length) {
  constexpr uint32_t kMaxZeros = 4;
  const std::span<const uint8_t> bytes = RemainingBytes(context);
  uint32_t zeros = 0;
  while (zeros < kMaxZeros && zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  // Three zeros and a 01 give 4. With five zeros the fifth stands where the 01 is expected, so
  // nothing is skipped, and the result is still kOk.
  const uint32_t found = zeros >= 2 && zeros < bytes.size() && bytes[zeros] == 1 ? zeros + 1 : 0;
  context.cursor += found;
  if (length) *length = found;
  return kOk;
}

Result AnnexBStartCodeSize(BitstreamContext& context, uint32_t kind) {
  context.size += StartCode(kind).size();
  return kOk;
}

Result AnnexBWriteStartCode(BitstreamContext& context, uint32_t kind) {
  if (BytesLeft(context) <= kind) return kNoRoom;
  for (const uint8_t byte : StartCode(kind)) StoreByte(context, byte);
  return kOk;
}

size_t AnnexBInsertEmulationPrevention(uint8_t* destination, std::span<const uint8_t> source) {
  size_t payload = source.size();
  while (payload > 0 && source[payload - 1] == 0) --payload;
  size_t written = 0;
  size_t zeros = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    // 00 00 01 becomes 00 00 03 01. The count restarts after an escape, so 00 00 00 00 01 becomes
    // 00 00 03 00 00 03 01. Output can run ahead of input, so this cannot work in place.
    if (zeros == 2 && source[i] <= kEmulationPreventionByte && i < payload) {
      destination[written++] = kEmulationPreventionByte;
      zeros = 0;
    }
    destination[written++] = source[i];
    zeros = source[i] == 0 ? zeros + 1 : 0;
  }
  return written;
}

size_t AnnexBWriteUnit(uint8_t* destination, std::span<const uint8_t> source, uint32_t prefix_length) {
  const std::span<const uint8_t> start_code = StartCode(prefix_length);
  return start_code.size() + AnnexBInsertEmulationPrevention(std::ranges::copy(start_code, destination).out, source);
}

size_t AnnexBRemoveEmulationPrevention(uint8_t* destination, std::span<const uint8_t> source) {
  size_t written = 0;
  const uint8_t* const end = source.data() + source.size();
  for (const uint8_t* from = source.data(); from < end;) {
    const uint8_t* const escape = platform::FindZeroZero(from, end, kEmulationPreventionByte);
    // Keeps the two zeros and drops the byte after them: 00 00 03 01 becomes 00 00 01. Output
    // never passes input, which together with memmove permits working in place.
    const auto kept = static_cast<size_t>((escape == end ? end : escape + 2) - from);
    std::memmove(destination + written, from, kept);
    written += kept;
    from = escape == end ? end : escape + 3;
  }
  return written;
}

Result AnnexBFromLengthPrefixed(std::span<const uint8_t> source, uint32_t length_size, std::vector<uint8_t>& output) {
  if (source.empty() || length_size < 1 || length_size > 4) return kNullArgument;
  return CatchOutOfMemory([&] {
    std::vector<uint8_t> units;
    units.reserve(source.size());
    for (BitstreamContext context = ReadContext(source); BytesLeft(context) > 0;) {
      uint64_t size = 0;
      // The size is compared after its own bytes are consumed. A cut length field or a size past
      // the end rejects the whole source; a size of 0 leaves a bare start code.
      if (ReadBits64(context, size, 8 * length_size) != kOk || size > BytesLeft(context)) return kBadData;
      units.insert(units.end(), kLongStartCode.begin(), kLongStartCode.end());
      units.insert(units.end(), context.cursor, context.cursor + size);
      context.cursor += size;
    }
    output = std::move(units);
    return kOk;
  });
}

}  // namespace bitstream

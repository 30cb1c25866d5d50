/*
 * Collects what describes a subtitle stream: sizes from the start of a sub-picture unit, or the
 * language of a teletext stream.
 */
#include "spl/subp/stream_descriptor.h"

#include <algorithm>

#include "platform/big_endian.h"
#include "standards/mpeg2_ts.h"

namespace SPL_SUBP {
namespace {

constexpr uint32_t kUnitHeaderSize = 5;  // The sub-stream id and two 16-bit values.

}  // namespace

bool SUBPStreamDescriptor::AddPacket(const uint8_t* data, uint32_t size, bool unit_start) {
  if (!unit_start) {
    // Zero doubles as "no unit begun"; a unit start always counts at least five bytes.
    if (bytes_counted_.value == 0) return false;
    bytes_counted_.value += size;
    return true;
  }
  if (size < kUnitHeaderSize) return false;
  // Bytes 20 01 00 00 F0 give a unit size of 256 and a control sequence offset of 240.
  unit_size_.value = platform::LoadBe16(data + 1);
  control_sequence_offset_.value = platform::LoadBe16(data + 3);
  bytes_counted_.value = size;
  return true;
}

int SUBPStreamDescriptor::SetLanguage(const uint8_t* data, uint32_t size) {
  kind_ = Kind::kTeletext;
  const auto code = standards::mpeg2_ts::LanguageCodeAt({data, size});
  if (!code) return -1;
  // Stops at the first zero byte, or takes the whole code if there is none.
  language_.assign(code->begin(), std::ranges::find(*code, 0));
  SetValid();
  return 0;
}

}  // namespace SPL_SUBP

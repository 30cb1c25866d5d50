/*
 * Reads bits, most significant first, through a 64-bit cache whose unread bits sit at the top.
 * `Refill` tops it up bytewise and, with `unescape_`, leaves out emulation-prevention bytes. It
 * notes each omission in `escapes_`, from which `GetBytePosition` works back to an offset in the
 * raw data.
 */
#include "spl/frame/bit_reader.h"

#include <algorithm>
#include <bit>

namespace SPL {

void BitstreamReader::Refill() {
  constexpr uint32_t kLastByteShift = 56;
  constexpr uint8_t kEmulationPreventionByte = 3;
  while (cached_ <= kLastByteShift && loaded_ < size_) {
    const uint8_t byte = data_[loaded_++];
    // Places the byte right below the bits held: with 12 cached, the shift is 44.
    cache_ |= uint64_t{byte} << (kLastByteShift - cached_);
    cached_ += 8;
    escapes_ <<= 1;
    // For 00 00 03 01, the second zero triggers this and 01 is loaded next. Bit 0 of `escapes_`
    // belongs to the newest byte.
    if (unescape_ && byte == 0 && loaded_ >= 2 && loaded_ < size_ && data_[loaded_ - 2] == 0 &&
        data_[loaded_] == kEmulationPreventionByte) {
      ++loaded_;
      escapes_ |= 1;
    }
  }
}

uint64_t BitstreamReader::ReadBits64(uint32_t count) {
  if (count <= kMaxRead) return ReadBits(count);
  if (count > 2 * kMaxRead || count > GetBitsLeft()) return Fail();
  // With emulation-prevention bytes ahead the bound above may pass and the second half still run short; read
  // ahead on a copy, so that a failure neither moves nor yields half a value.
  BitstreamReader ahead = *this;
  const uint64_t high = ahead.ReadBits(count - kMaxRead);
  const uint64_t value = high << kMaxRead | ahead.ReadBits(kMaxRead);
  if (ahead.bits_read_ - bits_read_ != count) return Fail();
  *this = ahead;
  return value;
}

// Near the end of the data the missing low bits read as zero, without an error; `ReadUE` relies on
// this.
uint32_t BitstreamReader::PeekBits(uint32_t count) {
  if (count > kMaxRead) return Fail();
  Refill();
  return Top(count);
}

void BitstreamReader::SkipBits(uint64_t count) {
  while (count > 0) {
    if (!Holds(1)) {
      error_ = true;
      return;
    }
    const auto step = static_cast<uint32_t>(std::min<uint64_t>({count, cached_, kMaxRead}));
    Drop(step);
    count -= step;
  }
}

uint32_t BitstreamReader::ReadUE() {
  const auto zeros = static_cast<uint32_t>(std::countl_zero(PeekBits(kMaxRead)));
  if (zeros == kMaxRead) {
    SkipBits(kMaxRead);
    return Fail();
  }
  // The one bit found is real data, as padding is zero. For 00101, `zeros` is 2 and the result 3 +
  // 1 = 4.
  Drop(zeros + 1);
  return (1U << zeros) - 1 + ReadBits(zeros);
}

int32_t BitstreamReader::ReadSE() {
  const uint32_t code = ReadUE();
  const auto half = static_cast<int32_t>(code / 2);
  // Codes 1, 2, 3, 4 give 1, -1, 2, -2.
  return code % 2 != 0 ? half + 1 : -half;
}

int32_t BitstreamReader::GetBytePosition() const {
  const uint32_t unread = cached_ / 8;
  // A partly read byte counts as read. Omitted bytes are subtracted only where they follow an
  // unread byte.
  return static_cast<int32_t>(loaded_ - unread) - std::popcount(escapes_ & ((1U << unread) - 1));
}

}  // namespace SPL

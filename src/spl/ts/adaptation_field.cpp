/*
 * Parses a transport packet's adaptation field. Parse clips the bytes to the field and settles the
 * common cases itself: no members, or a PCR alone. Everything else goes through a FieldReader in
 * ParseMembers and, for the extension, ParseExtension. Both clear the flag of a member that did
 * not fit, so callers must test the flag before using a value.
 */
#include "spl/ts/adaptation_field.h"

#include <algorithm>

#include "spl/frame/field_pass.h"

namespace SPL_TS {
namespace {

// A 188-byte transport packet less its 4-byte header and the length byte itself.
constexpr uint8_t kMaxLength = 183;
constexpr uint32_t kLengthAndFlagsSize = 2;
// These five flags announce further fields; the upper three are signals without data.
constexpr uint8_t kMemberFlags = 0x1F;
constexpr uint64_t kTicksPerClockBase = 300;

/// program_clock_reference_base, 6 reserved bits and program_clock_reference_extension.
constexpr uint32_t kClockSize = 6;

/// The clock at the start of `bytes`, of at least `kClockSize`, read without a bit reader: nearly every packet of a
/// PID that carries the clock for its programme alone has one.
uint64_t ClockAt(const uint8_t* bytes) {
  const uint64_t base = uint64_t{bytes[0]} << 25 | uint64_t{bytes[1]} << 17 | uint64_t{bytes[2]} << 9 |
                        uint64_t{bytes[3]} << 1 | bytes[4] >> 7;
  // Bits 6 to 1 of the fifth byte are reserved and left out. Bytes 00 00 00 00 80 01 give base 1
  // and extension 1, so 301.
  const uint64_t extension = (bytes[4] & 0x01U) << 8 | bytes[5];
  return base * kTicksPerClockBase + extension;
}

void ReadClock(SPL::FieldReader& reader, uint64_t& clock) {
  uint64_t base = 0;
  uint64_t extension = 0;
  reader.Bits(33, base);
  reader.Reserved(6);
  reader.Bits(9, extension);
  // Written even if the reader ran out; the caller then drops the flag.
  clock = base * kTicksPerClockBase + extension;
}

/// Passes over DTS_next_AU; false when one of its marker bits is 0.
bool SkipMarkedTimeStamp(SPL::FieldReader& reader) {
  bool marked = true;
  // The 33 bits come in three parts, each with a marker bit behind it. All are read even after a
  // bad marker, which leaves the reader behind the field.
  for (const uint32_t width : {3, 15, 15}) {
    bool marker_bit = false;
    reader.Reserved(width);
    reader.Bits(1, marker_bit);
    marked = marked && marker_bit;
  }
  return marked;
}

}  // namespace

bool TSAdaptationField::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size == 0 || data[0] > kMaxLength) return false;
  adaptation_field_length = data[0];
  // Keeps payload bytes from being read as members: a length of 7 leaves at most 8 bytes.
  size = std::min(size, adaptation_field_length + 1U);
  // A length of 0 is valid and has no flags byte, so flags stays 0.
  if (size < kLengthAndFlagsSize) return SetValid();
  flags = data[1];
  if ((flags & kMemberFlags) == 0) return SetValid();
  // Flags of 0x50 also qualify, as the mask removes the random access bit.
  if ((flags & kMemberFlags) == kPCR && size >= kLengthAndFlagsSize + kClockSize) {
    PCR = ClockAt(data + kLengthAndFlagsSize);
    return SetValid();
  }
  SPL::FieldReader reader({data + kLengthAndFlagsSize, data + size});
  return SetValid(ParseMembers(reader));
}

bool TSAdaptationField::ParseMembers(SPL::FieldReader& reader) {
  // The calls below must keep the order of the syntax, since each member begins where the one
  // before it ended.
  const auto member = [&](Flag flag, auto&& read) {
    if (Has(flag)) read();
    if (reader.Failed()) flags &= ~flag;
  };
  member(kPCR, [&] { ReadClock(reader, PCR); });
  member(kOPCR, [&] { ReadClock(reader, OPCR); });
  member(kSplicingPoint, [&] { reader.Bits(8, splice_countdown); });
  member(kTransportPrivateData, [&] {
    size_t length = 0;
    reader.Bits(8, length);
    // The private data is passed over only so that the extension behind it is found.
    reader.Take(length);
  });
  member(kExtension, [&] {
    reader.Bits(8, adaptation_field_extension_length);
    reader.Bits(1, ltw_flag);
    reader.Bits(1, piecewise_rate_flag);
    reader.Bits(1, seamless_splice_flag);
    reader.Reserved(5);
  });
  // Reset leaves the extension's own flags as they were, so they may be consulted only if this
  // packet has just set them.
  return !Has(kExtension) || ParseExtension(reader);
}

bool TSAdaptationField::ParseExtension(SPL::FieldReader& reader) {
  const auto member = [&](bool& flag, auto&& read) {
    if (flag) read();
    if (reader.Failed()) flag = false;
  };
  member(ltw_flag, [&] {
    reader.Bits(1, ltw_valid_flag);
    reader.Bits(15, ltw_offset);
  });
  member(piecewise_rate_flag, [&] {
    reader.Reserved(2);
    reader.Bits(22, piecewise_rate);
  });
  bool marked = true;
  member(seamless_splice_flag, [&] {
    reader.Bits(4, splice_type);
    marked = SkipMarkedTimeStamp(reader);
  });
  // A splice that ran out of bytes has lost its flag and is forgiven; a complete one with a zero
  // marker bit makes the whole field invalid.
  return marked || !seamless_splice_flag;
}

}  // namespace SPL_TS

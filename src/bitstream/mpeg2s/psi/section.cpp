/*
 * Carries what the section classes share: the header, the numbering fields and the CRC. Walk hands
 * a reading pass to ReadFrame and treats the other passes itself; both run Header first, then the
 * class's virtual Syntax, then the CRC if HasCrc says there is one. Syntax has to carry
 * section_length in its place, through PsiLength or by itself, although the frame around it
 * already uses that length.
 */
#include "bitstream/mpeg2s/psi/section.h"

#include <algorithm>
#include <tuple>

#include "bitstream/common/log_sources.h"
#include "platform/big_endian.h"
#include "platform/crc32.h"

namespace bitstream {
namespace {

constexpr size_t kCrcSize = 4;
// The fields between section_length and the body: 16 + 2 + 5 + 1 + 8 + 8 bits make 40, or five
// bytes.
constexpr size_t kLongHeaderSize = 5;

}  // namespace

uint16_t GetSectionLength(std::span<const uint8_t> data) {
  // The length is the low 12 bits of the second and third byte: 0xB0 0x0D gives 0xB00D & 0x0FFF =
  // 13.
  return data.size() < kSectionHeaderSize ? 0 : platform::LoadBe16(&data[1]) & 0x0FFF;
}

size_t GetSectionSize(std::span<const uint8_t> data) {
  return data.size() < kSectionHeaderSize ? 0 : kSectionHeaderSize + GetSectionLength(data);
}

Section::Section(uint8_t id, uint8_t syntax_indicator, uint16_t length, uint8_t version, uint8_t current,
                 uint8_t number, uint8_t last_number, uint32_t crc)
    : table_id(id),
      section_syntax_indicator(syntax_indicator),
      section_length(length),
      version_number(version),
      current_next_indicator(current),
      section_number(number),
      last_section_number(last_number),
      CRC_32(crc),
      repetition_rate(DefaultRepetitionRate(id)) {}

bool Section::operator==(const Section& other) const {
  const auto header = [](const Section& s) {
    return std::tie(s.table_id, s.section_syntax_indicator, s.section_length);
  };
  const auto numbering = [](const Section& s) {
    return std::tie(s.version_number, s.current_next_indicator, s.section_number, s.last_section_number);
  };
  // The headers are compared first, so past that point both sides have the same
  // section_syntax_indicator and asking one is enough. In the short form the numbering does not
  // count.
  return header(*this) == header(other) && (!section_syntax_indicator || numbering(*this) == numbering(other)) &&
         (!HasCrc() || CRC_32 == other.CRC_32);
}

void Section::Walk(Pass& s) {
  if (!s.ok()) return;
  if (s.reading()) return ReadFrame(s);

  const char* name = s.visiting() ? GetName() : nullptr;
  const ScopeGuard scope = s.Scope(name);
  s.Note("section_name", name);
  if (s.visiting()) {
    s.Bits(13, FIELD(PID));
    s.Bits(32, FIELD(repetition_rate));
  }
  // The CRC covers the section from table_id on, so the start is kept before Header moves the
  // cursor.
  const uint8_t* start = s.context().cursor;
  if (s.writing() && section_length > kMaxSectionLength) s.Fail(kBadData);
  {
    // section_length does not count the three bytes up to its own end, hence the negative extra.
    // The block closes the region before the check below, which needs the measured length.
    const Pass::Region whole = s.Within(12, FIELD(section_length), {.extra = -int{kSectionHeaderSize}});
    Header(s);
    Syntax(s);
    if (HasCrc()) {
      // Must follow Syntax, as the sum runs over all the bytes written so far.
      if (s.writing() && s.ok()) CRC_32 = platform::Crc32Mpeg2({start, s.context().cursor});
      s.Bits(32, FIELD(CRC_32));
    }
  }
  if (s.measuring() && section_length > kMaxSectionLength) s.Fail(kBadData);
}

void Section::Header(Pass& s) {
  s.Bits(8, FIELD(table_id));
  s.RequireNe(FIELD(table_id), FIELD(TABLE_ID_Forbidden));
  s.Bits(1, FIELD(section_syntax_indicator));
  // When reading, the length is already known here, though its bits come later: ReadFrame has
  // looked ahead.
  if (section_syntax_indicator) s.RequireGe(FIELD(section_length), "long_header_size", kLongHeaderSize);
}

void Section::ReadFrame(Pass& s) {
  BitstreamContext& context = s.context();
  s.LogAs(log_sources::kMpeg2sSections);
  section_length = GetSectionLength(context);
  // The length is also 0 when fewer than three bytes are left. Both tests come before the cursor
  // moves, so an incomplete section is left unconsumed.
  if (section_length == 0 || GetSectionSize(context) > s.BytesLeft()) return s.Fail(kNotEnoughData);

  const Pass::Region whole = s.Within(12, FIELD(section_length), {.extra = -int{kSectionHeaderSize}});
  // Taken inside the region but before Header, so it spans the whole section from table_id to the
  // last CRC byte.
  const std::span<const uint8_t> bytes = RemainingBytes(context);
  Header(s);
  if (!HasCrc()) return Syntax(s);

  // The body ends where the CRC starts. The class's own checks come first, also in a section too short for one.
  context.end -= std::min<size_t>(kCrcSize, section_length);
  Syntax(s);
  // With a length of 2, the end was moved back by 2 and not by 4, so it did not fall inside the
  // header. The missing CRC is reported only now.
  if (section_length < kCrcSize) s.Fail(kNotEnoughData);
  if (!s.ok()) return;
  // The span still reaches to the end of the section, unlike the context. For a section of 12
  // bytes the CRC is read from the last four and computed over the first eight.
  CRC_32 = platform::LoadBe32(bytes.last(kCrcSize).data());
  s.RequireEq(FIELD(CRC_32), "crc32_actual", platform::Crc32Mpeg2(bytes.first(bytes.size() - kCrcSize)));
}

void Section::PsiLength(Pass& s) {
  s.RequireEq(FIELD(section_syntax_indicator), FIELD(1));
  s.RequireEq("reserved", s.Reserved(1, 0), FIELD(0));
  s.Reserved(2);
  s.Bits(12, FIELD(section_length));
}

void Section::Numbering(Pass& s) {
  s.Bits(5, FIELD(version_number));
  s.Bits(1, FIELD(current_next_indicator));
  s.Bits(8, FIELD(section_number));
  s.Bits(8, FIELD(last_section_number));
}

void Section::CheckedNumbering(Pass& s) {
  Numbering(s);
  s.RequireLe(FIELD(section_number), FIELD(last_section_number));
}

// The base constructor looks up the rate for table_id 0, which is the PAT's 450, so it is set back
// to 0.
PrivateSection::PrivateSection() : Concrete(0, 0) { repetition_rate = 0; }

void PrivateSection::Syntax(Pass& s) {
  s.Bits(1, FIELD(private_indicator));
  s.Reserved(2);
  s.Bits(12, FIELD(section_length));
  if (section_syntax_indicator) {
    // Header asked for five bytes only; here the CRC counts too, which makes 5 + 4 = 9.
    s.RequireGe(FIELD(section_length), "((16+2+5+1+8+8+32) / 8)", kLongHeaderSize + kCrcSize);
    s.Bits(16, FIELD(table_id_extension));
    s.Reserved(2);
    Numbering(s);
  }
  // In the long form ReadFrame has moved the end to before the CRC. In the short form HasCrc is
  // false, so the data runs to the end of the section.
  s.Rest(FIELD(private_data_byte));
}

// The short form does not carry table_id_extension, so a value left in it must not make two
// sections differ.
bool PrivateSection::operator==(const PrivateSection& other) const {
  return Section::operator==(other) && private_indicator == other.private_indicator &&
         (!section_syntax_indicator || table_id_extension == other.table_id_extension) &&
         private_data_byte == other.private_data_byte;
}

}  // namespace bitstream

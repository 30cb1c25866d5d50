/*
 * Parses a splice section into header, command and descriptors, moves its times and writes the
 * fields back over the same bytes. Parse records the section's size and whether a pointer_field
 * came first, and Write relies on both, so it needs a successful Parse before it and a buffer laid
 * out alike. ProcessSCTE35Message runs the whole chain: Parse, IsTimed, one of the two
 * subtractions, Write.
 */
#include "spl/ts/scte35.h"

#include "logging/parser_log.h"
#include "platform/big_endian.h"
#include "spl/ts/crc.h"
#include "spl/ts/descriptor_loop.h"
#include "spl/ts/section_assembler.h"

namespace SPL_TS {
namespace {

using SPL::kCrc32Size;

constexpr uint8_t kSpliceInfoTableId = 0xFC;
constexpr uint64_t kPtsMask = (uint64_t{1} << 33) - 1;

// Unsigned subtraction and the mask together wrap at 33 bits: a time of 10 lowered by 20 becomes
// 2^33 - 10 = 8589934582.
void Lower(uint64_t& time, uint64_t offset) { time = (time - offset) & kPtsMask; }

}  // namespace

// One field list serves both FieldReader and FieldWriter, so reading and writing cannot drift
// apart in order or width.
void TSTableSCTE35::HeaderSyntax(auto& s) {
  s.Bits(8, table_id);
  s.Bits(1, section_syntax_indicator);
  s.Bits(1, private_indicator);
  s.Reserved(2, SPL::kKeep);
  s.Bits(12, section_length);
  s.Bits(8, protocol_version);
  s.Bits(1, encrypted_packet);
  s.Bits(6, encryption_algorithm);
  s.Bits(33, pts_adjustment);
  s.Bits(8, cw_index);
  s.Bits(12, tier);
  s.Bits(12, splice_command_length);
}

bool TSTableSCTE35::Parse(std::span<const uint8_t> data) {
  valid_ = false;
  command.reset();
  descriptors.clear();
  // A first byte of 0 cannot be the table_id accepted below, so it is taken as a pointer_field.
  pointer_field_present_ = !data.empty() && data[0] == 0;
  if (pointer_field_present_) data = data.subspan(1);

  // A prefix too short to give a size becomes 0 and fails the next test before data[0] is touched.
  // A section_length of 0 gives 3, which is less than the CRC_32 alone, and fails too.
  section_size_ = SectionSize(data).value_or(0);
  if (section_size_ < kCrc32Size || section_size_ > data.size() || data[0] != kSpliceInfoTableId) return false;
  const auto section = data.first(section_size_);
  if (!SPL::Crc32Mpeg2Check(section)) return false;
  CRC_32 = platform::LoadBe32(section.last(kCrc32Size).data());

  // The reader ends before the CRC_32, so no command or descriptor can take those bytes as its
  // own.
  SPL::FieldReader reader(section.first(section_size_ - kCrc32Size));
  HeaderSyntax(reader);
  valid_ = !reader.Failed() && (encrypted_packet ? ParseEncryptedBody(reader.GetRest()) : ParseClearBody(reader));
  return valid_;
}

bool TSTableSCTE35::ParseClearBody(SPL::FieldReader& reader) {
  reader.Bits(8, splice_command_type);
  command = SCTE35::MakeSpliceCommand(splice_command_type, splice_command_length);
  if (!command || !command->Parse(reader)) return false;
  // Set before OnCommand, so that an override sees the command with its adjustment.
  command->pts_adjustment = pts_adjustment;
  OnCommand(*command);

  reader.Bits(16, descriptor_loop_length);
  auto loop = reader.Take(descriptor_loop_length);
  if (reader.Failed()) return false;
  while (!loop.empty()) {
    // One whose descriptor_length points past the loop's end is the last: it is dropped alone, its bytes stay as
    // they came, and the command and the descriptors before it are read, as the library's reader reads them. One
    // that fits but does not read is kept unread, and the rest of the section is read as well.
    if (loop.size() < kDescriptorHeaderSize || loop.size() - kDescriptorHeaderSize < loop[1]) return true;
    auto descriptor = SCTE35::ReadSpliceDescriptor(loop[0], loop.subspan(kDescriptorHeaderSize, loop[1]));
    OnDescriptor(*descriptor);
    descriptors.push_back(std::move(descriptor));
    loop = loop.subspan(kDescriptorHeaderSize + loop[1]);
  }
  return true;
}

bool TSTableSCTE35::ParseEncryptedBody(std::span<const uint8_t> body) {
  // The private type makes IsTimed true, so ProcessSCTE35Message still shifts an encrypted section
  // instead of turning it away.
  splice_command_type = SCTE35::kPrivateCommand;
  descriptor_loop_length = 0;
  if (body.size() < kCrc32Size) return false;
  E_CRC_32 = platform::LoadBe32(body.last(kCrc32Size).data());
  return true;
}

bool TSTableSCTE35::Write(std::span<uint8_t> data) {
  const size_t start = pointer_field_present_ ? 1 : 0;
  // section_size_ counts from the table_id, so a pointer_field needs one byte more. Nothing is
  // written before this test passes.
  if (!valid_ || data.size() < start + section_size_) return false;
  if (pointer_field_present_) data[0] = 0;
  const auto fields = data.subspan(start, section_size_ - kCrc32Size);

  SPL::BitstreamWriter output(fields.data(), static_cast<uint32_t>(fields.size()));
  SPL::FieldWriter writer(output);
  HeaderSyntax(writer);
  // An encrypted section has no command; only its header is rewritten and the body stays as it is
  // in `data`.
  if (command) WriteClearBody(writer);
  if (writer.Failed()) return false;

  // Computed last, over the bytes as they now stand in the buffer, including those that the writer
  // left alone.
  CRC_32 = platform::Crc32Mpeg2(fields);
  platform::StoreBe32(fields.data() + fields.size(), CRC_32);
  return true;
}

void TSTableSCTE35::WriteClearBody(SPL::FieldWriter& writer) {
  writer.Bits(8, splice_command_type);
  command->Write(writer);
  writer.Bits(16, descriptor_loop_length);
  for (const auto& descriptor : descriptors) SCTE35::WriteSpliceDescriptor(writer, *descriptor);
}

bool TSTableSCTE35::IsTimed() const {
  return splice_command_type != SCTE35::kSpliceNull && splice_command_type != SCTE35::kBandwidthReservation;
}

// The pointers lead to the times themselves, which lets SubtractFromSpliceTimes change them. They
// must not outlive the command and descriptors, which the next Parse discards.
std::vector<uint64_t*> TSTableSCTE35::GetPtsTimes() const {
  std::vector<uint64_t*> times;
  const auto collect = [&times](SCTE35::SpliceElement& element) {
    for (const SCTE35::TimeReference& reference : element.GetTimeReferences()) {
      if (reference.kind == SCTE35::TimeKind::kPtsTime) times.push_back(reference.value);
    }
  };
  if (command) collect(*command);
  for (const auto& descriptor : descriptors) collect(*descriptor);
  return times;
}

void TSTableSCTE35::CollectSpliceTimes(std::vector<uint64_t>& times) const {
  for (const uint64_t* time : GetPtsTimes()) times.push_back(*time);
}

void TSTableSCTE35::SubtractFromSpliceTimes(uint64_t offset) {
  // Without command and descriptors the loop below finds nothing, so pts_adjustment is the only
  // value that moves here.
  if (encrypted_packet) SubtractFromPtsAdjustment(offset);
  for (uint64_t* time : GetPtsTimes()) Lower(*time, offset);
}

void TSTableSCTE35::SubtractFromPtsAdjustment(uint64_t offset) { Lower(pts_adjustment, offset); }

bool TSTableSCTE35::ProcessSCTE35Message(std::span<uint8_t> data, uint64_t offset, bool rewrite_times) {
  if (!Parse(data)) {
    PARSER_ERROR(L"ProcessSCTE35Message couldn't read the table or message");
    return false;
  }
  if (!IsTimed()) return false;
  // Receivers add pts_adjustment to each pts_time, so lowering either one moves the splice by the
  // same offset. Lowering both in a clear section would move it twice.
  if (rewrite_times) {
    SubtractFromSpliceTimes(offset);
  } else {
    SubtractFromPtsAdjustment(offset);
  }
  return Write(data);
}

}  // namespace SPL_TS

/*
 * Parses SDT, EIT and NIT sections into entries and converts the EIT's packed start times and
 * durations. Each Parse passes its entries and spare_entries_ to Recycle, opens the section,
 * checks the table_id and lets ReadEntries run a lambda per entry. That lambda shares the reader
 * with the outer code, so the fixed fields have to be read first and in order.
 */
#include "spl/ts/si_tables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "spl/frame/reference_time.h"
#include "spl/ts/crc.h"

namespace SPL_TS {
namespace {

using namespace std::chrono;

constexpr size_t kServiceHeaderSize = 5;
// 2 bytes of event_id, 5 of start_time, 3 of duration and 2 with status and loop length: 12.
constexpr size_t kEventHeaderSize = 12;
constexpr size_t kTransportStreamHeaderSize = 6;

constexpr sys_days kMjdEpoch = year{1858} / November / 17;
constexpr sys_days kFileTimeEpoch = year{1601} / January / 1;

// start_time holds 16 bits of Modified Julian Date above 24 bits of BCD time. 0xC079124500 splits
// into day 0xC079 = 49273, which is 13 October 1993, and 12:45:00.
sys_days DateOf(uint64_t start_time) { return kMjdEpoch + days{start_time >> 24 & 0xFFFF}; }
uint32_t BcdTimeOf(uint64_t start_time) { return start_time & 0xFFFFFF; }

struct ClockTime {
  explicit ClockTime(uint32_t bcd) : hour(TwoDigits(bcd >> 16)), minute(TwoDigits(bcd >> 8)), second(TwoDigits(bcd)) {}

  // Looks at the low eight bits only, so callers need not mask: 0x45 gives 4 * 10 + 5 = 45. Digits
  // above 9 are not refused; 0xFF gives 165.
  static int TwoDigits(uint32_t bcd) { return static_cast<int>((bcd >> 4 & 0xF) * 10 + (bcd & 0xF)); }
  bool IsTimeOfDay() const { return hour < 24 && minute < 60 && second < 60; }
  seconds Total() const { return hours{hour} + minutes{minute} + seconds{second}; }

  int hour;
  int minute;
  int second;
};

void ReadStatus(SPL::FieldReader& reader, auto& entry) {
  reader.Bits(3, entry.running_status);
  reader.Bits(1, entry.free_CA_mode);
}

}  // namespace

bool TSTableSDT::Parse(std::span<const uint8_t> section) {
  Recycle(entries, spare_entries_);
  auto reader = OpenSection(section);
  if (!reader || !TableId::IsSDT(table_id)) return false;
  reader->Bits(16, original_network_id);
  reader->Reserved(8);
  return SetValid(ReadEntries(*reader, kServiceHeaderSize, entries, spare_entries_, [&](SDTEntry& entry) {
    reader->Bits(16, entry.service_id);
    reader->Reserved(6);
    reader->Bits(1, entry.EIT_schedule_flag);
    reader->Bits(1, entry.EIT_present_following_flag);
    ReadStatus(*reader, entry);
    ReadDescriptorLoop(*reader, entry.descriptors);
  }));
}

bool TSTableEIT::Parse(std::span<const uint8_t> section) {
  Recycle(entries, spare_entries_);
  auto reader = OpenSection(section);
  if (!reader || !TableId::IsEIT(table_id)) return false;
  reader->Bits(16, transport_stream_id);
  reader->Bits(16, original_network_id);
  reader->Bits(8, segment_last_section_number);
  reader->Bits(8, last_table_id);
  const bool whole = ReadEntries(*reader, kEventHeaderSize, entries, spare_entries_, [&](EITEntry& entry) {
    reader->Bits(16, entry.event_id);
    reader->Bits(40, entry.start_time);
    reader->Bits(24, entry.duration);
    ReadStatus(*reader, entry);
    ReadDescriptorLoop(*reader, entry.descriptors);
  });
  // What would make an entry together with the CRC_32 is a cut one, not padding.
  return SetValid(whole && reader->GetRest().size() + SPL::kCrc32Size <= kEventHeaderSize);
}

int64_t TSTableEIT::BcdDurationTo100ns(uint32_t duration) {
  // No IsTimeOfDay check here, as a duration may reach 24 hours or more. 0x014530 is 1 h 45 min 30
  // s, or 6330 seconds before scaling.
  return ClockTime(duration).Total().count() * SPL::kUnitsPerSecond;
}

uint64_t TSTableEIT::MjdUtcToFileTime(uint64_t start_time) {
  const ClockTime time(BcdTimeOf(start_time));
  // A start_time with all bits set, which DVB uses for an undefined start, gives an hour of 165
  // and so returns 0.
  if (!time.IsTimeOfDay()) return 0;
  const seconds since_epoch = DateOf(start_time) - kFileTimeEpoch + time.Total();
  return static_cast<uint64_t>(since_epoch.count() * SPL::kUnitsPerSecond);
}

std::string TSTableEIT::MjdUtcToText(uint64_t start_time) {
  const year_month_day date = DateOf(start_time);
  char text[32];
  // BCD digits printed as hexadecimal read as decimal, so the time needs no decoding: 0xC079124500
  // becomes 19931013124500. Sixteen bits of days end in 2038, so the year has four digits and the
  // text fits.
  std::snprintf(text, sizeof text, "%d%02u%02u%06X", int{date.year()}, unsigned{date.month()}, unsigned{date.day()},
                BcdTimeOf(start_time));
  return text;
}

bool TSTableNIT::Parse(std::span<const uint8_t> section) {
  Recycle(entries, spare_entries_);
  auto reader = OpenSection(section);
  if (!reader || !TableId::IsNIT(table_id)) return false;
  reader->Reserved(4);
  ReadDescriptorLoop(*reader, network_descriptors);
  size_t loop_length = 0;
  reader->Reserved(4);
  reader->Bits(12, loop_length);
  // loop_length can be used only if its bits were really there.
  if (reader->Failed()) return false;

  const auto rest = reader->GetRest();
  // Entries start within the stated loop length, but need only end before the CRC_32.
  const size_t behind_loop = rest.size() - std::min(loop_length, rest.size());
  // Adding the bytes behind the loop to the header size stops new entries at the loop's end. With
  // 100 bytes left and a loop_length of 80, 20 lie behind, so an entry needs 26 to start. A
  // loop_length of 120 is cut to 100, which leaves 0 behind instead of wrapping below zero.
  return SetValid(
      ReadEntries(*reader, kTransportStreamHeaderSize + behind_loop, entries, spare_entries_, [&](NitEntry& entry) {
        reader->Bits(16, entry.transport_stream_id);
        reader->Bits(16, entry.original_network_id);
        reader->Reserved(4);
        ReadDescriptorLoop(*reader, entry.descriptors);
      }));
}

}  // namespace SPL_TS

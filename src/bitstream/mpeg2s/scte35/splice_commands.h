// The commands that a splice information section can carry (SCTE 35, 9.7 and 9.8).
// Twin of spl/ts/splice_commands.h: that one reads what moving the splice times needs, this one the whole syntax to
// print and write.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

struct SpliceTime {
  uint8_t time_specified_flag{};
  uint64_t pts_time{};  ///< 90 kHz, without the section's pts_adjustment.

  void Syntax(Pass& s);
  bool operator==(const SpliceTime&) const = default;
};

struct BreakDuration {
  uint8_t auto_return{};
  uint64_t duration{};  ///< 90 kHz.

  void Syntax(Pass& s);
  bool operator==(const BreakDuration&) const = default;
};

/// Frames a class's `Syntax` with the length and type.
struct SpliceCommand : TaggedObject {
  enum Type : uint8_t {
    kNull = 0x00,
    kSchedule = 0x04,
    kInsert = 0x05,
    kTimeSignal = 0x06,
    kBandwidthReservation = 0x07,
    kPrivate = 0xFF,
  };
  /// A length that older encoders send in place of the real one. Measure keeps it.
  static constexpr uint16_t kUnspecifiedLength = 0xFFF;

  uint16_t splice_command_length{};
  uint8_t splice_command_type{};

  void Walk(Pass& s) final;
  /// The header only; `SpliceCommandEqual` compares whole commands.
  bool operator==(const SpliceCommand&) const = default;

 protected:
  explicit SpliceCommand(Type type, uint16_t length = 0) : splice_command_length(length), splice_command_type(type) {}
};

inline bool SpliceCommandEqual(const SpliceCommand& a, const SpliceCommand& b) { return a.Equals(b); }

/// A command of that type at its defaults; null if there is no class for it.
std::shared_ptr<SpliceCommand> NewSpliceCommand(uint8_t type);

template <SpliceCommand::Type kType>
struct EmptySpliceCommand : Concrete<EmptySpliceCommand<kType>, SpliceCommand> {
  EmptySpliceCommand() : Concrete<EmptySpliceCommand, SpliceCommand>(kType) {}

  void Syntax(Pass&) override {}
  bool operator==(const EmptySpliceCommand&) const = default;
};

using SpliceNull = EmptySpliceCommand<SpliceCommand::kNull>;
using BandwidthReservation = EmptySpliceCommand<SpliceCommand::kBandwidthReservation>;

struct SpliceScheduleComponent {
  uint8_t component_tag{};
  uint32_t utc_splice_time{};
  bool operator==(const SpliceScheduleComponent&) const = default;
};

struct SpliceScheduleEvent {
  uint32_t splice_event_id{};
  uint8_t splice_event_cancel_indicator{};
  uint8_t out_of_network_indicator{};
  uint8_t program_splice_flag{};
  uint8_t duration_flag{};
  uint32_t utc_splice_time{};  ///< Seconds since 6 January 1980.
  uint8_t component_count{};
  uint16_t unique_program_id{};
  uint8_t avail_num{};
  uint8_t avails_expected{};
  std::vector<SpliceScheduleComponent> components{};
  BreakDuration break_duration{};

  void Syntax(Pass& s);
  /// Leaves out the fields that the flags keep off the wire.
  bool operator==(const SpliceScheduleEvent& other) const;
};

struct SpliceSchedule : Concrete<SpliceSchedule, SpliceCommand> {
  uint8_t splice_count{};
  std::vector<SpliceScheduleEvent> events;

  SpliceSchedule() : Concrete(kSchedule) {}
  SpliceSchedule(uint8_t count, std::vector<SpliceScheduleEvent> entries)
      : Concrete(kSchedule), splice_count(count), events(std::move(entries)) {}

  void Syntax(Pass& s) override;
  bool operator==(const SpliceSchedule&) const = default;
};

struct SpliceInsertComponent {
  uint8_t component_tag{};
  SpliceTime splice_time{};
  bool operator==(const SpliceInsertComponent&) const = default;
};

struct SpliceInsert : Concrete<SpliceInsert, SpliceCommand> {
  uint32_t splice_event_id{};
  uint8_t splice_event_cancel_indicator{};
  uint8_t out_of_network_indicator{};
  uint8_t program_splice_flag{};
  uint8_t duration_flag{};
  uint8_t splice_immediate_flag{};
  SpliceTime splice_time;
  uint8_t component_count{};
  std::vector<SpliceInsertComponent> components;
  BreakDuration break_duration;
  uint16_t unique_program_id{};
  uint8_t avail_num{};
  uint8_t avails_expected{};

  SpliceInsert() : Concrete(kInsert) {}
  SpliceInsert(uint16_t length, uint32_t event_id, uint8_t cancel, uint8_t out_of_network, uint8_t program_splice,
               uint8_t has_duration, uint8_t immediate, SpliceTime time, uint8_t count,
               std::vector<SpliceInsertComponent> entries, BreakDuration duration, uint16_t program_id, uint8_t avail,
               uint8_t avails);

  void Syntax(Pass& s) override;
  /// Leaves out the fields that the flags keep off the wire.
  bool operator==(const SpliceInsert& other) const;
};

struct TimeSignal : Concrete<TimeSignal, SpliceCommand> {
  SpliceTime splice_time;

  TimeSignal() : Concrete(kTimeSignal) {}
  explicit TimeSignal(SpliceTime time) : Concrete(kTimeSignal), splice_time(time) {}

  void Syntax(Pass& s) override;
  bool operator==(const TimeSignal&) const = default;
};

struct PrivateCommand : Concrete<PrivateCommand, SpliceCommand> {
  uint32_t identifier{};              ///< For the caller's use: no pass carries it.
  std::vector<uint8_t> private_byte;  ///< The whole body, which starts with the identifier on the wire.

  PrivateCommand() : Concrete(kPrivate) {}
  PrivateCommand(uint32_t owner, std::vector<uint8_t> bytes)
      : Concrete(kPrivate), identifier(owner), private_byte(std::move(bytes)) {}

  void Syntax(Pass& s) override;
  bool operator==(const PrivateCommand&) const = default;
};

}  // namespace bitstream

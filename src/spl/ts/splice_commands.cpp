/*
 * Lays out the bits of each splice command once, in `Syntax` functions that serve parsing, writing
 * and the collecting of time fields alike. The caller gets an empty command from
 * `MakeSpliceCommand` and parses into it; the pass object given to `Syntax` decides what each
 * field call does. A flag or count comes before the fields that depend on it, so later passes walk
 * the same path from the stored values.
 */
#include "spl/ts/splice_commands.h"

namespace SPL_TS::SCTE35 {
namespace {

std::unique_ptr<SpliceCommand> MakeOfType(uint8_t type, uint16_t length) {
  switch (type) {
    case kSpliceNull:
    case kBandwidthReservation:
      return std::make_unique<SpliceCommand_Null>();
    case kSpliceSchedule:
      return std::make_unique<SpliceCommand_Schedule>();
    case kSpliceInsert:
      return std::make_unique<SpliceCommand_Insert>();
    case kTimeSignal:
      return std::make_unique<SpliceCommand_Signal>();
    case kPrivateCommand: {
      auto command = std::make_unique<SpliceCommand_Private>();
      // No count precedes these bytes in `Syntax`, so the vector must have its size before the
      // parse.
      command->bytes.resize(length);
      return command;
    }
    default:
      return nullptr;
  }
}

}  // namespace

void SpliceTime::Syntax(auto& s) {
  s.Bits(1, time_specified_flag);
  // Both forms end on a byte: 1 + 6 + 33 bits make five bytes with a time, 1 + 7 make one without.
  s.Reserved(time_specified_flag ? 6 : 7, SPL::kKeep);
  if (time_specified_flag) TimeField(s, TimeKind::kPtsTime, 33, pts_time);
}

void SpliceEvent::EventSyntax(auto& s, auto&& times) {
  s.Bits(32, splice_event_id);
  s.Bits(1, splice_event_cancel_indicator);
  s.Reserved(7, SPL::kKeep);
  if (splice_event_cancel_indicator) return;
  s.Bits(1, out_of_network_indicator);
  s.Bits(1, program_splice_flag);
  s.Bits(1, duration_flag);
  // Three bits of the byte are taken, so `times` must start with five more: Schedule reserves 5,
  // Insert has one flag and reserves 4.
  times();
  if (duration_flag) {
    s.Bits(1, auto_return);
    s.Reserved(6, SPL::kKeep);
    // Stated with `Bits`, not `TimeField`, so a duration is never among the time references.
    s.Bits(33, duration);
  }
  s.Bits(16, unique_program_id);
  s.Bits(8, avail_num);
  s.Bits(8, avails_expected);
}

void SpliceCommand_Schedule::Event::Syntax(auto& s) {
  EventSyntax(s, [&] {
    s.Reserved(5, SPL::kKeep);
    if (program_splice_flag) return TimeField(s, TimeKind::kUtcSpliceTime, 32, utc_splice_time);
    s.Count(8, components);
    for (Component& component : components) {
      s.Bits(8, component.component_tag);
      TimeField(s, TimeKind::kUtcSpliceTime, 32, component.utc_splice_time);
    }
  });
}

void SpliceCommand_Schedule::Syntax(auto& s) {
  s.Count(8, events);
  for (Event& event : events) event.Syntax(s);
}

void SpliceCommand_Insert::Syntax(auto& s) {
  EventSyntax(s, [&] {
    s.Bits(1, splice_immediate_flag);
    s.Reserved(4, SPL::kKeep);
    if (program_splice_flag) {
      if (!splice_immediate_flag) splice_time.Syntax(s);
      return;
    }
    s.Count(8, components);
    for (Component& component : components) {
      s.Bits(8, component.component_tag);
      if (!splice_immediate_flag) component.splice_time.Syntax(s);
    }
  });
}

void SpliceCommand_Signal::Syntax(auto& s) { splice_time.Syntax(s); }

void SpliceCommand_Private::Syntax(auto& s) { s.Bytes(bytes); }

std::unique_ptr<SpliceCommand> MakeSpliceCommand(uint8_t splice_command_type, uint16_t splice_command_length) {
  auto command = MakeOfType(splice_command_type, splice_command_length);
  // SpliceCommand_Null serves two types, so the class alone does not tell which one was read.
  if (command) command->splice_command_type = splice_command_type;
  return command;
}

// The `Syntax` templates of these four are defined here alone, and the header declares the
// instantiations extern; a new command needs both lines.
template class SpliceElementOf<SpliceCommand_Schedule, SpliceCommand>;
template class SpliceElementOf<SpliceCommand_Insert, SpliceCommand>;
template class SpliceElementOf<SpliceCommand_Signal, SpliceCommand>;
template class SpliceElementOf<SpliceCommand_Private, SpliceCommand>;

}  // namespace SPL_TS::SCTE35

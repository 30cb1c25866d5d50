/*
 * Carries the splice commands of SCTE 35 and creates the object for a command type.
 * NewSpliceCommand picks the class by type; Walk then carries length and type, runs the command's
 * own Syntax and reconciles the length with the bits it used. Scheduled and inserted events share
 * EventSyntax and EventEqual, and each supplies only its timing part. Within a command, a flag is
 * carried before the fields that depend on it.
 */
#include "bitstream/mpeg2s/scte35/splice_commands.h"

#include <algorithm>
#include <tuple>

namespace bitstream {
namespace {

// Returns the base pointer whatever T is, so that all instantiations fit the one function pointer
// type in CommandKind.
template <class T>
std::shared_ptr<SpliceCommand> New() {
  return std::make_shared<T>();
}

struct CommandKind {
  uint8_t type;
  const char* name;
  std::shared_ptr<SpliceCommand> (*create)();
};

// Ties a type to its name and class. A type without a row here can be neither created nor walked.
constexpr CommandKind kCommandKinds[] = {
    {SpliceCommand::kNull, "splice_null", New<SpliceNull>},
    {SpliceCommand::kSchedule, "splice_schedule", New<SpliceSchedule>},
    {SpliceCommand::kInsert, "splice_insert", New<SpliceInsert>},
    {SpliceCommand::kTimeSignal, "time_signal", New<TimeSignal>},
    {SpliceCommand::kBandwidthReservation, "bandwidth_reservation", New<BandwidthReservation>},
    {SpliceCommand::kPrivate, "private_command", New<PrivateCommand>},
};

const CommandKind* FindKind(uint8_t type) {
  const CommandKind* kind = std::ranges::find(kCommandKinds, type, &CommandKind::type);
  // std::ranges::find gives the end for an unknown type; callers get null instead and have to test
  // for it.
  return kind == std::end(kCommandKinds) ? nullptr : kind;
}

/// What a scheduled and an inserted event share, around the `timing` in which they differ. A flag that JSON set to
/// neither 0 nor 1 selects neither branch that hangs on it, but a scheduled event's break duration follows any
/// duration_flag but 0.
void EventSyntax(Pass& s, auto& event, const auto& timing, bool scheduled) {
  s.Bits(32, FIELD(event.splice_event_id));
  s.Bits(1, FIELD(event.splice_event_cancel_indicator));
  s.Reserved(7);
  // A cancelled event ends after 32 + 1 + 7 bits, or five bytes, and its other members stay as
  // they were.
  if (event.splice_event_cancel_indicator) return;
  s.Bits(1, FIELD(event.out_of_network_indicator));
  s.Bits(1, FIELD(event.program_splice_flag));
  s.Bits(1, FIELD(event.duration_flag));
  // Must stand between the flags and the break duration. It starts with the five bits that
  // complete the flags' byte: all reserved in a scheduled event, splice_immediate_flag and four
  // reserved ones in an inserted one.
  timing();
  if (scheduled ? event.duration_flag != 0 : event.duration_flag == 1) s.Nested(event.break_duration);
  s.Bits(16, FIELD(event.unique_program_id));
  s.Bits(8, FIELD(event.avail_num));
  s.Bits(8, FIELD(event.avails_expected));
}

/// `same_timing` is the verdict on the fields that only one kind of event has.
template <class Event>
bool EventEqual(const Event& a, const Event& b, bool same_timing) {
  const auto head = [](const Event& e) { return std::tie(e.splice_event_id, e.splice_event_cancel_indicator); };
  const auto body = [](const Event& e) {
    return std::tie(e.out_of_network_indicator, e.program_splice_flag, e.duration_flag, e.unique_program_id,
                    e.avail_num, e.avails_expected);
  };
  if (head(a) != head(b)) return false;
  if (a.splice_event_cancel_indicator) return true;
  // The body holds the flags and is compared before they are used, so those of one event speak for
  // both. The break duration counts only if duration_flag is set, and the components only if
  // program_splice_flag is 0.
  return same_timing && body(a) == body(b) && (!a.duration_flag || a.break_duration == b.break_duration) &&
         (a.program_splice_flag || (a.component_count == b.component_count && a.components == b.components));
}

}  // namespace

void SpliceTime::Syntax(Pass& s) {
  const auto group = s.Group("splice_time");
  s.Bits(1, FIELD(time_specified_flag));
  // The reserved bits complete whole bytes in both cases: 1 + 6 + 33 = 40 with a time, 1 + 7 = 8
  // without.
  s.Reserved(time_specified_flag == 1 ? 6 : 7);
  if (time_specified_flag == 1) s.Bits(33, FIELD(pts_time));
}

void BreakDuration::Syntax(Pass& s) {
  const auto group = s.Group("break_duration");
  s.Bits(1, FIELD(auto_return));
  // Together with the flag and the duration this makes 1 + 6 + 33 = 40 bits, or five bytes.
  s.Reserved(6);
  s.Bits(33, FIELD(duration));
}

std::shared_ptr<SpliceCommand> NewSpliceCommand(uint8_t type) {
  const CommandKind* kind = FindKind(type);
  // Null for an unknown type, which the caller has to handle.
  return kind ? kind->create() : nullptr;
}

void SpliceCommand::Walk(Pass& s) {
  // The type has to be set before the walk, also when reading, because it is looked up here before
  // its bits are carried.
  const CommandKind* kind = FindKind(splice_command_type);
  if (!kind) return s.Fail(kNotImplemented);
  s.Bits(12, FIELD(splice_command_length));
  s.Bits(8, FIELD(splice_command_type));
  const auto group = s.Group(kind->name);
  // Taken after length and type, as splice_command_length counts only what Syntax carries.
  const uint64_t start = s.BitPosition();
  Syntax(s);
  // An unspecified length stays so in all passes: there is nothing to compare it with, and
  // measuring does not replace it.
  if (splice_command_length == kUnspecifiedLength) return;

  // Not a region: the fields delimit themselves, so a length that is too short does no harm.
  const uint64_t size = (s.BitPosition() - start) / 8;
  // Bytes beyond the known fields are taken as stuffing, so the cursor ends where the length says:
  // length 20 with 15 bytes used leaves 5.
  if (s.reading() && size < splice_command_length) s.Stuffing(splice_command_length - size);
  // The value that stands for an unspecified length cannot also be a real one, so a size must stay
  // below it. This also comes before the cast to 16 bits.
  if (s.measuring() && size >= kUnspecifiedLength) s.Fail(kBadData);
  if (s.measuring() && s.ok()) splice_command_length = static_cast<uint16_t>(size);
}

void SpliceScheduleEvent::Syntax(Pass& s) {
  EventSyntax(
      s, *this,
      [&] {
        s.Reserved(5);
        // One time for the whole program; with the flag at 0, each component has its own instead.
        if (program_splice_flag == 1) return s.Bits(32, FIELD(utc_splice_time));
        if (program_splice_flag != 0) return;
        const Extent count = s.Count(8, FIELD(component_count), components);
        s.List(FIELD(components), count, {.item = "component"}, [&](SpliceScheduleComponent& component) {
          s.Bits(8, FIELD(component.component_tag));
          s.Bits(32, FIELD(component.utc_splice_time));
        });
      },
      true);
}

bool SpliceScheduleEvent::operator==(const SpliceScheduleEvent& other) const {
  // The time of the whole program counts only if program_splice_flag is set. EventEqual compares
  // the flag itself and, if it is 0, the components with their times.
  return EventEqual(*this, other, !program_splice_flag || utc_splice_time == other.utc_splice_time);
}

void SpliceSchedule::Syntax(Pass& s) {
  const Extent count = s.Count(8, FIELD(splice_count), events);
  // No callback is passed, since an event has a Syntax of its own.
  s.List(FIELD(events), count, {.item = "event"});
}

// The arguments follow the order on the wire. The count is stored as given and not derived from
// the entries.
SpliceInsert::SpliceInsert(uint16_t length, uint32_t event_id, uint8_t cancel, uint8_t out_of_network,
                           uint8_t program_splice, uint8_t has_duration, uint8_t immediate, SpliceTime time,
                           uint8_t count, std::vector<SpliceInsertComponent> entries, BreakDuration duration,
                           uint16_t program_id, uint8_t avail, uint8_t avails)
    : Concrete(kInsert, length),
      splice_event_id(event_id),
      splice_event_cancel_indicator(cancel),
      out_of_network_indicator(out_of_network),
      program_splice_flag(program_splice),
      duration_flag(has_duration),
      splice_immediate_flag(immediate),
      splice_time(time),
      component_count(count),
      components(std::move(entries)),
      break_duration(duration),
      unique_program_id(program_id),
      avail_num(avail),
      avails_expected(avails) {}

void SpliceInsert::Syntax(Pass& s) {
  // An immediate splice carries no time, neither for the program nor for a component. The flag is
  // captured by reference and tested at the call, after its bit has been carried; a copy taken
  // here would be too old when reading.
  const auto timed = [&](SpliceTime& time) {
    if (!splice_immediate_flag) s.Nested(time);
  };
  EventSyntax(
      s, *this,
      [&] {
        s.Bits(1, FIELD(splice_immediate_flag));
        s.Reserved(4);
        if (program_splice_flag == 1) return timed(splice_time);
        if (program_splice_flag != 0) return;
        const Extent count = s.Count(8, FIELD(component_count), components);
        s.List(FIELD(components), count, {.item = "component"}, [&](SpliceInsertComponent& component) {
          s.Bits(8, FIELD(component.component_tag));
          timed(component.splice_time);
        });
      },
      false);
}

bool SpliceInsert::operator==(const SpliceInsert& other) const {
  // splice_time is on the wire only for a program splice that is not immediate, so otherwise a
  // value left in it is ignored. Component times are compared in EventEqual.
  const bool has_time = program_splice_flag && !splice_immediate_flag;
  const bool same_timing =
      splice_immediate_flag == other.splice_immediate_flag && (!has_time || splice_time == other.splice_time);
  return SpliceCommand::operator==(other) && EventEqual(*this, other, same_timing);
}

void TimeSignal::Syntax(Pass& s) { s.Nested(splice_time); }

void PrivateCommand::Syntax(Pass& s) {
  // Nothing but the length tells where this command ends, so it cannot stay unspecified.
  if (s.measuring()) splice_command_length = 0;
  // When reading, the length bounds the bytes. When measuring, the 0 set above keeps Walk from
  // returning early, so it stores the real size: three private bytes give a length of 3.
  s.Bytes(FIELD(private_byte), s.reading() ? Extent(splice_command_length) : kToEnd);
}

}  // namespace bitstream

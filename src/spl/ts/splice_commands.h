// The splice commands of SCTE 35, clause 9.7.
// Twin of bitstream/mpeg2s/scte35/splice_commands.h: that one has the whole syntax to print and write, this one what
// the demultiplexer needs to move the splice times in place.
#pragma once

#include <memory>

#include "spl/ts/splice_element.h"

namespace SPL_TS::SCTE35 {

inline constexpr uint8_t kSpliceNull = 0x00;
inline constexpr uint8_t kSpliceSchedule = 0x04;
inline constexpr uint8_t kSpliceInsert = 0x05;
inline constexpr uint8_t kTimeSignal = 0x06;
inline constexpr uint8_t kBandwidthReservation = 0x07;
inline constexpr uint8_t kPrivateCommand = 0xFF;

struct SpliceTime {
  bool time_specified_flag = false;
  uint64_t pts_time = 0;

  void Syntax(auto& s);
};

/// The fields that a scheduled and an inserted event share.
struct SpliceEvent {
  uint32_t splice_event_id = 0;
  bool splice_event_cancel_indicator = false;
  bool out_of_network_indicator = false;
  bool program_splice_flag = false;
  bool duration_flag = false;
  bool auto_return = false;  ///< With `duration`, the break_duration.
  uint64_t duration = 0;
  uint16_t unique_program_id = 0;
  uint8_t avail_num = 0;
  uint8_t avails_expected = 0;

  /// `times` states what lies between duration_flag and the break_duration.
  void EventSyntax(auto& s, auto&& times);
};

struct SpliceCommand : SpliceElement {
  uint8_t splice_command_type = 0;
  uint64_t pts_adjustment = 0;  ///< The section's, as it was read.
};

/// splice_null and bandwidth_reservation.
struct SpliceCommand_Null : SpliceElementOf<SpliceCommand_Null, SpliceCommand> {
  void Syntax(auto& /*s*/) {}
};

struct SpliceCommand_Schedule : SpliceElementOf<SpliceCommand_Schedule, SpliceCommand> {
  struct Component {
    uint8_t component_tag = 0;
    uint64_t utc_splice_time = 0;
  };

  struct Event : SpliceEvent {
    uint64_t utc_splice_time = 0;
    std::vector<Component> components;

    void Syntax(auto& s);
  };

  std::vector<Event> events;

  void Syntax(auto& s);
};

struct SpliceCommand_Insert : SpliceElementOf<SpliceCommand_Insert, SpliceCommand>, SpliceEvent {
  struct Component {
    uint8_t component_tag = 0;
    SpliceTime splice_time;
  };

  bool splice_immediate_flag = false;
  SpliceTime splice_time;
  std::vector<Component> components;

  void Syntax(auto& s);
};

struct SpliceCommand_Signal : SpliceElementOf<SpliceCommand_Signal, SpliceCommand> {
  SpliceTime splice_time;

  void Syntax(auto& s);
};

struct SpliceCommand_Private : SpliceElementOf<SpliceCommand_Private, SpliceCommand> {
  std::vector<uint8_t> bytes;  ///< The identifier and the private bytes.

  void Syntax(auto& s);
};

/// An empty command to parse into; null for a reserved type. Only a private command needs its length.
std::unique_ptr<SpliceCommand> MakeSpliceCommand(uint8_t splice_command_type, uint16_t splice_command_length);

extern template class SpliceElementOf<SpliceCommand_Schedule, SpliceCommand>;
extern template class SpliceElementOf<SpliceCommand_Insert, SpliceCommand>;
extern template class SpliceElementOf<SpliceCommand_Signal, SpliceCommand>;
extern template class SpliceElementOf<SpliceCommand_Private, SpliceCommand>;

}  // namespace SPL_TS::SCTE35

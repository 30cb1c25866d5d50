#include "spl/frame/stream_identifier.h"

#include <cstdio>

std::string StreamIdentifier::ToString() const {
  std::string text = "Prog ";
  text += program_number == kUndefinedProgram ? "undef" : std::to_string(program_number);
  if (is_ts) return text + ", PID " + std::to_string(pid);
  text += ", SID " + std::to_string(stream_id);
  if (sub_stream_id != 0) text += " SubSID " + std::to_string(sub_stream_id);
  return text;
}

char* StreamIdentifier::Format(char* buffer) const {
  const auto program = static_cast<int>(program_number);
  if (is_ts) {
    std::snprintf(buffer, kFormatSize, "Prog %d, PID %d", program, static_cast<int>(pid));
  } else if (sub_stream_id == 0) {
    std::snprintf(buffer, kFormatSize, "Prog %d, SID %d", program, stream_id);
  } else {
    std::snprintf(buffer, kFormatSize, "Prog %d, SID %d, SubSID %d", program, stream_id, sub_stream_id);
  }
  return buffer;
}

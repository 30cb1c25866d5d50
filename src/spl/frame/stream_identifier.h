// The value that names one elementary stream between the parsers, the core and the output pins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

// The classes of stream_id (ISO/IEC 13818-1, table 2-22).
inline constexpr uint8_t kPrivateStream1Id = 0xBD;
inline constexpr uint8_t kPaddingStreamId = 0xBE;
inline constexpr uint8_t kPrivateStream2Id = 0xBF;
inline constexpr uint8_t kFirstAudioStreamId = 0xC0;
inline constexpr uint8_t kFirstVideoStreamId = 0xE0;
inline constexpr uint8_t kExtendedStreamId = 0xFD;

constexpr bool IsAudioStreamId(uint8_t id) { return (id & 0xE0) == kFirstAudioStreamId; }
constexpr bool IsVideoStreamId(uint8_t id) { return (id & 0xF0) == kFirstVideoStreamId; }
constexpr bool IsPrivateStream1Id(uint8_t id) { return id == kPrivateStream1Id; }
constexpr bool IsPaddingStreamId(uint8_t id) { return id == kPaddingStreamId; }
constexpr bool IsPrivateStream2Id(uint8_t id) { return id == kPrivateStream2Id; }

// The classes of the first payload byte of private_stream_1, by DVD convention.
constexpr bool IsSubpictureSubStreamId(uint8_t id) { return id >= 0x20 && id <= 0x3F; }
constexpr bool IsAC3SubStreamId(uint8_t id) { return id >= 0x80 && id <= 0x87; }
constexpr bool IsDTSSubStreamId(uint8_t id) { return id >= 0x88 && id <= 0x8F; }
constexpr bool IsLPCMSubStreamId(uint8_t id) { return id >= 0xA0 && id <= 0xAF; }
/// The four classes above, and the ranges that discs use for streams we do not decode.
constexpr bool IsKnownSubStreamId(uint8_t id) {
  return IsSubpictureSubStreamId(id) || IsAC3SubStreamId(id) || IsDTSSubStreamId(id) || IsLPCMSubStreamId(id) ||
         (id >= 0x60 && id <= 0x7F) || (id >= 0xB0 && id <= 0xC7);
}

/// A PID in a transport stream, else a stream_id and sub-stream id. The left operand's kind decides what a
/// comparison looks at.
struct StreamIdentifier {
  static constexpr uint32_t kUndefinedProgram = 0x7FFFFFFF;
  /// What `Format` needs for any value, with the terminator.
  static constexpr size_t kFormatSize = 40;

  uint32_t program_number = kUndefinedProgram;
  uint8_t stream_id = 0;
  uint8_t sub_stream_id = 0;
  uint32_t pid = 0;
  bool is_ts = false;

  constexpr StreamIdentifier() = default;
  constexpr StreamIdentifier(uint32_t program, uint8_t stream, uint8_t sub_stream, uint32_t ts_pid, bool transport)
      : program_number(program), stream_id(stream), sub_stream_id(sub_stream), pid(ts_pid), is_ts(transport) {}

  bool operator==(const StreamIdentifier& other) const { return is_ts ? pid == other.pid : Key() == other.Key(); }
  bool operator<(const StreamIdentifier& other) const { return is_ts ? pid < other.pid : Key() < other.Key(); }

  bool IsAudio() const { return IsAudioStreamId(stream_id); }
  bool IsVideo() const { return IsVideoStreamId(stream_id); }
  bool IsPrivateStream1() const { return IsPrivateStream1Id(stream_id); }
  bool IsPadding() const { return IsPaddingStreamId(stream_id); }
  bool IsPrivateStream2() const { return IsPrivateStream2Id(stream_id); }
  bool IsAC3() const { return IsPrivateStream1() && IsAC3SubStreamId(sub_stream_id); }
  bool IsLPCM() const { return IsPrivateStream1() && IsLPCMSubStreamId(sub_stream_id); }
  bool IsSubpicture() const { return IsPrivateStream1() && IsSubpictureSubStreamId(sub_stream_id); }
  bool IsAudioStream() const { return IsAudio() || IsAC3() || IsLPCM(); }

  /// "Prog 1, PID 256" or "Prog undef, SID 189 SubSID 128".
  std::string ToString() const;
  /// "Prog 1, PID 256" or "Prog 0, SID 189, SubSID 128", in `kFormatSize` bytes at `buffer`, which is returned.
  char* Format(char* buffer) const;

 private:
  std::tuple<uint32_t, uint8_t, uint8_t> Key() const { return {program_number, stream_id, sub_stream_id}; }
};

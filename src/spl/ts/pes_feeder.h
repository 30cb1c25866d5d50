// Hands the packet payloads of one PID to a program stream as PES packets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/compiler.h"
#include "spl/frame/start_code_parser.h"
#include "spl/ps/program_stream.h"
#include "spl/ps/start_codes.h"
#include "spl/ts/packet.h"

namespace SPL_TS {

/// A PES packet whose header does not parse is dropped whole, and the next one is marked as a discontinuity.
/// Padding packets are dropped without a mark. Dropping counts as success. A unit start without a start code
/// continues the PES packet under way, or the header that the PID's last packet cut off. Once the PID has shown its
/// stream_id, a header behind a good start code whose stream_id is none, or is another but the header is one of the
/// PID's own, is read as one of the PID's own; within a PES packet, one whose stream_id is none only if it reads as
/// the PID's own with a time stamp, since the video's own start codes have such values. Before that, the kind of
/// stream that the PMT gives the PID vouches for a header whose stream_id is none or of another kind, if the header
/// reads as one of that kind, marker bits and all. A header of the PID's own stream_id, marker bits and all, with a
/// time stamp, begins a PES packet also behind a start code prefix one bit away from 0x000001, and in a packet without
/// payload_unit_start_indicator: a bit error spoilt the one or cleared the other. Before the PID has shown its
/// stream_id, one of the kind that the PMT gives it does so.
///
/// A header that the end of its transport packet cuts off is joined with the PID's next packet, and its packet goes
/// on with its times. A PES_packet_length that cannot be right is what an encoder writes when a video packet of
/// more than 65,535 bytes wraps the field: one shorter than the header, or than the bytes that come before the next
/// payload_unit_start, counts as unbounded, as 0 does (ISO/IEC 13818-1, 2.4.3.7). Only the packet that follows tells
/// whether the bytes of the first behind the stated end belong to the PES packet, so those wait for it.
class PesFeeder {
 public:
  /// `signalled_stream_id`: one of the kind of stream_id that the PID's stream_type allows, as `StreamIdOfKind`
  /// gives it; 0 for none.
  explicit PesFeeder(uint8_t signalled_stream_id = 0) : signalled_stream_id_(signalled_stream_id) {}

  /// The payload of a packet with payload_unit_start_indicator. Its event has the unit-start flag.
  bool Start(SPL_PS::PSProgramStream& target, uint64_t position, const uint8_t* data, uint32_t size,
             bool discontinuity);

  /// `Target` is a `PSProgramStream`, by its own type, so that a final `OnData` is called directly. Inlined, so that
  /// a payload that continues a PES packet reaches the target in the call that delivered its transport packet.
  template <class Target>
  VELUNDA_INLINE bool Continue(Target& target, uint64_t position, const uint8_t* data, uint32_t size,
                               bool discontinuity) {
    // Most payloads only continue the PES packet under way. Those that may begin a header, follow lost packets or
    // find the feeder in another state take the long way, whose calls would have every payload save registers.
    if ((size > SPL_PS::kPacketPrefixSize && SPL::IsStartCodePrefix(data)) || discontinuity ||
        state_ != State::kFeeding) [[unlikely]] {
      return ContinueAny(target, position, data, size, discontinuity);
    }
    // Most video states no PES_packet_length, and leaves nothing to count down.
    if (stated_left_ != 0) stated_left_ -= std::min(stated_left_, size);
    return target.OnData(position, data, size, &reply_, false);
  }

  /// Forgets all but the signalled stream_id.
  void Reset() { *this = PesFeeder(signalled_stream_id_); }

 private:
  enum class State : uint8_t {
    kFeeding,
    kDropping,
    kHeldHeader,  ///< `held_` begins a header that is not whole yet.
    kHeldTail,    ///< `held_` follows the end that PES_packet_length stated, in the same transport packet.
  };

  // The longest header and the payload that completes it.
  static constexpr size_t kCapacity = 9 + 255 + kPacketSize - kPacketHeaderSize;

  /// Whether the payload of a unit start may be a PES packet's start rather than the continuation of one.
  bool CanBeginPacket(std::span<const uint8_t> bytes) const;
  /// Whether a header of `id` may be one of the PID's own: `id` is the PID's stream_id, or the one that its last
  /// header carried, or, before it has shown one, of the kind that its stream_type allows.
  bool MayBeOwn(uint8_t id) const;
  /// Whether `bytes` begin with a header of the PID's own stream_id, or before it has shown one a header that
  /// `MayBeOwn`, marker bits and all, with a time stamp whose prefix and markers hold.
  bool IsTimedOwnHeader(std::span<const uint8_t> bytes) const;
  /// Whether `bytes` begin with such a header behind a start code prefix that a bit error spoilt; if so, `repaired`
  /// holds them with the prefix put right.
  bool RepairPrefix(std::span<const uint8_t> bytes, std::span<uint8_t> repaired) const;
  /// The stream_id as which to read the header at the start of `bytes`; 0 while they do not reach it.
  uint8_t StreamIdOf(std::span<const uint8_t> bytes) const;
  /// Reads the header at the start of `bytes` and hands on the packet; `bytes` may be `held_`.
  bool Begin(SPL_PS::PSProgramStream& target, uint64_t position, std::span<const uint8_t> bytes);
  /// What a state other than feeding makes of a continuation; nothing when it is fed on as usual.
  std::optional<bool> Resume(SPL_PS::PSProgramStream& target, uint64_t position, std::span<const uint8_t> data,
                             bool discontinuity);
  void Hold(State state, uint64_t position, std::span<const uint8_t> bytes);

  template <class Target>
  [[gnu::noinline]] bool ContinueAny(Target& target, uint64_t position, const uint8_t* data, uint32_t size,
                                     bool discontinuity) {
    // A header that a packet without payload_unit_start_indicator begins with, as one that a bit error cleared; not
    // within the PES packet that PES_packet_length says goes on, unless packets were lost. Before the PID has shown
    // its stream_id, `IsTimedOwnHeader` asks for one of its kind.
    if (size > SPL_PS::kPacketPrefixSize && SPL::IsStartCodePrefix(data) &&
        (data[SPL::kStartCodePrefixSize] == own_stream_id_ || data[SPL::kStartCodePrefixSize] == carried_stream_id_ ||
         own_stream_id_ == 0) &&
        state_ != State::kHeldHeader && (stated_left_ == 0 || discontinuity) && IsTimedOwnHeader({data, size})) {
      return Start(target, position, data, size, discontinuity);
    }
    // Behind lost packets, what PES_packet_length leaves to come is not known.
    stated_left_ = discontinuity ? 0 : stated_left_ - std::min(stated_left_, size);
    if (state_ != State::kFeeding) {
      if (const std::optional<bool> result = Resume(target, position, {data, size}, discontinuity)) return *result;
    }
    return target.OnData(position, data, size, &reply_, discontinuity);
  }

  State state_ = State::kFeeding;
  bool open_ = false;         // a PES packet is under way
  uint32_t stated_left_ = 0;  // of its bytes, by its PES_packet_length, still to come; 0 if none or unknown
  bool data_lost_ = false;
  uint8_t own_stream_id_ = 0;  // of the last PES packet handed on; 0, which is none, before the first
  // The one that its header carried, where of the same kind: a bit error in the PID's first header may have made the
  // stream_id that the PID's packets are read as another than the one that their headers carry.
  uint8_t carried_stream_id_ = 0;
  uint8_t signalled_stream_id_ = 0;
  uint32_t held_size_ = 0;
  uint64_t held_position_ = 0;  // of the first byte held
  std::array<uint8_t, kCapacity> held_{};
  SPL::SkipInfo reply_;  // of the target to a continuation, which nothing reads; kept here, so that a continuation's
                         // call of the target is its last
};

}  // namespace SPL_TS

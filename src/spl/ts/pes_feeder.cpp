#include "spl/ts/pes_feeder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "spl/frame/start_code_parser.h"
#include "spl/frame/stream_identifier.h"

namespace SPL_TS {
namespace {

constexpr uint32_t kPacketStartCodePrefix = 0x000001;

enum class HeaderRead : uint8_t { kWhole, kCutOff, kBroken };

/// Whether the bytes hold the whole header of a packet of `stream_id`, or stop where one may go on.
HeaderRead Read(SPL_PS::PSPesPacket& header, std::span<const uint8_t> bytes, uint8_t stream_id) {
  const auto size = static_cast<uint32_t>(bytes.size());
  if (header.ParseAs(stream_id, bytes.data(), size, /*strict=*/false)) {
    return header.GetHeaderSize() <= size ? HeaderRead::kWhole : HeaderRead::kCutOff;
  }
  // Read leniently, a header fails only on its start code or on its end.
  constexpr uint8_t kPrefix[] = {0, 0, 1};
  const size_t prefix = std::min(bytes.size(), std::size(kPrefix));
  const bool cut_off = std::equal(bytes.begin(), bytes.begin() + prefix, kPrefix) &&
                       (bytes.size() <= prefix || SPL_PS::IsPesStreamId(stream_id));
  return cut_off ? HeaderRead::kCutOff : HeaderRead::kBroken;
}

/// Whether the bytes read as a header of `stream_id`, marker bits and all.
bool ReadsStrictlyAs(uint8_t stream_id, std::span<const uint8_t> bytes) {
  SPL_PS::PSPesPacket header;
  return header.ParseAs(stream_id, bytes.data(), static_cast<uint32_t>(bytes.size()), /*strict=*/true);
}

/// Whether a stream of the kind of `signalled` may have PES packets of `id`: any of video's or of audio's
/// stream_ids, or either of those that private streams have (ISO/IEC 13818-1, table 2-22).
constexpr bool IsOfKind(uint8_t id, uint8_t signalled) {
  if (IsVideoStreamId(signalled)) return IsVideoStreamId(id);
  if (IsAudioStreamId(signalled)) return IsAudioStreamId(id);
  return IsPrivateStream1Id(id) || id == kExtendedStreamId;
}

}  // namespace

bool PesFeeder::Start(SPL_PS::PSProgramStream& target, uint64_t position, const uint8_t* data, uint32_t size,
                      bool discontinuity) {
  std::array<uint8_t, kPacketSize - kPacketHeaderSize> repaired;
  if (size >= SPL::kStartCodePrefixSize && !SPL::IsStartCodePrefix(data) && RepairPrefix({data, size}, repaired))
      [[unlikely]] {
    // Handed on from `held_`, as a joined header is, rather than from this call's frame.
    data_lost_ |= discontinuity || state_ == State::kHeldHeader;
    state_ = State::kFeeding;
    open_ = false;
    std::copy_n(repaired.begin(), size, held_.begin());
    return Begin(target, position, std::span(held_).first(size));
  }
  // A bit error may set payload_unit_start_indicator on a packet that only continues the PES packet under way, or
  // the header that the PID's last packet cut off.
  if ((open_ || state_ == State::kHeldHeader) && !CanBeginPacket({data, size})) [[unlikely]] {
    return Continue(target, position, data, size, discontinuity);
  }
  // A header that never came whole is a packet lost; bytes behind a stated end that is followed by a new packet
  // were stuffing.
  data_lost_ |= discontinuity || state_ == State::kHeldHeader;
  state_ = State::kFeeding;
  open_ = false;
  return Begin(target, position, {data, size});
}

// A PID carries one elementary stream (ISO/IEC 13818-1, 2.4.4.9), so another stream_id behind a good start code is
// most likely a bit error. It is one for sure where it is none at all; a valid one is believed unless the header reads
// well, marker bits and all, as one of the PID's own, since padding and another stream have other headers. Until the
// PID has shown its own, its stream_type tells the kind, and a header that reads well as one of that kind is read so
// where its stream_id is none or of another kind; one of that kind is believed.
uint8_t PesFeeder::StreamIdOf(std::span<const uint8_t> bytes) const {
  if (bytes.size() <= SPL::kStartCodePrefixSize) return 0;
  const uint8_t id = bytes[SPL::kStartCodePrefixSize];
  if (!SPL::IsStartCodePrefix(bytes.data())) return id;
  if (own_stream_id_ == 0) {
    if (signalled_stream_id_ == 0 || IsOfKind(id, signalled_stream_id_)) return id;
    return ReadsStrictlyAs(signalled_stream_id_, bytes) ? signalled_stream_id_ : id;
  }
  if (id == own_stream_id_) return id;
  if (!SPL_PS::IsPesStreamId(id)) return own_stream_id_;
  if (!SPL_PS::PSPesPacket::HasOptionalHeader(own_stream_id_)) return id;
  return ReadsStrictlyAs(own_stream_id_, bytes) ? own_stream_id_ : id;
}

// Video has start codes of its own, none of whose values is a stream_id (ISO/IEC 13818-2, 6.2.1; ISO/IEC 14496-10,
// 7.4.1), so a packet that continues a PES packet may well begin with one. Such a start is taken for a header whose
// stream_id a bit error spoilt only where it `IsTimedOwnHeader`, as the bytes of video seldom are. A header without a
// time stamp cannot be told from video there, and is taken as the continuation that it more likely is.
bool PesFeeder::CanBeginPacket(std::span<const uint8_t> bytes) const {
  if (bytes.size() < SPL::kStartCodePrefixSize) return true;
  if (!SPL::IsStartCodePrefix(bytes.data())) return false;
  if (bytes.size() <= SPL::kStartCodePrefixSize || SPL_PS::IsPesStreamId(bytes[SPL::kStartCodePrefixSize])) return true;
  return IsTimedOwnHeader(bytes);
}

bool PesFeeder::MayBeOwn(uint8_t id) const {
  if (own_stream_id_ != 0) return id == own_stream_id_ || id == carried_stream_id_;
  return signalled_stream_id_ != 0 && IsOfKind(id, signalled_stream_id_);
}

bool PesFeeder::IsTimedOwnHeader(std::span<const uint8_t> bytes) const {
  const uint8_t id = own_stream_id_ != 0 ? own_stream_id_ : bytes[SPL::kStartCodePrefixSize];
  SPL_PS::PSPesPacket own;
  if (!MayBeOwn(id) || !own.ParseAs(id, bytes.data(), static_cast<uint32_t>(bytes.size()), /*strict=*/true) ||
      !own.HasPTS()) {
    return false;
  }
  // '0010' before a PTS alone, '0011' before one that a DTS follows, and '0001' before that DTS (2.4.3.6).
  constexpr size_t kPts = SPL_PS::kPacketPrefixSize + 3;  // behind the flags and PES_header_data_length
  constexpr size_t kDts = kPts + SPL_PS::kTimeStampSize;
  const auto prefix_is = [&](size_t offset, uint8_t prefix) { return bytes[offset] >> 4 == prefix; };
  return own.HasDTS() ? prefix_is(kPts, 3) && prefix_is(kDts, 1) : prefix_is(kPts, 2);
}

// A bit error in packet_start_code_prefix would otherwise leave the whole header in the PES packet before, or drop
// the packet that it begins. Behind a prefix one bit away from 0x000001, a header of the PID's own stream_id that
// `IsTimedOwnHeader` is one: the bytes of a stream seldom read so, marker bits, flags and time stamp alike. So is the
// PID's first header where its stream_id is of the kind that the PMT gives the PID, which leaves it all the stream_ids
// of video's or of audio's, or the two of private streams.
bool PesFeeder::RepairPrefix(std::span<const uint8_t> bytes, std::span<uint8_t> repaired) const {
  if (bytes.size() <= SPL::kStartCodePrefixSize || bytes.size() > repaired.size() ||
      !MayBeOwn(bytes[SPL::kStartCodePrefixSize])) {
    return false;
  }
  const auto prefix = static_cast<uint32_t>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
  if (!std::has_single_bit(prefix ^ kPacketStartCodePrefix)) return false;
  std::ranges::copy(bytes, repaired.begin());
  repaired[0] = repaired[1] = 0;
  repaired[2] = 1;
  return IsTimedOwnHeader(repaired.first(bytes.size()));
}

bool PesFeeder::Begin(SPL_PS::PSProgramStream& target, uint64_t position, std::span<const uint8_t> bytes) {
  stated_left_ = 0;
  SPL_PS::PSPesPacket header;
  switch (Read(header, bytes, StreamIdOf(bytes))) {
    case HeaderRead::kWhole:
      break;
    case HeaderRead::kCutOff:
      if (bytes.size() < kCapacity) {
        Hold(State::kHeldHeader, position, bytes);
        return true;
      }
      [[fallthrough]];
    case HeaderRead::kBroken:
      data_lost_ = true;
      state_ = State::kDropping;
      return true;
  }
  // All packets of a PID go to one stream, whatever their stream_id, so padding would end up in its data.
  if (IsPaddingStreamId(header.stream_id)) {
    state_ = State::kDropping;
    return true;
  }
  own_stream_id_ = header.stream_id;
  const uint8_t carried = bytes[SPL::kStartCodePrefixSize];
  carried_stream_id_ =
      IsOfKind(carried, own_stream_id_) && IsOfKind(own_stream_id_, carried) ? carried : own_stream_id_;

  if (header.GetPacketSize() != 0 && header.GetPacketSize() < header.GetHeaderSize()) header.PES_packet_length = 0;
  const uint32_t stated_end = header.GetPacketSize();
  const bool ends_early = stated_end != 0 && stated_end < bytes.size();
  if (stated_end > bytes.size()) stated_left_ = stated_end - static_cast<uint32_t>(bytes.size());
  open_ = true;
  SPL_PS::PesEvent event(&header, position, bytes.data(), static_cast<uint32_t>(bytes.size()),
                         std::exchange(data_lost_, false));
  event.SetUnitStart(true);
  SPL::SkipInfo skip;
  const bool result = target.OnPESPacket(&event, &skip);
  if (ends_early) Hold(State::kHeldTail, position + stated_end, bytes.subspan(stated_end));
  return result;
}

std::optional<bool> PesFeeder::Resume(SPL_PS::PSProgramStream& target, uint64_t position, std::span<const uint8_t> data,
                                      bool discontinuity) {
  switch (std::exchange(state_, State::kFeeding)) {
    case State::kFeeding:
      return std::nullopt;
    case State::kDropping:
      data_lost_ |= discontinuity;
      state_ = State::kDropping;
      return true;
    case State::kHeldHeader:
      if (discontinuity || held_size_ + data.size() > kCapacity) {
        data_lost_ = true;
        state_ = State::kDropping;
        return true;
      }
      std::ranges::copy(data, held_.begin() + held_size_);
      held_size_ += static_cast<uint32_t>(data.size());
      // Placed so that the payload behind the joined header keeps its positions in the input.
      return Begin(target, position + data.size() - held_size_, std::span(held_).first(held_size_));
    case State::kHeldTail:
      // The packet goes on, so its length was wrong; after a gap, the tail is as likely to have been stuffing.
      if (!discontinuity) {
        SPL::SkipInfo skip;
        target.OnData(held_position_, held_.data(), held_size_, &skip, false);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

void PesFeeder::Hold(State state, uint64_t position, std::span<const uint8_t> bytes) {
  state_ = state;
  held_position_ = position;
  held_size_ = static_cast<uint32_t>(bytes.size());
  std::memmove(held_.data(), bytes.data(), bytes.size());  // `bytes` may lie in `held_`
}

}  // namespace SPL_TS

#include "spl/detect/detect_streams.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

#include "spl/aac/adts_header.h"
#include "spl/ac3/header.h"
#include "spl/aes/header.h"
#include "spl/detect/audio_frames.h"
#include "spl/dts/header.h"

namespace SPL {
namespace {

using enum ESType;

/// What a probe buffer starts with. It grows as its data do, so that hundreds of PIDs that a PMT lists, each with a
/// packet or two, hold little more than they carry.
constexpr uint32_t kFirstProbeBuffer = 4 * 1024;
/// A pass on arrival reads all unread data, so the next waits until they have grown by an eighth, and at least by a
/// transport packet's payload: the passes then read each byte a bounded number of times.
constexpr uint32_t kSmallestArrivalStep = 184;
constexpr uint32_t kArrivalStepFraction = 8;
/// A probe buffer whose picture has been shortened grows all the same unless this share of it is free then, and so
/// shortenings, each of which reads all the buffer holds, come further apart than a share of it.
constexpr uint32_t kShortenedShare = 4;

constexpr bool IsOneOf(ESType type, std::initializer_list<ESType> types) {
  return std::ranges::find(types, type) != types.end();
}

using Codec = DetectStreams::Codec;

constexpr CodecFamily FamilyOf(ESType type) {
  const Codec* const row = DetectStreams::RowOf(type);
  return row ? row->family : CodecFamily::kNone;
}

/// Every row has a hook to call; one whose frames begin its packets can describe a stream by them; and a frame scan
/// that a row shares is one that another row keeps.
constexpr bool RowsAreWhole() {
  for (const Codec& row : DetectStreams::kCodecs) {
    if (!row.announce || (!row.probe && !row.chunk_probe)) return false;
    if (row.framed != Framed::kNone && !row.describe_by_frame) return false;
    if (row.carried && (row.family == CodecFamily::kNone || !row.probe)) return false;
    const bool keeps_scan = std::ranges::any_of(DetectStreams::kCodecs, [&](const Codec& other) {
      return other.type == row.frame_scan && other.frame_scan == row.frame_scan;
    });
    if (row.frame_scan != kNone && !keeps_scan) return false;
  }
  return true;
}
static_assert(RowsAreWhole());

constexpr bool IsAudioCodec(ESType type) { return FamilyOf(type) == CodecFamily::kAudio; }

/// Calls `visit` with the row of each codec that a stream signalled as `type` may turn out to carry instead, in the
/// order of the rows.
template <class Visit>
void ForEachCarriedInPlaceOf(ESType type, Visit visit) {
  const CodecFamily family = FamilyOf(type);
  if (family == CodecFamily::kNone) return;
  for (const Codec& row : DetectStreams::kCodecs) {
    if (row.family == family && row.carried) visit(row);
  }
}

/// Whether the probe of `carried` accepts only data that `signalled` cannot be: a sequence header of MPEG video
/// (00 00 01 B3) would be a NAL unit header with forbidden_zero_bit set, which H.264 and HEVC never send.
constexpr bool RulesOut(ESType carried, ESType signalled) {
  return carried == kMpegVideo && IsOneOf(signalled, {kH264, kHevc});
}

/// Believed at the first chunk or the first pass, whichever comes first.
constexpr bool IsSignalledData(ESType type) {
  return IsOneOf(type, {kDvbSubtitle, kTeletext, kSpliceInfo, kAit, kDsmcc});
}

constexpr SubStreamKind KindOfSubStream(uint8_t id) {
  if (IsAC3SubStreamId(id)) return SubStreamKind::kAc3;
  if (IsDTSSubStreamId(id)) return SubStreamKind::kDts;
  if (IsLPCMSubStreamId(id)) return SubStreamKind::kLpcm;
  return IsSubpictureSubStreamId(id) ? SubStreamKind::kSubpicture : SubStreamKind::kNone;
}

/// Looks for the sync word of an extension substream (ETSI TS 102 114, 7.4.1).
bool HasDtsExtension(const BufferSequential& buffer) {
  constexpr uint8_t kSyncWord[] = {0x64, 0x58, 0x20, 0x25};
  uint8_t* const end = buffer.GetWritePointer();
  return std::search(buffer.GetReadPointer(), end, std::begin(kSyncWord), std::end(kSyncWord)) != end;
}

}  // namespace

void DetectStreams::AddData(const uint8_t* data, uint32_t size, bool unit_start, int64_t pts) {
  if (unit_start && signal_ == Signal::kUnseen) LookAtFirstPacket(data, size);
  const bool believes = BelievesSignalledType();
  if (size == 0 && !believes) return;
  if (detected_ == kNone) ProbeChunk(data, size, unit_start && pts != kNoTime);
  if (believes) DetectStep(false);
  if (size == 0) return;
  if (detected_ == kNone && UsesProbeBuffer()) Store(data, size);
  if (requested_ == kPrivateStream1 && IsOneOf(detected_, {kNone, kPrivateStream1})) {
    AddSubStreamData(data, size, unit_start);
  }
  if (probes_on_arrival_ && !IsSettled() && IsArrivalProbeDue(unit_start)) {
    Detect(false);
    const uint32_t unread = buffer_.GetDataSize();
    // A shortened picture counts whole, so that its headers are read again only once it has grown by an eighth.
    const uint64_t unread_whole = std::min<uint64_t>(stored_bytes_ - GetReleasedBytes(), kLargestProbeBuffer);
    next_arrival_probe_ =
        unread + std::max(kSmallestArrivalStep, static_cast<uint32_t>(unread_whole) / kArrivalStepFraction);
  }
}

bool DetectStreams::BelievesSignalledType(bool final_pass) const {
  if (!accept_signalled_type_ || requested_ == kAnyVideo || requested_ == kAnyAudio) return false;
  // One that has sent nothing by the last pass is believed as well.
  return !IsAudioCodec(requested_) || signal_ == Signal::kBelieved || (final_pass && signal_ == Signal::kUnseen);
}

void DetectStreams::LookAtFirstPacket(const uint8_t* data, uint32_t size) {
  // Enough for the longest of the headers.
  constexpr uint32_t kLookedAtBytes = 16;
  if (!accept_signalled_type_ || !IsAudioCodec(requested_) || size < kLookedAtBytes) return;
  const ESType signalled = requested_ == kDtsHd ? kDts : requested_;
  const std::span<const uint8_t> bytes(data, size);
  bool other = false;
  ForEachCarriedInPlaceOf(
      signalled, [&](const Codec& row) { other |= row.type != signalled && BeginsWithFrameOf(row.framed, bytes); });
  const Codec* const own_row = RowOf(signalled);
  const bool own = own_row->framed != Framed::kNone && BeginsWithFrameOf(own_row->framed, bytes);
  signal_ = other && !own ? Signal::kContradicted : Signal::kBelieved;
  if (own && own_row->describe_by_frame) own_row->describe_by_frame(*this, data, size);
}

bool DetectStreams::IsArrivalProbeDue(bool unit_start) const {
  // Sub-streams keep bounded buffers of their own, which a packet's start fills with a packet's worth.
  if (!sub_streams_.empty()) return unit_start;
  return buffer_.GetDataSize() >= next_arrival_probe_;
}

bool DetectStreams::IsSettled() const {
  if (detected_ == kNone) return false;
  return std::ranges::all_of(sub_streams_, [](const auto& entry) { return entry.second.IsDetected(); });
}

void DetectStreams::ReleaseProbeData() {
  if (!IsSettled()) return;
  buffer_.Free();
  AccountProbeBuffer();
}

DetectStreams::~DetectStreams() {
  if (probe_budget_ && !holder_) probe_budget_->Leave(*this, false);
}

void DetectStreams::AccountProbeBuffer() {
  const uint32_t capacity = buffer_.GetCapacity();
  if (probe_budget_ && !holder_) probe_budget_->Update(*this, capacity - std::min(capacity, kFirstProbeBuffer));
}

bool DetectStreams::ClaimForHolder(size_t size) { return !holder_ || probe_budget_->Claim(*holder_, size); }

bool DetectStreams::GrowProbeBuffer(uint32_t capacity) {
  if (holder_) {
    // The old block stays until the data have moved to the new one.
    if (!ClaimForHolder(capacity)) return false;
  } else if (probe_budget_) {
    probe_budget_->Update(*this, capacity - kFirstProbeBuffer);
    if (buffer_.GetCapacity() == 0) return false;  // this one held the most
  }
  if (buffer_.Grow(capacity)) return true;
  AccountProbeBuffer();
  return false;
}

void DetectStreams::GiveUp() {
  buffer_.Free();
  has_new_data_ = false;
  next_arrival_probe_ = 0;  // counted in the data just dropped
  probe_budget_->Leave(*this, true);
}

size_t DetectStreams::GetHeldBytes() const {
  size_t held = buffer_.GetCapacity();
  for (const auto& [id, sub_stream] : sub_streams_) held += sub_stream.GetHeldBytes();
  return held;
}

bool DetectStreams::ShortenPicture() {
  if (requested_ != kH264 || !IsAtRandomAccessPoint()) return false;
  uint8_t* const data = buffer_.GetReadPointer();
  const uint32_t held = buffer_.GetDataSize();
  std::vector<SPL_H264::H264StreamDescriptor::Gap> cut;
  const uint32_t left = SPL_H264::H264StreamDescriptor::ShortenSlices(data, held, cut);
  const uint64_t released = GetReleasedBytes();
  std::erase_if(gaps_, [&](const Gap& gap) { return gap.first + gap.second <= released; });
  // The last first, so that each is placed among the kept bytes behind it.
  for (auto gap = cut.rbegin(); gap != cut.rend(); ++gap) {
    const uint64_t end = StoredPositionBefore(stored_bytes_, left - gap->offset, false);
    const uint64_t begin = StoredPositionBefore(end, gap->count, true);  // past the gaps that it takes in
    std::erase_if(gaps_, [&](const Gap& other) { return other.first >= begin && other.first < end; });
    gaps_.insert(std::ranges::lower_bound(gaps_, begin, {}, &Gap::first), {begin, end - begin});
  }
  buffer_.Erase(data + left, static_cast<int32_t>(held - left));
  next_arrival_probe_ -= std::min(next_arrival_probe_, held - left);
  return left != held;
}

uint64_t DetectStreams::StoredPositionBefore(uint64_t end, uint64_t kept, bool before_adjoining_gap) const {
  for (auto gap = gaps_.rbegin(); gap != gaps_.rend(); ++gap) {
    const uint64_t gap_end = gap->first + gap->second;
    if (gap_end > end) continue;
    const uint64_t between = end - gap_end;
    if (between > kept || (between == kept && !before_adjoining_gap)) break;
    kept -= between;
    end = gap->first;
  }
  return end - kept;
}

bool DetectStreams::IsAtRandomAccessPoint() const {
  if (detected_ != kNone) return false;
  const bool h264 = h264_.sps.IsValid() && h264_.pps.IsValid();
  const bool mpeg_video = mpeg_video_.sequence_header.IsValid();
  switch (requested_) {
    case kH264:
      return h264;
    case kMpegVideo:
      return mpeg_video;
    case kAnyVideo:
      return h264 || mpeg_video;
    default:
      return false;
  }
}

bool DetectStreams::Detect(bool final_pass) {
  DetectStep(final_pass);
  return DetectSubStreams() && detected_ != kNone;
}

void DetectStreams::ProbeChunk(const uint8_t* data, uint32_t size, bool timed_unit_start) {
  bool found = IsSignalledData(requested_) || IsOneOf(requested_, {kSubpicture, kPrivateData});
  const Codec* const row = RowOf(requested_);
  if (row && row->chunk_probe && (timed_unit_start || !row->timed_starts)) found = row->chunk_probe(*this, data, size);
  if (found) Settle(requested_);
}

bool DetectStreams::UsesProbeBuffer() const {
  const Codec* const row = RowOf(requested_);
  return sub_streams_.empty() && !IsOneOf(requested_, {kNone, kUnhandled, kPgs}) && !(row && row->chunk_probe);
}

void DetectStreams::Store(const uint8_t* data, uint32_t size) {
  // Many streams may come at once, and most settle on a few frames.
  if (buffer_.GetCapacity() == 0 && ClaimForHolder(kFirstProbeBuffer)) buffer_.Allocate(kFirstProbeBuffer);
  if (buffer_.GetCapacity() == 0) return;  // out of memory, or refused by the holder's budget
  if (!buffer_.Write(data, size)) {
    DetectStep(false);  // which may let go of enough
    if (!buffer_.Write(data, size)) {
      if (detected_ != kNone) return;  // no probe looks at more
      // Unless shortening its picture leaves a good share free, the buffer grows all the same, so that no byte is
      // looked at by many shortenings.
      const uint32_t wanted = ShortenPicture() ? std::max(size, buffer_.GetCapacity() / kShortenedShare) : size;
      uint32_t capacity = buffer_.GetCapacity();
      while (capacity < kLargestProbeBuffer && capacity - buffer_.GetDataSize() < wanted) {
        capacity = std::min(2 * capacity, kLargestProbeBuffer);
      }
      const bool grown = capacity != buffer_.GetCapacity() && GrowProbeBuffer(capacity);
      if (!grown && buffer_.GetCapacity() - buffer_.GetDataSize() < wanted) {
        if (buffer_.GetCapacity() == 0) buffer_.Allocate(kFirstProbeBuffer);  // it has given up what it had
        buffer_.Clear();
        next_arrival_probe_ = 0;  // counted in the data just dropped
      }
      buffer_.Write(data, size);
    }
  }
  has_new_data_ = true;
  stored_bytes_ += size;
}

void DetectStreams::DetectStep(bool final_pass) {
  if (detected_ != kNone) return;
  if (IsSignalledData(requested_) || requested_ == kPgs) return Settle(requested_);
  // A multiplex asks every detector after every block; most of them have got nothing new since.
  const bool worth_probing = buffer_.GetDataSize() > 0 && (std::exchange(has_new_data_, false) || final_pass);
  if (!worth_probing && !BelievesSignalledType(final_pass)) return;

  switch (requested_) {
    case kPadding:
    case kPrivateStream2:
      return Settle(requested_);
    case kAnyAudio:
      return ProbeFor({kMpegAudio, kAacAdts}, final_pass);
    case kPrivateStream1:
      if (!stream_id_.is_ts && sub_streams_.empty()) ProbeFor({kAc3, kDts}, final_pass);
      return;
    case kAnyVideo:
      if (worth_probing && (stream_id_.is_ts || stream_id_.IsVideo())) {
        ProbeFor({kMpeg4Video, kMpegVideo, kH264, kHevc}, final_pass);
      }
      return;
    case kDts:
      // Multiplexers also signal DTS-HD as plain DTS, and its core frames do not adjoin.
      return ProbeFor({HasDtsExtension(buffer_) ? kDtsHd : kDts}, final_pass);
    // TrueHD first: a stream that also carries an AC-3 core is described by its own format, not the core's.
    case kTrueHd:
      return ProbeFor({kTrueHd, kAc3}, final_pass);
    case kTrueHdOrLpcm:
      return ProbeFor({kTrueHd, kAc3, kLpcmDvd}, final_pass);
    default:
      // A codec that is told by its chunks is not looked for in the probe buffer, which it has none of.
      if (const Codec* const row = RowOf(requested_); row && row->probe && !row->chunk_probe) {
        ProbeFor({requested_}, final_pass);
      }
  }
}

void DetectStreams::ProbeFor(std::initializer_list<ESType> candidates, bool final_pass) {
  const bool believed = BelievesSignalledType(final_pass);
  for (const ESType type : candidates) {
    if (believed) return Settle(type);
    if (!Probe(type, final_pass)) continue;
    // A change of codec on the PID may leave frames of the former one ahead of the first that the probe accepted.
    const uint8_t* const first = DescriptorOf(type)->GetProbeEnd();
    const uint8_t* const end = buffer_.GetWritePointer();
    if (ScanOf(type) && first && first >= buffer_.GetReadPointer() && first <= end) {
      first_frame_at_ = stored_bytes_ - static_cast<uint64_t>(end - first);
    }
    return Settle(type);
  }
  const bool carried_probed = candidates.size() == 1 && ProbeCarriedCodec(final_pass);  // on the same data
  if (detected_ == kNone) Trim(candidates, carried_probed);
}

// Never instead of a signalled codec whose probe accepts the data: only once it has refused a probe buffer's worth,
// or in the last pass, or at once where the first packet began with a frame of another codec or the other codec's
// headers cannot be the signalled one's, lest that codec's probe take a look-alike further on.
bool DetectStreams::ProbeCarriedCodec(bool final_pass) {
  const bool probes = carried_ == kNone;
  ForEachCarriedInPlaceOf(requested_, [&](const Codec& row) {
    if (carried_ != kNone) return;
    const bool is_signalled = row.type == requested_ || (row.type == kDts && requested_ == kDtsHd);
    if (!is_signalled && Probe(row.type, /*final_pass=*/false, /*every_frame=*/true)) carried_ = row.type;
  });
  const bool refused = final_pass || stored_bytes_ >= kProbeBufferSize || signal_ == Signal::kContradicted ||
                       RulesOut(carried_, requested_);
  if (carried_ != kNone && refused) Settle(carried_);
  return probes;
}

bool DetectStreams::Probe(ESType type, bool final_pass, bool every_frame) {
  FrameScan* const scan = ScanOf(type);
  if (scan && stored_bytes_ < scan->due && !final_pass && !input_ended_) return false;
  const uint8_t* data = StillToProbe(type);
  const auto size = static_cast<uint32_t>(buffer_.GetWritePointer() - data);
  probed_bytes_ += size;
  const bool found = Probe(type, data, size, final_pass, every_frame);
  if (!scan || found) return found;
  // A sync word among the last bytes may lack the rest of its header yet.
  constexpr uint32_t kLongestHeader = 16;
  const uint8_t* probe_end = DescriptorOf(type)->GetProbeEnd();
  if (!probe_end || probe_end < data || probe_end > data + size) {
    probe_end = data + (size - std::min(size, kLongestHeader));
  }
  const uint64_t resume = stored_bytes_ - static_cast<uint64_t>(buffer_.GetWritePointer() - probe_end);
  // A run of frames that goes on past the data is read again only once they have grown by an eighth, so that a frame
  // costs a bounded multiple of its length however small the pieces come.
  const uint64_t waiting = stored_bytes_ - resume;
  scan->due = resume == scan->resume
                  ? stored_bytes_ + std::max<uint64_t>(kSmallestArrivalStep, waiting / kArrivalStepFraction)
                  : 0;
  scan->resume = resume;
  return false;
}

DetectStreams::FrameScan* DetectStreams::ScanOf(ESType type) {
  static_assert(std::size(kCodecs) <= kMostCodecs, "a frame scan for each row");
  const Codec* const row = RowOf(type);
  if (!row || row->frame_scan == kNone) return nullptr;
  return &scans_[RowOf(row->frame_scan) - std::begin(kCodecs)];
}

const uint8_t* DetectStreams::StillToProbe(ESType type) {
  const uint8_t* const read = buffer_.GetReadPointer();
  const uint8_t* const write = buffer_.GetWritePointer();
  const FrameScan* const scan = ScanOf(type);
  if (!scan) return read;
  const uint64_t unread_from = stored_bytes_ - static_cast<uint64_t>(write - read);
  return read + std::min<uint64_t>(write - read, scan->resume - std::min(scan->resume, unread_from));
}

bool DetectStreams::Probe(ESType type, const uint8_t* data, uint32_t size, bool final_pass, bool every_frame) {
  // A codec that is not signalled must show as many frames as its probe wants, also at the end.
  const ProbeFlags flags{.final_pass = final_pass, .every_frame = every_frame, .at_end = input_ended_ && !every_frame};
  const Codec* const row = RowOf(type);
  return row && row->probe && row->probe(*this, data, size, flags);
}

bool DetectStreams::ProbeDts(const uint8_t* data, uint32_t size, const ProbeFlags& flags) {
  // A signalled stream's frames need not adjoin: a lost packet breaks a run of them, not the stream.
  return dts_.Detect(data, size, /*strict=*/flags.every_frame || requested_ == kPrivateStream1, flags.at_end);
}

void DetectStreams::Trim(std::initializer_list<ESType> candidates, bool carried_probed) {
  const uint8_t* end = buffer_.GetWritePointer();
  // A frame probe may have waited in this pass, which leaves its probe end from an earlier one.
  const auto keep = [&](ESType type) {
    const uint8_t* const probe_end = ScanOf(type) ? StillToProbe(type) : DescriptorOf(type)->GetProbeEnd();
    if (probe_end) end = std::min(end, probe_end);
  };
  bool trims = false;
  for (const ESType type : candidates) {
    const Codec* const row = RowOf(type);
    trims |= row && row->trims;
    keep(type);
  }
  // What another codec's probe has still to look at stays.
  if (carried_probed) ForEachCarriedInPlaceOf(requested_, [&](const Codec& row) { keep(row.type); });
  if (!trims || end <= buffer_.GetReadPointer()) return;
  const auto count = static_cast<uint32_t>(end - buffer_.GetReadPointer());
  // HEVC's probe also counts slices, those let go included.
  if (std::ranges::find(candidates, kHevc) != candidates.end()) {
    hevc_.LetGo(buffer_.GetReadPointer(), buffer_.GetDataSize(), count);
  }
  buffer_.Consume(static_cast<int32_t>(count));
}

void DetectStreams::Settle(ESType type) {
  detected_ = type;
  if (const Codec* const row = RowOf(type)) return row->announce(*this);
  switch (type) {
    case kSubpicture:
      return OnDetectedSubpicture(subpicture_, stream_id_);
    case kPrivateStream2:
      return OnDetectedPrivateStream2();
    case kPrivateData:
      return OnDetectedPrivate();
    case kDvbSubtitle:
      return OnDetectedSubtitle();
    case kTeletext:
      return OnDetectedTeletext();
    case kSpliceInfo:
      return OnDetectedSpliceInfo();
    case kAit:
      return OnDetectedAIT();
    case kPgs:
      return OnDetectedPGS();
    case kDsmcc:
      return OnDetectedDSMCC();
    default:
      return;
  }
}

void DetectStreams::AnnounceAc3() {
  ac3_.variant = IsOneOf(requested_, {kTrueHd, kTrueHdOrLpcm}) ? SPL_AC3::Variant::kTrueHd : VariantOf(ac3_.header);
  OnDetectedAC3(ac3_);
}

void DetectStreams::AnnounceDts(bool is_hd) {
  dts_.is_hd = is_hd;
  OnDetectedDTS(dts_);
}

void DetectStreams::AnnounceLpcm(bool is_hdmv) {
  lpcm_.SetValid();
  lpcm_.is_hdmv = is_hdmv;
  OnDetectedLPCM(lpcm_, is_hdmv ? SPL_LPCM::LPCMHDMVHdr::kSize : SPL_LPCM::LPCMHdr::kSize);
}

const BaseStreamDescriptor* DetectStreams::DescriptorOf(ESType type) const {
  const Codec* const row = RowOf(type);
  return row && row->descriptor ? row->descriptor(*this) : nullptr;
}

const BaseStreamDescriptor* DetectStreams::DescribeDetectedStream() {
  if (detected_ != kTeletext) return DescriptorOf(detected_);
  bool has_language = false;
  for (const auto& [tag, body] : pmt_descriptors_.descriptors) {
    if (tag != SPL_TS::kTeletextDescriptorTag) continue;
    has_language |= subpicture_.SetLanguage(body.data(), static_cast<uint32_t>(body.size())) == 0;
  }
  return has_language ? &subpicture_ : nullptr;
}

void DetectStreams::AddSubStreamData(const uint8_t* data, uint32_t size, bool unit_start) {
  if (unit_start) current_sub_stream_ = data[0];
  if (current_sub_stream_ == kNoSubStream) return;
  DetectPrivatePS* const sub_stream = FindOrAddSubStream(current_sub_stream_, unit_start);
  if (!sub_stream) return;
  sub_stream->AddData(data, size, unit_start);
  if (sub_stream->IsDetected()) detected_ = kPrivateStream1;
}

DetectPrivatePS* DetectStreams::FindOrAddSubStream(uint8_t id, bool unit_start) {
  if (const auto entry = sub_streams_.find(id); entry != sub_streams_.end()) return &entry->second;
  if (!unit_start) return nullptr;
  const SubStreamKind kind = KindOfSubStream(id);
  if (kind == SubStreamKind::kNone) {
    if (!IsKnownSubStreamId(id)) Settle(kUnknownPrivateStream1);
    return nullptr;
  }
  StreamIdentifier identifier = stream_id_;
  identifier.sub_stream_id = id;
  const bool has_frames = kind == SubStreamKind::kAc3 || kind == SubStreamKind::kDts;
  return &sub_streams_.try_emplace(id, this, identifier, kind, has_frames ? kAudioSubStreamHeaderSize : 0)
              .first->second;
}

bool DetectStreams::DetectSubStreams() {
  bool all = true;
  for (auto& [id, sub_stream] : sub_streams_) {
    if (sub_stream.IsDetected()) continue;
    sub_stream.DetectStep(input_ended_);
    if (sub_stream.IsDetected()) detected_ = kPrivateStream1;
    all &= sub_stream.IsDetected();
  }
  return all;
}

}  // namespace SPL

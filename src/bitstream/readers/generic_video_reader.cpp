/*
 * Runs one nested reader per candidate format over the same input and passes on the events of one
 * of them. Walk makes each call on the candidates in turn; their events come back through
 * OnNestedEvent, which picks the active reader, and Forward raises them for the client with
 * delegate_ pointing at the reader to ask. Events arrive while Walk is still iterating, so a
 * switch or a reset from inside one must leave the candidate list as it is; it sets a flag that
 * Walk acts on once the nested call has returned.
 */
#include "bitstream/readers/generic_video_reader.h"

#include <algorithm>

#include "bitstream/readers/ts/scoped_value.h"

namespace bitstream {
namespace {

using stream_reader::ts::ScopedValue;

constexpr uint32_t kRandomAccessFlags = PIC_FLAG_KEY | PIC_FLAG_IDR | PIC_FLAG_IRAP;

/// The values of the unit that `reader` is delivering; those that it does not answer are 0.
PictureInfo PictureOf(StreamReader& reader) {
  const auto get = [&](uint32_t id) {
    uint32_t value = 0;
    reader.GetParamI32(id, value);
    return value;
  };
  return {.type = static_cast<PictureType>(get(SR_PARAM_PICTURE_TYPE)),
          .field_mode = static_cast<FieldMode>(get(SR_PARAM_FIELD_MODE)),
          .flags = get(SR_PARAM_PICTURE_FLAGS),
          .order = get(SR_PARAM_PICTURE_ORDER),
          .unit_size = get(SR_PARAM_UNIT_SIZE)};
}

bool MayBeCandidate(MediaFormat format) {
  constexpr MediaFormat kUncompressed = 0x80000000;
  return format != FORMAT_VIDEO && !(format & kUncompressed) && IsPictureFormat(format);
}

}  // namespace

Result StreamReaderVideo::PutData(std::span<const uint8_t> bytes, int64_t time) {
  // An empty list means that none was set or that nothing in it could be used; either way the
  // defaults step in here.
  if (candidates_.empty()) SetCandidates(kDefaultCandidates);
  Walk([&](StreamReader& reader) { reader.PutData(bytes, time); });
  // The candidates' own results are dropped: a reader of the wrong codec may well refuse bytes
  // that another one accepts.
  return kOk;
}

Result StreamReaderVideo::Flush() {
  if (candidates_.empty()) SetCandidates(kDefaultCandidates);
  Walk([](StreamReader& reader) { reader.Flush(); });
  return kOk;
}

Result StreamReaderVideo::Reset() {
  // A second Walk here would clear reset_in_walk_ and could replace or erase candidates that the
  // outer loop is still iterating over.
  if (walking_) {
    // From inside a forwarded event: the candidates are reset where they stand, and the walk that raised it stops.
    for (Candidate& candidate : candidates_) candidate.reader->Reset();
    reset_in_walk_ = true;
    return kOk;
  }
  Walk([](StreamReader& reader) { reader.Reset(); });
  return kOk;
}

Result StreamReaderVideo::GetData(const StreamReaderChunk*& chunk) {
  // A switch announces the new format from inside the unit's delivery, when the unit is not yet the client's.
  return delegate_ && forwarded_ == SR_EVENT_HAVE_DATA ? delegate_->GetData(chunk) : kNotAvailable;
}

Result StreamReaderVideo::SetParamI32(uint32_t id, uint32_t value) {
  return delegate_ ? delegate_->SetParamI32(id, value) : WithStoredVideoSettings::SetParamI32(id, value);
}

Result StreamReaderVideo::SetParamI64(uint32_t id, uint64_t value) {
  return delegate_ ? delegate_->SetParamI64(id, value) : WithStoredVideoSettings::SetParamI64(id, value);
}

Result StreamReaderVideo::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  // During an event even a candidate list goes to the nested reader, so this path cannot rebuild
  // candidates_ in the middle of a walk.
  if (delegate_) return delegate_->SetParamPair(id, first, second);
  if (id != SR_PARAM_VIDEO_CANDIDATES) return WithStoredVideoSettings::SetParamPair(id, first, second);
  const MediaFormat* formats = FromParam<const MediaFormat>(first);
  // A null array counts as empty whatever its count says, and the next PutData then falls back on
  // the defaults.
  SetCandidates({formats, formats ? static_cast<size_t>(second) : 0});
  return kOk;
}

Result StreamReaderVideo::GetParamI32(uint32_t id, uint32_t& value) {
  return delegate_ ? delegate_->GetParamI32(id, value) : WithStoredVideoSettings::GetParamI32(id, value);
}

Result StreamReaderVideo::GetParamI64(uint32_t id, uint64_t& value) {
  return delegate_ ? delegate_->GetParamI64(id, value) : WithStoredVideoSettings::GetParamI64(id, value);
}

Result StreamReaderVideo::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  return delegate_ ? delegate_->GetParamPair(id, first, second)
                   : WithStoredVideoSettings::GetParamPair(id, first, second);
}

void StreamReaderVideo::SetCandidates(std::span<const MediaFormat> formats) {
  candidates_.clear();
  active_ = nullptr;
  for (const MediaFormat format : formats) {
    // A repeated format is taken once: AVC, HEVC, AVC gives two candidates, in the order of first
    // mention.
    if (MayBeCandidate(format) && std::ranges::find(candidates_, format, &Candidate::format) == candidates_.end()) {
      AttachNestedReader(format);
    }
  }
}

void StreamReaderVideo::AttachNestedReader(MediaFormat format) {
  if (StreamReaderPtr reader = CreateNested(format)) candidates_.push_back({format, std::move(reader)});
}

StreamReaderPtr StreamReaderVideo::CreateNested(MediaFormat format) {
  const StreamReaderApi* api = find_(format);
  StreamReaderPtr reader(api ? api->Create(OnNestedReaderEventVideo, this, no_time()) : nullptr);
  if (reader) settings_.PassOn(*reader);
  return reader;
}

void StreamReaderVideo::Walk(auto&& call) {
  reset_in_walk_ = false;
  {
    const ScopedValue walking(walking_, true);
    for (Candidate& candidate : candidates_) {
      call(*candidate.reader);
      if (reset_in_walk_) break;
    }
  }
  // The loop over the candidates has ended, so readers can be destroyed. If AVC took over among
  // MPEG-2, AVC and HEVC, the MPEG-2 and HEVC readers are dropped here and new ones begin with the
  // next input.
  if (!std::exchange(switched_, false)) return;
  for (Candidate& candidate : candidates_) {
    if (candidate.reader.get() == active_) continue;
    candidate.reader.reset();
    candidate.reader = CreateNested(candidate.format);
  }
  std::erase_if(candidates_, [](const Candidate& candidate) { return !candidate.reader; });
}

int32_t StreamReaderVideo::OnNestedReaderEventVideo(void* user, const StreamReaderApi*, StreamReader* nested,
                                                    uint32_t event) {
  if (nested) static_cast<StreamReaderVideo*>(user)->OnNestedEvent(*nested, event);
  return 0;
}

void StreamReaderVideo::OnNestedEvent(StreamReader& nested, uint32_t event) {
  const bool active = &nested == active_;
  switch (event) {
    case SR_EVENT_HAVE_DATA: {
      if (active) return Forward(nested, event);
      // A reader that the switch has left behind is replaced once the walk is over.
      if (switched_) return;
      const PictureInfo unit = PictureOf(nested);
      // A unit that decoding cannot start at leaves the candidate waiting; one of the three flags
      // is enough.
      if (!(unit.flags & kRandomAccessFlags)) return;
      active_ = &nested;
      switched_ = true;
      Forward(nested, SR_EVENT_FORMAT_CHANGED);
      // picture_ still holds the values from before the switch, so these comparisons have to come
      // before it is overwritten.
      if (unit.field_mode != picture_.field_mode) Forward(nested, SR_EVENT_PIC_STRUCT_CHANGED);
      if (FieldOrderChanged(picture_, unit)) Forward(nested, SR_EVENT_FIELD_ORDER_CHANGED);
      picture_ = unit;
      return Forward(nested, event);
    }
    case SR_EVENT_FORMAT_CHANGED:
    case SR_EVENT_PIC_STRUCT_CHANGED:
    case SR_EVENT_FIELD_ORDER_CHANGED:
      if (!active) return;
      picture_ = PictureOf(nested);
      return Forward(nested, event);
    default:
      return;
  }
}

void StreamReaderVideo::Forward(StreamReader& nested, uint32_t event) {
  // After a reset from inside an event, nothing more of that walk reaches the client.
  if (reset_in_walk_) return;
  // Both are restored when Raise returns, so outside an event parameters come from the stored
  // settings again and GetData has nothing to give.
  const ScopedValue delegate(delegate_, &nested);
  const ScopedValue forwarded(forwarded_, event);
  Raise(event);
}

}  // namespace bitstream

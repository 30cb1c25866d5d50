/*
 * Keeps a pin's list of media types together with a classification derived from them as they are
 * added. The subtype is looked up in a fixed table, and the major type sets the category. Readers
 * compare against the list or take an entry by position, and a language change is written straight
 * into the stored format blocks. Each public method takes the one lock itself, which must
 * therefore allow the same thread to enter twice, as replacing calls adding.
 */
#include "filter/pins/offered_types.h"

#include <algorithm>
#include <new>

#include "filter/log.h"
#include "filter/media/guids.h"

namespace DMX {
namespace {

constexpr uint8_t kSubtitlingDescriptorTag = 0x59;
// The tag byte and the length byte; the language code of the first entry follows them.
constexpr size_t kDescriptorHeaderSize = 2;

constexpr struct {
  const GUID& subtype;
  OutputType type;
} kOutputTypes[] = {
    {MEDIASUBTYPE_MPEG2_TRANSPORT, OutputType::kTransportStream},
    {MEDIASUBTYPE_MPEG2_VIDEO, OutputType::kMpegVideo},
    {MEDIASUBTYPE_MPEG2_AUDIO, OutputType::kMpegAudio},
    {MEDIASUBTYPE_MPEG1AudioPayload, OutputType::kMpegAudio},
    {media::kSubtypeMp3, OutputType::kMpegAudio},
    {MEDIASUBTYPE_DOLBY_AC3, OutputType::kAc3},
    {media::kSubtypeH264, OutputType::kH264},
    {media::kSubtypeH264Alias, OutputType::kH264},
    {media::kSubtypeMpeg4Video, OutputType::kMpeg4Video},
    {media::kSubtypeVc1, OutputType::kVc1},
    {media::kSubtypeH263, OutputType::kH263},
    {media::kSubtypeRawAac, OutputType::kAac},
    {media::kSubtypeAdts, OutputType::kAac},
    {media::kSubtypeHeAac, OutputType::kAac},
    {media::kSubtypeLatm, OutputType::kAac},
    {MEDIASUBTYPE_MPEG1Payload, OutputType::kMpeg1Video},
    {media::kSubtypeHevc, OutputType::kHevc},
    {media::kSubtypeScte35, OutputType::kSpliceInfo},
    {media::kSubtypeAit, OutputType::kAit},
    {media::kSubtypeDsmcc, OutputType::kDsmcc},
    {media::kSubtypeTeletext, OutputType::kTeletext},
    {media::kSubtypeDvbSubtitles, OutputType::kDvbSubtitle},
};

}  // namespace

// The latest type wins, but only where it says something: a major type other than video or audio
// leaves the category, and a subtype that is not in the table leaves the output type.
void OfferedTypes::AddMediaType(const dshow::CMediaType& type) {
  std::scoped_lock lock(lock_);
  types_.push_back(type);
  if (type.majortype == MEDIATYPE_Video) classification_.category = StreamCategory::kVideo;
  if (type.majortype == MEDIATYPE_Audio) classification_.category = StreamCategory::kAudio;
  for (const auto& row : kOutputTypes) {
    if (row.subtype == type.subtype) classification_.type = row.type;
  }
  if (classification_.category != StreamCategory::kOther && classification_.type == OutputType::kNone) {
    LOG_DSHOW(kError, "failed to determine audio or video stream type");
  }
}

void OfferedTypes::ReplaceMediaTypes(const dshow::CMediaType& type) {
  std::scoped_lock lock(lock_);
  AddMediaType(type);
  // The new type was appended before the old ones go, so the list is never empty here and `end() -
  // 1` is valid.
  types_.erase(types_.begin(), types_.end() - 1);
}

HRESULT OfferedTypes::GetAt(int position, dshow::CMediaType& type) const {
  std::scoped_lock lock(lock_);
  // The cast turns a negative position into a huge one, so this one test covers both ends.
  if (static_cast<size_t>(position) >= types_.size()) return VFW_S_NO_MORE_ITEMS;
  type = types_[position];
  return S_OK;
}

bool OfferedTypes::Contains(const dshow::CMediaType& type) const {
  std::scoped_lock lock(lock_);
  return std::ranges::any_of(types_, [&](const dshow::CMediaType& own) {
    return own.majortype == type.majortype && own.subtype == type.subtype && own.formattype == type.formattype;
  });
}

bool OfferedTypes::Describes(const SPL::BaseStreamDescriptor* descriptor) const try {
  struct Built final : IMediaTypeHandler {
    void AddMediaType(const dshow::CMediaType& type) override { types.push_back(type); }
    std::vector<dshow::CMediaType> types;
  } built;
  // Built before the lock is taken, so other threads wait only for the comparison.
  BuildMediaTypes(built, descriptor);
  std::scoped_lock lock(lock_);
  return std::ranges::equal(types_, built.types, SameFormat);
} catch (const std::bad_alloc&) {
  return false;
}

OfferedTypes::Classification OfferedTypes::GetClassification() const {
  std::scoped_lock lock(lock_);
  return classification_;
}

void OfferedTypes::SetSubtitleLanguage(std::span<const uint8_t, 3> code) {
  std::scoped_lock lock(lock_);
  for (dshow::CMediaType& type : types_) {
    const std::span<uint8_t> block = type.format();
    // A block needs at least 2 + 3 = 5 bytes to hold the code. For "eng" the bytes at offsets 2 to
    // 4 become 0x65, 0x6E and 0x67, and the rest of the descriptor stays as it was.
    if (type.subtype != media::kSubtypeDvbSubtitles || block.size() < kDescriptorHeaderSize + code.size()) continue;
    if (block[0] == kSubtitlingDescriptorTag) std::ranges::copy(code, block.begin() + kDescriptorHeaderSize);
  }
}

}  // namespace DMX

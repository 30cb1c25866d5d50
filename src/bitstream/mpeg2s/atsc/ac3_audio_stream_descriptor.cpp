/*
 * Lays out the AC-3 descriptor, whose first three bytes are fixed and whose remaining stretches
 * may be cut off at several points. `first_absent` holds the point where it ends: a binary or JSON
 * read finds it, and the other passes follow the stored value. `Syntax` asks `Reaches` before each
 * optional stretch, in stream order, and takes the additional bytes only if nothing was missing.
 */
#include "bitstream/mpeg2s/atsc/ac3_audio_stream_descriptor.h"

#include <algorithm>

namespace bitstream {
namespace {

using Ac3 = Ac3AudioStreamDescriptor;

/// num_channels for two independent channels, each with a language.
constexpr uint8_t kDualMono = 0;
/// bsmod values below this one are main services.
constexpr uint8_t kFirstAssociatedService = 2;

// Ties a JSON member to the stretch whose presence it proves.
struct Key {
  Ac3::Stretch stretch;
  const char* name;
};

// A stretch may have several names, any of which will do. `additional_info` lies behind all
// stretches and so carries the last value, which makes it count for every one of them.
constexpr Key kKeys[] = {
    {Ac3::kLangcod, "langcod"},
    {Ac3::kLangcod2, "langcod2"},
    {Ac3::kService, "mainid"},
    {Ac3::kService, "priority"},
    {Ac3::kService, "asvcflags"},
    {Ac3::kText, "textlen"},
    {Ac3::kText, "text_code"},
    {Ac3::kText, "text"},
    {Ac3::kLanguageFlags, "language_flag"},
    {Ac3::kLanguageFlags, "language_flag_2"},
    {Ac3::kLanguage, "language"},
    {Ac3::kLanguage2, "language_2"},
    {Ac3::kNone, "additional_info"},
};

/// A member of a later stretch counts too, so that leaving out a field does not cut off those behind it.
bool JsonReaches(const BitstreamContext& context, Ac3::Stretch stretch) {
  return std::ranges::any_of(
      kKeys, [&](const Key& key) { return key.stretch >= stretch && JsonHasMember(context, key.name); });
}

}  // namespace

void Ac3AudioStreamDescriptor::Syntax(Pass& s) {
  s.Bits(3, FIELD(sample_rate_code));
  s.Bits(5, FIELD(bsid));
  s.Bits(6, FIELD(bit_rate_code));
  s.Bits(2, FIELD(surround_mode));
  s.Bits(3, FIELD(bsmod));
  s.Bits(4, FIELD(num_channels));
  s.Bits(1, FIELD(full_svc));
  // Has to come before the first `Reaches`, which can only lower the value; an end left from an
  // earlier fill would otherwise remain.
  if (s.filling()) first_absent = kNone;
  if (Reaches(s, kLangcod)) s.Bits(8, FIELD(langcod));
  // The channel test comes first, so that a stretch that does not apply is not recorded as the
  // end.
  if (num_channels == kDualMono && Reaches(s, kLangcod2)) s.Bits(8, FIELD(langcod2));
  if (Reaches(s, kService)) Service(s);
  if (Reaches(s, kText)) {
    const Extent length = s.Count(7, FIELD(textlen), text);
    s.Bits(1, FIELD(text_code));
    s.Bytes(FIELD(text), length);
  }
  if (Reaches(s, kLanguageFlags)) Languages(s);
  if (first_absent == kNone) s.Rest(FIELD(additional_info));
}

bool Ac3AudioStreamDescriptor::Reaches(Pass& s, Stretch stretch) {
  // Passes that neither read nor read JSON find no end here and rely on `first_absent` alone.
  const bool ended = s.reading() ? s.BytesLeft() == 0 : s.reading_json() && !JsonReaches(s.context(), stretch);
  // The enum follows stream order, so the minimum keeps the earliest end. If a body with one
  // channel mode ends after `langcod`, this becomes `kService`, and every later stretch is refused
  // too.
  if (ended) first_absent = std::min(first_absent, stretch);
  return stretch < first_absent;
}

void Ac3AudioStreamDescriptor::Service(Pass& s) {
  // Either form fills one byte: flags for an associated service, or an id, a priority and reserved
  // bits for a main one.
  if (bsmod >= kFirstAssociatedService) return s.Bits(8, FIELD(asvcflags));
  s.Bits(3, FIELD(mainid));
  s.Bits(2, FIELD(priority));
  s.Reserved(3);
}

void Ac3AudioStreamDescriptor::Languages(Pass& s) {
  s.Bits(1, FIELD(language_flag));
  s.Bits(1, FIELD(language_flag_2));
  s.Reserved(6);
  // The flag is tested before `Reaches`, so a language that was not announced does not count as
  // missing and `additional_info` can still follow.
  if (language_flag && Reaches(s, kLanguage)) s.Bits(24, FIELD(language));
  if (language_flag_2 && Reaches(s, kLanguage2)) s.Bits(24, FIELD(language_2));
}

}  // namespace bitstream

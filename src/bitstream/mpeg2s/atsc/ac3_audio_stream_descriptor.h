// The description of an AC-3 stream in ATSC and cable systems (ATSC A/52, annex A).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct Ac3AudioStreamDescriptor : DescriptorOf<Ac3AudioStreamDescriptor, TAG_AC3_audio_stream_descriptor> {
  /// The stretches after full_svc, in stream order. The descriptor may end before any of them.
  enum Stretch : uint8_t { kLangcod, kLangcod2, kService, kText, kLanguageFlags, kLanguage, kLanguage2, kNone };

  uint8_t sample_rate_code{};
  uint8_t bsid{};
  uint8_t bit_rate_code{};
  uint8_t surround_mode{};
  uint8_t bsmod{};
  uint8_t num_channels{};
  uint8_t full_svc{};
  Stretch first_absent = kNone;
  uint8_t langcod{};
  uint8_t langcod2{};
  uint8_t mainid{};
  uint8_t priority{};
  uint8_t asvcflags{};
  uint8_t textlen{};
  uint8_t text_code{};
  std::vector<uint8_t> text;  ///< Not decoded: Latin-1 if `text_code` is 1, else UTF-16.
  uint8_t language_flag{};
  uint8_t language_flag_2{};
  uint32_t language{};
  uint32_t language_2{};
  std::vector<uint8_t> additional_info;

  void Syntax(Pass& s) override;
  bool operator==(const Ac3AudioStreamDescriptor&) const = default;

 private:
  /// Whether the descriptor goes on with `stretch`. Read and JSON read find that out.
  bool Reaches(Pass& s, Stretch stretch);
  void Service(Pass& s);
  void Languages(Pass& s);
};

}  // namespace bitstream

// What a PMT's descriptor loop says about the kind and language of a stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "standards/mpeg2_ts.h"

namespace SPL_TS {

inline constexpr uint8_t kTeletextDescriptorTag = standards::mpeg2_ts::descriptor_tag::kTeletext;

using standards::mpeg2_ts::LanguageCode;

enum class DescriptorCode : uint32_t {
  kRegistrationAC3 = 0,
  kRegistrationEAC3 = 1,
  kRegistrationDTS = 2,
  kRegistrationBSSD = 3,
  kRegistrationVC1 = 4,
  kRegistrationHDMV = 5,
  kRegistrationHDMVLPCM = 6,  ///< Recorded in addition to kRegistrationHDMV.
  kRegistrationCUEI = 7,
  kRegistrationHEVC = 8,
  kRegistrationHDPR = 9,  ///< The last of the registrations.
  kLanguage = 10,
  kMPEG4Audio = 11,
  kVBITeletext = 12,
  kStreamIdentifier = 13,
  kTeletext = 14,
  kSubtitling = 15,
  kAC3 = 16,
  kApplicationSignalling = 17,
  kEnhancedAC3 = 18,
  kAAC = 20,
  kPrivateData = 21,  ///< No descriptor yields it: a transport stream adds it to accept a stream as opaque data.
  kATSCAC3 = 22,
  kATSCEAC3 = 23,
  kDTS = 24,     ///< DTS_descriptor (EN 300 468, G.2).
  kDTSHD = 25,   ///< DTS-HD_descriptor, an extension descriptor (EN 300 468, G.3).
  kDTSUHD = 26,  ///< DTS-UHD_descriptor, an extension descriptor (EN 300 468, G.4).
};

/// The digest of one ES_info or program_info loop.
class TSTablePMTDescriptors {
 public:
  struct Descriptor {
    uint8_t tag = 0;
    std::vector<uint8_t> body;
  };

  /// Adds to what the digest holds. What was read before a malformed descriptor stays.
  bool Parse(std::span<const uint8_t> loop);
  bool HasDescriptor(DescriptorCode code) const;
  /// Takes the registrations of the programme's loop when the stream has none of its own (ISO/IEC 13818-1, 2.6.8).
  void InheritRegistration(const TSTablePMTDescriptors& programme);
  /// The first code of the ISO_639_language_descriptor, else of the subtitling_descriptor (EN 300 468, 6.2.41).
  std::optional<LanguageCode> Language() const;

  std::vector<DescriptorCode> codes;
  std::vector<Descriptor> descriptors;
  uint8_t profile_and_level = 0;
  bool AAC_type_flag = false;
  uint8_t AAC_type = 0;
  std::vector<uint8_t> subtitling;  ///< Body of the last subtitling_descriptor shorter than 128 bytes.
  std::vector<uint8_t> language;    ///< Likewise for the ISO_639_language_descriptor.
  std::vector<uint8_t> raw_loop;

 private:
  bool Add(uint8_t tag, std::span<const uint8_t> body);
  bool AddRegistration(std::span<const uint8_t> body);
  void AddExtension(std::span<const uint8_t> body);
  void KeepBody(DescriptorCode code, std::span<const uint8_t> body);
};

/// The digest of a stream's ES_info, with what the programme's program_info says of all its streams.
TSTablePMTDescriptors StreamDescriptorsOf(std::span<const uint8_t> program_info, std::span<const uint8_t> ES_info);

}  // namespace SPL_TS

/*
 * Turns the descriptor loops of a PMT into a digest of codes, kept bodies and a raw copy. Parse
 * hands each descriptor to Add, which records it and then looks up its code by tag, by
 * registration format or by extension tag. StreamDescriptorsOf digests a stream's own loop first
 * and then lets it inherit registrations from the programme's loop, an order that matters because
 * a registration of its own blocks the inheritance.
 */
#include "spl/ts/pmt_descriptors.h"

#include <algorithm>
#include <utility>

#include "platform/big_endian.h"
#include "spl/ts/descriptor_loop.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

using enum DescriptorCode;
namespace descriptor_tag = standards::mpeg2_ts::descriptor_tag;
namespace dvb_extension_tag = standards::mpeg2_ts::dvb_extension_tag;
namespace format_identifier = standards::mpeg2_ts::format_identifier;

constexpr size_t kFormatIdentifierSize = 4;
/// An HDMV registration repeats the stream_type behind the identifier and a stuffing byte.
constexpr size_t kHdmvStreamTypeOffset = 5;
// Exclusive: a body of 127 bytes is kept, one of 128 is not.
constexpr size_t kKeptBodyLimit = 128;

constexpr std::pair<uint8_t, DescriptorCode> kCodeByTag[] = {
    {descriptor_tag::kIso639Language, kLanguage},
    {descriptor_tag::kMpeg4Audio, kMPEG4Audio},
    {descriptor_tag::kVbiTeletext, kVBITeletext},
    {descriptor_tag::kStreamIdentifier, kStreamIdentifier},
    {descriptor_tag::kTeletext, kTeletext},
    {descriptor_tag::kSubtitling, kSubtitling},
    {descriptor_tag::kAc3, kAC3},
    {descriptor_tag::kApplicationSignalling, kApplicationSignalling},
    {descriptor_tag::kEnhancedAc3, kEnhancedAC3},
    {descriptor_tag::kDts, kDTS},
    {descriptor_tag::kAac, kAAC},
    {descriptor_tag::kAtscAc3, kATSCAC3},
    {descriptor_tag::kAtscEac3, kATSCEAC3},
};

// Several identifiers may share a code, so a code does not tell which identifier was sent.
constexpr std::pair<uint32_t, DescriptorCode> kCodeByFormat[] = {
    {format_identifier::kAc3, kRegistrationAC3},   {format_identifier::kEac3, kRegistrationEAC3},
    {format_identifier::kDts1, kRegistrationDTS},  {format_identifier::kDts2, kRegistrationDTS},
    {format_identifier::kDts3, kRegistrationDTS},  {format_identifier::kBssd, kRegistrationBSSD},
    {format_identifier::kVc1, kRegistrationVC1},   {format_identifier::kHdmv, kRegistrationHDMV},
    {format_identifier::kCuei, kRegistrationCUEI}, {format_identifier::kQuei, kRegistrationCUEI},
    {format_identifier::kHevc, kRegistrationHEVC}, {format_identifier::kHdpr, kRegistrationHDPR},
};

constexpr std::pair<uint8_t, DescriptorCode> kCodeByExtensionTag[] = {
    {dvb_extension_tag::kDtsHd, kDTSHD},
    {dvb_extension_tag::kDtsUhd, kDTSUHD},
};

}  // namespace

bool TSTablePMTDescriptors::Parse(std::span<const uint8_t> loop) {
  // The raw copy is replaced by each call, whereas codes and descriptors grow.
  raw_loop.assign(loop.begin(), loop.end());
  return ForEachDescriptor(loop, [this](uint8_t tag, std::span<const uint8_t> body) { return Add(tag, body); });
}

bool TSTablePMTDescriptors::HasDescriptor(DescriptorCode code) const {
  return std::ranges::find(codes, code) != codes.end();
}

std::optional<LanguageCode> TSTablePMTDescriptors::Language() const {
  // Both bodies begin with the code and one more byte (an audio_type or a subtitling_type).
  for (const auto* body : {&language, &subtitling}) {
    // The size must exceed the code's own length, so an absent or truncated language body falls
    // through to the subtitling one.
    if (body->size() > std::tuple_size_v<LanguageCode>) return standards::mpeg2_ts::LanguageCodeAt(*body);
  }
  return std::nullopt;
}

void TSTablePMTDescriptors::InheritRegistration(const TSTablePMTDescriptors& programme) {
  // This looks at tags rather than codes, so a registration with an unknown format, which yields
  // no code, still keeps the programme's out.
  if (std::ranges::any_of(descriptors, [](const Descriptor& own) { return own.tag == descriptor_tag::kRegistration; }))
    return;
  // The comparison relies on the registrations being the lowest values of the enum, up to
  // kRegistrationHDPR; a new one placed after it would not be inherited. Only codes are copied:
  // HasDescriptor finds them, but the descriptors list does not show them.
  for (const DescriptorCode code : programme.codes) {
    // There "CUEI" says that the programme carries splice information (SCTE 35, 8.1), not what each stream is.
    if (code <= kRegistrationHDPR && code != kRegistrationCUEI) codes.push_back(code);
  }
}

bool TSTablePMTDescriptors::Add(uint8_t tag, std::span<const uint8_t> body) {
  // Recorded before any check, so a descriptor with an unknown tag or a registration that is too
  // short is listed too.
  descriptors.push_back({tag, {body.begin(), body.end()}});
  if (tag == descriptor_tag::kRegistration) return AddRegistration(body);
  // The extension tag is looked up in addition to the descriptor tag, and an unknown one is no
  // error.
  if (tag == descriptor_tag::kDvbExtension) AddExtension(body);
  for (const auto& [known_tag, code] : kCodeByTag) {
    if (known_tag != tag) continue;
    codes.push_back(code);
    KeepBody(code, body);
  }
  return true;
}

bool TSTablePMTDescriptors::AddRegistration(std::span<const uint8_t> body) {
  // Without a whole identifier the registration counts as malformed; this is the one case in which
  // Add returns false. An unknown identifier is accepted and adds no code.
  if (body.size() < kFormatIdentifierSize) return false;
  // The identifier is read as four characters in transmission order: bytes 41 43 2D 33 become
  // 0x41432D33.
  const uint32_t identifier = platform::LoadBe32(body.data());
  for (const auto& [format, code] : kCodeByFormat) {
    if (format != identifier) continue;
    codes.push_back(code);
    // The stream_type is the sixth byte, so a body of five bytes or fewer yields the HDMV code
    // alone.
    if (code == kRegistrationHDMV && body.size() > kHdmvStreamTypeOffset &&
        body[kHdmvStreamTypeOffset] == StreamType::kHdmvLpcm) {
      codes.push_back(kRegistrationHDMVLPCM);
    }
  }
  return true;
}

void TSTablePMTDescriptors::AddExtension(std::span<const uint8_t> body) {
  // The first body byte is the extension tag, so an empty body has nothing to look up.
  if (body.empty()) return;
  for (const auto& [extension_tag, code] : kCodeByExtensionTag) {
    if (extension_tag == body[0]) codes.push_back(code);
  }
}

void TSTablePMTDescriptors::KeepBody(DescriptorCode code, std::span<const uint8_t> body) {
  if (code == kAAC) {  // EN 300 468, H.2.1
    // Each byte is optional, and a field whose byte is absent keeps its value. A body of 58 80 01
    // gives profile 0x58, the flag set and AAC_type 1; with 58 00 01 the flag is clear and the
    // third byte is ignored.
    if (!body.empty()) profile_and_level = body[0];
    if (body.size() > 1) AAC_type_flag = body[1] & 0x80;
    if (body.size() > 2 && AAC_type_flag) AAC_type = body[2];
  } else if (body.size() < kKeptBodyLimit) {
    // A later body replaces an earlier one. One that is too long leaves the earlier body in place,
    // though its code has been recorded by then.
    if (code == kLanguage) language.assign(body.begin(), body.end());
    if (code == kSubtitling) subtitling.assign(body.begin(), body.end());
  }
}

TSTablePMTDescriptors StreamDescriptorsOf(std::span<const uint8_t> program_info, std::span<const uint8_t> ES_info) {
  TSTablePMTDescriptors stream;
  // The result of Parse is not needed here: whatever was read before a malformed descriptor still
  // counts, in this loop and in the programme's.
  stream.Parse(ES_info);
  // Most programmes say nothing of all their streams.
  if (program_info.empty()) return stream;
  TSTablePMTDescriptors programme;
  programme.Parse(program_info);
  stream.InheritRegistration(programme);
  return stream;
}

}  // namespace SPL_TS

// Reads a SCTE-35 splice information section, a DVB event information section and an H.264 sequence parameter set,
// and prints each as one line of JSON. The bytes are built in, so that the fields printed can be checked against
// what their sources say they are.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/psi/format_info_json.h"
#include "bitstream/mpeg2s/scte35/splice_info_section.h"
#include "bitstream/registry/codec_config_factory.h"
#include "bitstream/registry/section_factory.h"

namespace {

using namespace bitstream;

// The sample message "time_signal - Placement Opportunity Start" of SCTE 35 (clause 14): a time signal at PTS
// 0x072BD0050 with a segmentation descriptor of type 0x34, event id 0x4800008E, a duration of 0x0001A599B0 ticks
// and a UPID of type 0x08 (TI), 0x000000002CA0A18A.
constexpr uint8_t kSpliceSection[] = {
    0xFC, 0x30, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xF0, 0x05, 0x06, 0xFE, 0x72, 0xBD, 0x00, 0x50,
    0x00, 0x1E, 0x02, 0x1C, 0x43, 0x55, 0x45, 0x49, 0x48, 0x00, 0x00, 0x8E, 0x7F, 0xCF, 0x00, 0x01, 0xA5, 0x99, 0xB0,
    0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x2C, 0xA0, 0xA1, 0x8A, 0x34, 0x02, 0x00, 0x9A, 0xC9, 0xD1, 0x7E};

// A present/following section of an actual transport stream, written by an independent tool: service 0x0234 of
// transport stream 0x4661 in network 0x621A, version 2, with one event (0x7684, starting 2017-09-21 14:28:30 for
// 01:47:44, starting in a few seconds, scrambled) and its short event descriptor "egt" "Event name" "Event
// description".
constexpr uint8_t kEventSection[] = {0x4E, 0xF0, 0x3D, 0x02, 0x34, 0xC5, 0x00, 0x00, 0x46, 0x61, 0x62, 0x1A, 0x00,
                                     0x4E, 0x76, 0x84, 0xE2, 0xA1, 0x14, 0x28, 0x30, 0x01, 0x47, 0x44, 0x50, 0x22,
                                     0x4D, 0x20, 0x65, 0x67, 0x74, 0x0A, 0x45, 0x76, 0x65, 0x6E, 0x74, 0x20, 0x6E,
                                     0x61, 0x6D, 0x65, 0x11, 0x45, 0x76, 0x65, 0x6E, 0x74, 0x20, 0x64, 0x65, 0x73,
                                     0x63, 0x72, 0x69, 0x70, 0x74, 0x69, 0x6F, 0x6E, 0x3A, 0x6E, 0x64, 0x6F};

// The sequence and picture parameter sets that ffmpeg's libx264 writes for 320x180 at 25 frames a second in the High
// profile, level 1.2, 4:2:0 with 8 bits and square samples, behind start codes.
constexpr uint8_t kParameterSets[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x0C, 0xAC, 0xD9,
                                      0x41, 0x41, 0x9F, 0x9F, 0x01, 0x10, 0x00, 0x00, 0x03, 0x00,
                                      0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xF1, 0x42, 0x99, 0x60,
                                      0x00, 0x00, 0x00, 0x01, 0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};

/// Reads the one section of `bytes` and prints it; false unless it is whole and of class `T`.
template <class T>
bool PrintSection(std::span<const uint8_t> bytes) {
  BitstreamContext context = ReadContext(bytes);
  const std::shared_ptr<Section> section = CreateSection(context);
  if (!dynamic_cast<const T*>(section.get()) || BytesLeft(context) != 0) return false;
  const std::string json = to_string(section.get(), VisitMode::kJsonWrite);
  std::puts(json.c_str());
  return !json.empty();
}

/// Reads the parameter sets and prints the format, profile and level that they describe.
bool PrintSequence(std::span<const uint8_t> bytes) {
  const BitstreamContext context = ReadContext(bytes);
  const std::shared_ptr<CodecConfig> config = CreateCodecConfig(&context);
  if (!config) return false;
  rapidjson::Document document(rapidjson::kObjectType);
  rapidjson::Value video(rapidjson::kObjectType);
  if (VideoInfoJson(video, document.GetAllocator(), config->video_info, true) != kOk) return false;
  document.AddMember("profile", config->stream_info.profile, document.GetAllocator());
  document.AddMember("level", config->stream_info.level, document.GetAllocator());
  document.AddMember("video", video, document.GetAllocator());
  const std::string json = JsonToString(document);
  std::puts(json.c_str());
  return !json.empty();
}

}  // namespace

int main() {
  const bool read = PrintSection<SpliceInfoSection>(kSpliceSection) &&
                    PrintSection<EventInformationSection>(kEventSection) && PrintSequence(kParameterSets);
  return read ? 0 : 1;
}

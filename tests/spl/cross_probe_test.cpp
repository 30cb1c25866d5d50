// Runs every codec's probe on every codec's stream.
#include <set>

#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/aes3/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/h263/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/lpcm/headers.h"
#include "spl/mpeg4/stream_descriptor.h"
#include "spl/subp/stream_descriptor.h"
#include "spl/support/codecs.h"
#include "spl/support/vc1.h"
#include "spl/vc1/stream_descriptor.h"
#include "spl/ves/stream_descriptor.h"

namespace {

using namespace test;
using Probe = std::function<bool(const Bytes&)>;

template <class Descriptor>
Probe ProbeOf(auto... arguments) {
  // The arguments are captured by value because the returned Probe outlives this call; references
  // to them would dangle.
  return [=](const Bytes& bytes) {
    // A new descriptor for each call keeps one stream's result from leaking into the next.
    Descriptor descriptor;
    return Detect(descriptor, bytes, arguments...);
  };
}

bool ProbeLatm(const Bytes& bytes) {
  SPL_AAC::AACStreamDescriptor descriptor;
  // The short circuit stops the probing at the first chunk that makes the descriptor valid, so
  // later chunks cannot undo the result.
  ForEachChunk(bytes, 2048,
               [&](ByteSpan chunk) { descriptor.IsValid() || descriptor.DetectLATM(chunk.data(), chunk.size()); });
  return descriptor.IsValid();
}

// These see the start of a packet only.
bool ProbeAes3(const Bytes& bytes) {
  SPL_AES3::AES3StreamDescriptor descriptor;
  // Detection takes two like headers in a row. The same bytes go in twice, so a single acceptable
  // header at the start of a stream is enough here, which is why this probe has several tolerated
  // pairs.
  for (int packet = 0; packet < 2; ++packet) Detect(descriptor, bytes);
  return descriptor.IsDetected();
}

bool ProbeHdmv(const Bytes& bytes) { return SPL_LPCM::LPCMHDMVHdr().Parse(bytes.data(), bytes.size()); }

bool ProbeDvdLpcm(const Bytes& bytes) {
  SPL_LPCM::LPCMHdr header;
  // IsPlausible judges the fields that Parse has filled in, so it must come second.
  return Parse(header, bytes) && header.IsPlausible();
}

bool ProbeSubpicture(const Bytes& bytes) {
  return SPL_SUBP::SUBPStreamDescriptor().AddPacket(bytes.data(), bytes.size(), true);
}

Bytes Video(const std::string& name, const std::string& options) {
  return ReadFile(EncodeVideo(name, "176x144", "25", options));
}
Bytes Audio(const std::string& name, const std::string& options) {
  return ReadFile(EncodeAudio(name, "-ac 2 " + options));
}
// Takes the audio out of its container, unlike Audio, which returns the file as it is. The AES3
// and LPCM probes expect the start of a packet's payload, not container headers.
Bytes Payload(const std::string& name, const std::string& options) {
  return StreamBytes(EncodeAudio(name, "-ac 2 " + options), "a:0");
}

TEST(Probes, AcceptTheirOwnStreamAndFewOthers) {
  // Each stream is made once, when the table is built, and then shared by all 15 * 15 = 225 pairs.
  const struct {
    std::string name;
    Bytes stream;
    Probe probe;
  } kCodecs[] = {
      {"MPEG-2", Video("a.m2v", ""), ProbeOf<SPL_VES::VESStreamDetector>(false)},
      {"MPEG-4", Video("a.m4v", "-c:v mpeg4 -f m4v"), ProbeOf<SPL_MPEG4::MPEG4StreamDescriptor>(true)},
      {"H.263", Video("a.h263", ""), ProbeOf<SPL_H263::H263StreamDescriptor>()},
      {"H.264", Video("a.h264", ""), ProbeOf<SPL_H264::H264StreamDescriptor>(true, true)},
      {"HEVC", Video("a.hevc", "-x265-params log-level=none"), ProbeOf<SPL_HEVC::HEVCDescriptor>()},
      {"VC-1", Vc1Stream(), ProbeOf<SPL_VC1::VC1StreamDescriptor>()},
      {"MPEG audio", Audio("a.mp2", ""), ProbeOf<SPL_AES::AESStreamDescriptor>(true)},
      {"ADTS", Audio("a.aac", "-aac_coder fast"), ProbeOf<SPL_AAC::AACStreamDescriptor>(true)},
      {"LATM", Audio("a.latm", "-aac_coder fast"), ProbeLatm},
      {"AC-3", Audio("a.ac3", ""), ProbeOf<SPL_AC3::AC3StreamDescriptor>(true)},
      {"DTS", Audio("a.dts", "-strict -2"), ProbeOf<SPL_DTS::DTSStreamDescriptor>(true)},
      {"AES3", Payload("a.ts", "-c:a s302m -strict -2"), ProbeAes3},
      {"HDMV LPCM", Payload("a.m2ts", "-c:a pcm_bluray"), ProbeHdmv},
      {"DVD LPCM", Join({Hex("07 0004"), Payload("a.vob", "-c:a pcm_dvd")}), ProbeDvdLpcm},
      {"sub-picture", Hex("20 0010 0006 1111 0000 0006 01 FF 0000 0000"), ProbeSubpicture},
  };
  // The LATM, AES3 and LPCM probes trust a single header and the sub-picture probe any five bytes, so they run only on
  // streams that the container or the sub-stream id declares so.
  const std::set<std::string> kTolerated = {
      "LATM on DTS",         "AES3 on ADTS",      "AES3 on LATM",           "AES3 on HDMV LPCM",
      "AES3 on sub-picture", "DVD LPCM on H.263", "DVD LPCM on sub-picture"};
  for (const auto& prober : kCodecs) {
    for (const auto& codec : kCodecs) {
      // The probe comes first and the stream second. The entry "LATM on DTS" therefore excuses the
      // LATM probe on a DTS stream, not the DTS probe on a LATM one.
      const std::string pair = prober.name + " on " + codec.name;
      const bool accepted = prober.probe(codec.stream);
      // The sub-picture probe may accept any stream, so its pairs need no entries; the two in
      // kTolerated that end in "sub-picture" concern other probes on its stream.
      const bool tolerated = kTolerated.contains(pair) || prober.name == "sub-picture";
      // Rows are told apart by address. A probe must accept its own stream; on another it must
      // refuse unless the pair is tolerated. Tolerance permits acceptance without demanding it:
      // "AES3 on ADTS" passes either way, while "AC-3 on DTS" passes only when refused.
      EXPECT_TRUE(&prober == &codec ? accepted : !accepted || tolerated) << pair;
    }
  }
}

}  // namespace

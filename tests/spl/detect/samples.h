// Short elementary streams of every codec, made by ffmpeg where it has an encoder.
#pragma once

#include <string>
#include <vector>

#include "spl/frame/es_type.h"
#include "support/tools.h"

namespace test {

inline const std::string kPictures = "-f lavfi -i testsrc2=s=176x144:r=25:d=1.6 ";
inline const std::string kSound = "-f lavfi -i anoisesrc=d=1.6:r=48000:a=0.2:seed=1 ";

struct Sample {
  std::string name;
  SPL::ESType type;  ///< `kNone` for H.263, which no container asks for.
  Bytes bytes;
};

/// Advanced profile at 720x576: a sequence header, an entry point and pictures of noise.
inline Bytes Vc1Sample() {
  BitPacker sequence;
  sequence.Bits(2, 3).Bits(3, 2).Bits(2, 1).Ones(8).Flag(false).Bits(12, 359).Bits(12, 287).Bits(8, 0b1000).Trailing();
  Bytes bytes = Join({Hex("0000010F"), Escape(sequence.bytes()), Hex("0000010E 48440080")});
  for (uint32_t i = 0; i < 20; ++i) Append(bytes, Join({Hex("0000010D C0"), Escape(RandomBytes(500, i + 1))}));
  return bytes;
}

inline std::vector<Sample> CodecSamples() {
  using enum SPL::ESType;
  const auto encode = [](const std::string& name, SPL::ESType type, const std::string& arguments) {
    return Sample{name, type, ReadFile(Ffmpeg("probe." + name, arguments))};
  };
  return {
      encode("m2v", kMpegVideo, kPictures + "-c:v mpeg2video"),
      encode("m4v", kMpeg4Video, kPictures + "-c:v mpeg4 -f m4v"),
      encode("h264", kH264, kPictures + "-c:v libx264 -preset veryfast -g 12"),
      encode("hevc", kHevc, kPictures + "-c:v libx265 -preset ultrafast -x265-params log-level=none"),
      encode("h263", kNone, kPictures + "-c:v h263"),
      {"vc1", kVc1, Vc1Sample()},
      encode("mp2", kMpegAudio, kSound + "-c:a mp2"),
      encode("aac", kAacAdts, kSound + "-c:a aac"),
      encode("latm", kAacLatm, kSound + "-c:a aac -f latm"),
      encode("ac3", kAc3, kSound + "-c:a ac3"),
      encode("eac3", kAc3, kSound + "-c:a eac3"),
      encode("dts", kDts, kSound + "-c:a dca -strict -2 -b:a 768k"),
  };
}

}  // namespace test

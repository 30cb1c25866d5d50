// A busy multiplex of HD programmes, as ffmpeg makes one.
#pragma once

#include <string>

#include "support/bytes.h"

namespace test {

struct HdMultiplex {
  std::string programme;  ///< The path of the one programme that each programme of the multiplex copies.
  std::string path;       ///< Of the multiplex.
};

/// What each programme's video is.
enum class HdPictures {
  kBusy,        ///< A second of 720p at 14 Mbit/s, one picture group: each first picture is some 900 kB.
  kLarge1080p,  ///< Three pictures of 1080p, the first of them some 1.9 MB.
  kLarge2160p,  ///< Three pictures of 2160p, the first of them some 7.4 MB.
};

/// `programmes` copies of one HD programme, each a programme of its own: H.264 and a second of AAC. Cellular automata
/// cost little to encode and leave x264 little to predict, so that the first pictures are as large as a busy
/// channel's. Programme k has its video on PID 0x100 + 2k and its audio on the PID after it.
HdMultiplex MakeHdMultiplex(int programmes, HdPictures pictures = HdPictures::kBusy);

/// The multiplex of `MakeHdMultiplex(programmes)` without its first `sets` PATs and the PMTs of each programme that
/// follow them, as a capture that begins before the tables is, or a multiplexer that sends them late: the first
/// pictures come before the first tables that tell what they are.
Bytes WithoutFirstTables(ByteSpan multiplex, int programmes, int sets);

}  // namespace test

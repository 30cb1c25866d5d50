// A busy multiplex of HD programmes, as ffmpeg makes one.
#pragma once

#include <string>

namespace test {

struct HdMultiplex {
  std::string programme;  ///< The path of the one programme that each programme of the multiplex copies.
  std::string path;       ///< Of the multiplex.
};

/// `programmes` copies of one HD programme, each a programme of its own: a second of 720p H.264 at 14 Mbit/s, one
/// picture group, and AAC. Cellular automata cost little to encode and leave x264 little to predict,
/// so that each first picture is some 900 kB, as a busy channel's are. Programme k has its video on PID 0x100 + 2k and
/// its audio on the PID after it.
HdMultiplex MakeHdMultiplex(int programmes);

}  // namespace test

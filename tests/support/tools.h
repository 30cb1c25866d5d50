// Streams made by ffmpeg, readings by ffprobe and tshark, and the corpus of real captures.
//
// Each command runs once per checkout; its result is kept under build/fixtures/. The tools are the build
// machine's own, also when the test runs under Wine. A command that fails throws, which fails the test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace test {

Bytes ReadFile(const std::string& path);

/// Keeps bytes of our own in a file, for a tool to read, and returns its path. `name` gives the extension.
std::string Store(const std::string& name, ByteSpan bytes);

/// `text` as one word of a shell command.
std::string Quote(const std::string& text);

/// What a shell command prints.
std::string Shell(const std::string& command);

/// Runs `ffmpeg ARGUMENTS FILE` and returns the file's path. `name` gives the extension:
///   Ffmpeg("tone.ac3", "-f lavfi -i sine=d=1 -c:a ac3")
std::string Ffmpeg(const std::string& name, const std::string& arguments);

/// Six seconds of MPEG-2 video and two MP2 tracks in a transport stream (PIDs 0x100, 0x101 and 0x102), as a
/// programme with two languages has them.
std::string TwoLanguagesClip();

/// The payload of one stream of a file as ffmpeg demultiplexes it; `stream` is a specifier such as "v:0".
Bytes StreamBytes(const std::string& path, const std::string& stream);

/// One line of a tool's reading. Asking for a field that it lacks throws.
struct Record {
  std::map<std::string, std::string> fields;

  bool Has(const std::string& name) const;
  const std::string& Text(const std::string& name) const;
  /// Decimal, or hexadecimal behind "0x".
  int64_t Number(const std::string& name) const;
};

/// One record for each stream, packet, frame or program: Ffprobe(path, "-show_streams -select_streams a").
/// Values that ffprobe gives as "N/A" are left out.
std::vector<Record> Ffprobe(const std::string& path, const std::string& arguments);

/// One record for each packet of a transport stream that passes the display filter, with CRC checking on. A field
/// that occurs several times has its values joined by commas.
std::vector<Record> Tshark(const std::string& path, const std::string& filter, const std::vector<std::string>& fields);

/// One header as ffmpeg's trace_headers filter shows it.
struct TracedHeader {
  std::string title;                                    ///< Such as "Sequence Parameter Set".
  std::vector<std::pair<std::string, int64_t>> fields;  ///< In stream order; names carry their [subscripts].
};

/// The headers in the packets of a file's first video stream.
std::vector<TracedHeader> TraceHeaders(const std::string& path);

/// The path of a file in the folder that VELUNDA_CORPUS names; empty without that variable.
std::string CorpusPath(const std::string& name);

std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace test

#define SKIP_WITHOUT_CORPUS() \
  if (::test::CorpusPath("").empty()) GTEST_SKIP() << "VELUNDA_CORPUS is not set"

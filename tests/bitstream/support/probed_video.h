// Video streams as ffprobe cuts them into packets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tools.h"

namespace test {

/// The packets of a file's first video stream, cut from `stream` (that stream's bytes) where ffprobe puts them.
inline std::vector<Bytes> ProbedPackets(const std::string& path, const Bytes& stream) {
  std::vector<Bytes> packets;
  size_t offset = 0;
  for (const Record& packet : Ffprobe(path, "-show_packets -select_streams v:0")) {
    const auto size = static_cast<size_t>(packet.Number("size"));
    if (offset + size > stream.size()) break;
    packets.emplace_back(stream.begin() + static_cast<ptrdiff_t>(offset),
                         stream.begin() + static_cast<ptrdiff_t>(offset + size));
    offset += size;
  }
  EXPECT_EQ(offset, stream.size());
  return packets;
}

}  // namespace test

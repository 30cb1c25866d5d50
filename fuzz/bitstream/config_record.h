// The check that the targets of the AVC and HEVC decoder configuration records share.
#pragma once

#include <cstdlib>
#include <string_view>
#include <vector>

#include "bitstream/common/codec_pass.h"

namespace bitstream {

/// Whatever reads and sizes must fill exactly that size when written, and must fail to fit in less. The record starts
/// behind `box_name` if the input has one, so that an MP4 file serves as a seed.
template <class Config, class Store>
void ExerciseConfigRecord(std::span<const uint8_t> input, std::string_view box_name,
                          Result (*read)(BitstreamContext&, Config*, Store*), const auto& size, const auto& write) {
  g_qlog = nullptr;
  const size_t box = std::string_view(reinterpret_cast<const char*>(input.data()), input.size()).find(box_name);
  if (box != std::string_view::npos) input = input.subspan(box + box_name.size());

  Store store;
  Config config;
  BitstreamContext context = ReadContext(input);
  read(context, &config, &store);
  context = {};
  if (size(context, &config, &store) != kOk) return;
  std::vector<uint8_t> record(context.size);
  context = WriteContext(record);
  if (write(context, &config, &store) != kOk || context.cursor != context.end) std::abort();

  // Cut after its first byte, in its middle and before its last byte, so that parameter sets begin past the end or
  // cross it.
  for (const size_t cut : {size_t{1}, record.size() / 2, record.size() - 1}) {
    std::vector<uint8_t> short_record(cut);
    context = WriteContext(short_record);
    if (write(context, &config, &store) != kNoRoom) std::abort();
  }
}

}  // namespace bitstream

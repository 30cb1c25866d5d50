// The format of a JPEG XS video elementary stream, as one frame's headers describe it.
#pragma once

#include <cstdint>

#include "bitstream/common/media_info.h"
#include "bitstream/jpegxs/codestream.h"
#include "bitstream/jpegxs/jxes_header.h"
#include "bitstream/mpeg2s/descriptors/jpeg_xs_descriptor.h"

namespace bitstream {

struct JxesFormat {
  struct CodecInfo {
    MediaFormat format = 0;
    uint32_t profile = 0;
    uint32_t level = 0;
    uint64_t bit_rate = 0;  ///< In bit/s.
    bool operator==(const CodecInfo&) const = default;
  };

  VideoInfo video;
  CodecInfo codec;

  /// From a header and the frame's first codestream, both just read. The mastering display values stay as they are
  /// unless the descriptor has some.
  void Update(const JxesHeader& header, const jpegxs::Codestream& codestream, const JxsVideoDescriptor& descriptor);
  bool operator==(const JxesFormat&) const = default;
};

}  // namespace bitstream

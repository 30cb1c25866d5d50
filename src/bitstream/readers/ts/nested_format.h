// Asks an elementary-stream reader for its format, in the form that a PMT's elements keep.
#pragma once

#include "bitstream/common/media_info.h"
#include "bitstream/common/params.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream::stream_reader::ts {

// The first value that the reader refuses counts as 0, as do those that would have been asked after it.

/// Asks for the video format from `SR_PARAM_VIDEO_WIDTH` to `SR_PARAM_VIDEO_MATRIX`, in order. The result is the
/// first refusal's.
Result ReadVideoFormatInfo(Params& reader, VideoFormatInfo& format);
/// Leaves the mastering display and content light fields alone.
void DescribeVideo(Params& reader, VideoInfo& info);
AudioInfo DescribeAudio(Params& reader, MediaFormat format);

}  // namespace bitstream::stream_reader::ts

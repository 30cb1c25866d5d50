// Recognises MPEG-4 video in a probe buffer and describes it.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/mpeg4/video_object_layer.h"

namespace SPL_MPEG4 {

/// The data bytes are the first video object layer.
class MPEG4StreamDescriptor : public SPL::StreamDescriptorOf<MPEG4StreamDescriptor> {
 public:
  /// Looks for a video object layer. With `check_pictures`, two I-VOPs must follow, or four VOPs with one of them.
  bool Detect(const uint8_t* data, uint32_t size, bool check_pictures);

  uint32_t GetWidth() const { return layer.video_object_layer_width; }
  uint32_t GetHeight() const { return layer.video_object_layer_height; }

  MPEG4HdrVidObjLayer layer;
  int32_t frame_duration{};  ///< 100 ns; estimated from the VOPs behind an I-VOP.
};

}  // namespace SPL_MPEG4

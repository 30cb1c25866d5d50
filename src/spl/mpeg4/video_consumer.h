// Finds the start codes of MPEG-4 video and turns them into header events.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/frame/start_code_parser.h"
#include "spl/mpeg4/stream_descriptor.h"
#include "spl/mpeg4/video_object_plane.h"
#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {

class MPEG4Parser : public SPL::StartCodeParser {
 public:
  explicit MPEG4Parser(int32_t sync_size = 4, int32_t minimum_size = 3) : StartCodeParser(sync_size, minimum_size) {}
};

/// Reports the coded VOPs that follow a video object layer, and needs more data for a header that is cut off.
class MPEG4ParserConsumer : public SPL_VES::WaitingConsumer {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override;

  /// Takes over the descriptor's layer.
  virtual void SetStreamDescriptor(const MPEG4StreamDescriptor& descriptor) { layer_.header = descriptor.layer; }

 private:
  SPL::BaseEvent* OnPlane(uint64_t position, const uint8_t* header, uint32_t available);

  SPL::HeaderSlot<MPEG4HdrUD> user_data_;
  SPL::HeaderSlot<MPEG4HdrGOV> group_;
  SPL::HeaderSlot<MPEG4HdrVidObj> video_object_;
  SPL::HeaderSlot<MPEG4HdrVidObjLayer> layer_;
  SPL::HeaderSlot<MPEG4HdrVidObjPlane> plane_;
  SPL::HeaderSlot<MPEG4HdrVisObjStart> visual_object_;
  SPL::HeaderSlot<MPEG4HdrVisObjSeqStart> sequence_;
};

}  // namespace SPL_MPEG4

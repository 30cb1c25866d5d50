// The parser, the consumer and the stream object of AAC in LOAS frames.
#pragma once

#include <cstdint>

#include "spl/aac/latm.h"
#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/self_processing_stream.h"

namespace SPL_AAC {

using AACLatmParser = SPL::SyncWordParser<IsLoasSyncWord, 2, 6>;

/// Reports whole frames only, and needs more data for one that is cut off.
class AACLatmParserConsumer : public SPL::BaseParserConsumer {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override;

 private:
  SPL::HeaderSlot<AACLatmHdr> frame_;
  AACLATMStreamMuxConfig mux_;  ///< The configuration that a frame carried last.
};

enum class E_AACLATMStreamState : uint32_t { kFrameHeader };

/// Either receives the events of a processor, or cuts the frames itself in `Process`.
class AACLATMStream : public SPL::SelfProcessingStream<E_AACLATMStreamState> {
 public:
  using SelfProcessingStream::SelfProcessingStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;
  bool OnAACLatmHdr(SPL::BaseEventParser<AACLatmHdr>* event);

  /// Follows the frames by their lengths from a unit start on; each event has the `position` of the call. False
  /// when no header stands where one is due.
  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) override;

 private:
  bool waiting_for_sync_ = true;
  uint32_t remainder_ = 0;  // Bytes of the current frame that are still to come.
  AACLatmHdr header_;
  AACLATMStreamMuxConfig mux_;
};

}  // namespace SPL_AAC

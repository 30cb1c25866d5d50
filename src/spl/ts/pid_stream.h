// The library's own stream for a PID that carries PES packets.
#pragma once

#include <cstdint>

#include "spl/frame/queued_processor.h"
#include "spl/frame/relation.h"
#include "spl/ps/consumer.h"
#include "spl/ts/pes_feeder.h"
#include "spl/ts/pes_layer.h"
#include "spl/ts/pid_stream_base.h"
#include "spl/ts/stream_classification.h"

namespace SPL_TS {

using PesProcessor =
    SPL::ParserProcessorInPlace<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, TSProgramStream>;

/// `GetStream` is the PID's PES layer. Payloads reach it directly, so the processor's queue is never allocated
/// unless someone calls `Process`.
class TSStreamPID : public SPL::BaseRelation, public TSStreamPIDBase, public PesProcessor {
 public:
  using TSStreamPIDBase::TSStreamPIDBase;

  bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) override {
    return feeder_.Start(GetStream(), position, data, size, discontinuity);
  }
  bool OnPESData(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) override {
    return feeder_.Continue(GetStream(), position, data, size, discontinuity);
  }

  bool IsDetected(bool final) override;
  void CreateDetectedStreams() override { GetStream().CreateDetectedStreams(); }
  /// Tells the PES layer only; this object keeps what it was built with.
  void SetIdentity(const StreamIdentifier& id, uint8_t stream_type, SPL::ESType requested_type) override {
    GetStream().SetIdentity(id, stream_type, requested_type);
  }
  void SetDescriptors(const TSTablePMTDescriptors& descriptors) override;
  /// The PCRs and the mark that payload was seen stay.
  void Reset() override;
  void ReleaseBuffers() override { PesProcessor::ReleaseBuffers(); }

 private:
  PesFeeder feeder_{StreamIdOfKind(GetStreamType(), GetRequestedType())};
};

}  // namespace SPL_TS

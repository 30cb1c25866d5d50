/*
 * Reads and writes sync layer packet headers, whose fields depend on the stream's configuration.
 * Syntax and AccessUnitSyntax list the fields once for both directions, so a change to their order
 * alters Parse and Write together. Some values come well after their flags, which is why the flags
 * are held in locals until then.
 */
#include "spl/mpeg4/sync_layer.h"

namespace SPL_MPEG4 {
namespace {

/// A flag that the header has only when the configuration `uses` it. Returns whether it is there and set.
bool Flag(auto& s, bool uses, bool& flag) {
  if (uses) s.Bits(1, flag);
  // Testing `uses` as well keeps Write from putting out a value whose flag the configuration
  // leaves out.
  return uses && flag;
}

}  // namespace

void MPEG4HdrSyncLayer::Syntax(auto& s, const MPEG4DescriptorSLConfig& config) {
  const bool starts_unit = Flag(s, config.useAccessUnitStartFlag, accessUnitStartFlag);
  Flag(s, config.useAccessUnitEndFlag, accessUnitEndFlag);
  const bool has_clock = Flag(s, config.OCRLength > 0, OCRflag);
  const bool idle = Flag(s, config.useIdleFlag, idleFlag);
  const bool padded = Flag(s, config.usePaddingFlag, paddingFlag);
  if (padded) s.Bits(3, paddingBits);
  // An idle packet, or a padded one with paddingBits 0, ends its header here, without sequence
  // number, clock value or access unit fields.
  if (idle || (padded && paddingBits == 0)) return;

  s.Bits(config.packetSeqNumLength, packetSequenceNumber);
  if (Flag(s, config.degradationPriorityLength > 0, DegPrioflag)) {
    s.Bits(config.degradationPriorityLength, degradationPriority);
  }
  if (has_clock) s.Bits(config.OCRLength, objectClockReference);
  if (starts_unit) AccessUnitSyntax(s, config);
}

void MPEG4HdrSyncLayer::AccessUnitSyntax(auto& s, const MPEG4DescriptorSLConfig& config) {
  Flag(s, config.useRandomAccessPointFlag, randomAccessPointFlag);
  s.Bits(config.AU_seqNumLength, AU_sequenceNumber);
  const bool has_decoding_time = Flag(s, config.useTimeStampsFlag, decodingTimeStampFlag);
  const bool has_composition_time = Flag(s, config.useTimeStampsFlag, compositionTimeStampFlag);
  const bool has_bitrate = Flag(s, config.instantBitrateLength > 0, instantBitrateFlag);
  if (has_decoding_time) s.Bits(config.timeStampLength, decodingTimeStamp);
  if (has_composition_time) s.Bits(config.timeStampLength, compositionTimeStamp);
  s.Bits(config.AU_Length, accessUnitLength);
  if (has_bitrate) s.Bits(config.instantBitrateLength, instantBitrate);
}

bool MPEG4HdrSyncLayer::Parse(std::span<const uint8_t> data, const MPEG4DescriptorSLConfig& config) {
  // Fields absent from this packet must not keep the values of the one before.
  Reset();
  SPL::FieldReader reader(data);
  Syntax(reader, config);
  header_length = static_cast<uint32_t>(reader.GetSize());
  return SetValid(!reader.Failed());
}

bool MPEG4HdrSyncLayer::Write(SPL::BitstreamWriter& output, const MPEG4DescriptorSLConfig& config) {
  SPL::FieldWriter writer(output);
  Syntax(writer, config);
  writer.Align();
  // Taken after Align, so that the filled last byte counts: 36 bits of fields make 5 bytes.
  header_length = static_cast<uint32_t>(writer.GetSize());
  return SetValid(!writer.Failed());
}

}  // namespace SPL_MPEG4

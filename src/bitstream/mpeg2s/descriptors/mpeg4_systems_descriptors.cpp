#include "bitstream/mpeg2s/descriptors/mpeg4_systems_descriptors.h"

namespace bitstream {

void IodDescriptor::Syntax(Pass& s) {
  RequireLength(s, "((8+8) / 8)", 2);
  s.Bits(8, FIELD(Scope_of_IOD_label));
  s.Bits(8, FIELD(IOD_label));
  s.Rest(FIELD(initialObjectDescriptor));
}

void ODUpdateDescriptor::Syntax(Pass& s) { s.Rest(FIELD(objectDescriptorUpdate)); }

void SlDescriptor::Syntax(Pass& s) { s.Bits(16, FIELD(ES_ID)); }

void FmcDescriptor::Syntax(Pass& s) {
  s.List(FIELD(entries), Fitting(3), {.flat = true}, [&](Entry& e) {
    s.Bits(16, FIELD(e.ES_ID));
    s.Bits(8, FIELD(e.FlexMuxChannel));
  });
}

void ExternalEsIdDescriptor::Syntax(Pass& s) { s.Bits(16, FIELD(External_ES_ID)); }

MuxCodeTableEntry::MuxCodeTableEntry(uint8_t length, uint8_t MuxCode, uint8_t version, uint8_t substructureCount,
                                     std::vector<Substructure> entries)
    : length(length),
      MuxCode(MuxCode),
      version(version),
      substructureCount(substructureCount),
      entries(std::move(entries)) {}

void MuxCodeTableEntry::Syntax(Pass& s) {
  s.Bits(8, FIELD(length));
  s.Bits(4, FIELD(MuxCode));
  s.Bits(4, FIELD(version));
  s.List(FIELD(entries), s.Count(8, FIELD(substructureCount), entries), {.flat = true}, [&](Substructure& e) {
    const Extent slots = s.Count(5, FIELD(e.slotCount), e.slots);
    s.Bits(3, FIELD(e.repetitionCount));
    s.List(FIELD(e.slots), slots, {.flat = true}, [&](Slot& slot) {
      s.Bits(8, FIELD(slot.m4MuxChannel));
      s.Bits(8, FIELD(slot.numberOfBytes));
    });
  });
}

void MuxCodeDescriptor::Syntax(Pass& s) { s.List(FIELD(entries), kToEnd, {.flat = true}); }

void M4MuxBufferDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(m4MuxChannel));
  s.Bits(24, FIELD(FB_BufferSize));
}

void FmxBufferSizeDescriptor::Syntax(Pass& s) {
  RequireLength(s, "4", 4);
  s.Nested(DefaultFlexMuxBufferDescriptor);
  s.List(FIELD(entries), Fitting(4), {.flat = true});
}

void MultiplexBufferDescriptor::Syntax(Pass& s) {
  s.Bits(24, FIELD(MB_buffer_size));
  s.Bits(24, FIELD(TB_leak_rate));
}

void FlexMuxTimingDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(FCR_ES_ID));
  s.Bits(32, FIELD(FCRResolution));
  s.Bits(8, FIELD(FCRLength));
  s.Bits(8, FIELD(FmxRateLength));
}

}  // namespace bitstream

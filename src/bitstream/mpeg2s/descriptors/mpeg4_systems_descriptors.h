// Descriptors for ISO/IEC 14496-1 streams: object descriptors, the sync layer and M4Mux.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct IodDescriptor : DescriptorOf<IodDescriptor, TAG_IOD_descriptor> {
  uint8_t Scope_of_IOD_label{};
  uint8_t IOD_label{};
  std::vector<uint8_t> initialObjectDescriptor;

  void Syntax(Pass& s) override;
  bool operator==(const IodDescriptor&) const = default;
};

struct ODUpdateDescriptor : DescriptorOf<ODUpdateDescriptor, TAG_ODUpdate_descriptor, ExtensionDescriptor> {
  std::vector<uint8_t> objectDescriptorUpdate;

  void Syntax(Pass& s) override;
  bool operator==(const ODUpdateDescriptor&) const = default;
};

struct SlDescriptor : DescriptorOf<SlDescriptor, TAG_SL_descriptor> {
  uint16_t ES_ID{};

  void Syntax(Pass& s) override;
  bool operator==(const SlDescriptor&) const = default;
};

struct FmcDescriptor : DescriptorOf<FmcDescriptor, TAG_FMC_descriptor> {
  struct Entry {
    uint16_t ES_ID{};
    uint8_t FlexMuxChannel{};
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;

  void Syntax(Pass& s) override;
  bool operator==(const FmcDescriptor&) const = default;
};

struct ExternalEsIdDescriptor : DescriptorOf<ExternalEsIdDescriptor, TAG_external_ES_ID_descriptor> {
  uint16_t External_ES_ID{};

  void Syntax(Pass& s) override;
  bool operator==(const ExternalEsIdDescriptor&) const = default;
};

struct MuxCodeTableEntry : SyntaxObject {
  struct Slot {
    uint8_t m4MuxChannel{};
    uint8_t numberOfBytes{};
    bool operator==(const Slot&) const = default;
  };

  struct Substructure {
    uint8_t slotCount{};
    uint8_t repetitionCount{};
    std::vector<Slot> slots;
    bool operator==(const Substructure&) const = default;
  };

  uint8_t length{};  ///< Carried as it is, never computed.
  uint8_t MuxCode{};
  uint8_t version{};
  uint8_t substructureCount{};
  std::vector<Substructure> entries;

  MuxCodeTableEntry() = default;
  MuxCodeTableEntry(uint8_t length, uint8_t MuxCode, uint8_t version, uint8_t substructureCount,
                    std::vector<Substructure> entries);
  void Syntax(Pass& s) override;
  bool operator==(const MuxCodeTableEntry&) const = default;
};

struct MuxCodeDescriptor : DescriptorOf<MuxCodeDescriptor, TAG_MuxCode_descriptor> {
  std::vector<MuxCodeTableEntry> entries;

  void Syntax(Pass& s) override;
  bool operator==(const MuxCodeDescriptor&) const = default;
};

struct M4MuxBufferDescriptor : SyntaxObject {
  uint8_t m4MuxChannel{};
  uint32_t FB_BufferSize{};

  M4MuxBufferDescriptor(uint8_t channel = 0, uint32_t size = 0) : m4MuxChannel(channel), FB_BufferSize(size) {}
  void Syntax(Pass& s) override;
  bool operator==(const M4MuxBufferDescriptor&) const = default;
};

struct FmxBufferSizeDescriptor : DescriptorOf<FmxBufferSizeDescriptor, TAG_FmxBufferSize_descriptor> {
  M4MuxBufferDescriptor DefaultFlexMuxBufferDescriptor;
  std::vector<M4MuxBufferDescriptor> entries;

  void Syntax(Pass& s) override;
  bool operator==(const FmxBufferSizeDescriptor&) const = default;
};

struct MultiplexBufferDescriptor : DescriptorOf<MultiplexBufferDescriptor, TAG_multiplexbuffer_descriptor> {
  uint32_t MB_buffer_size{};
  uint32_t TB_leak_rate{};

  void Syntax(Pass& s) override;
  bool operator==(const MultiplexBufferDescriptor&) const = default;
};

struct FlexMuxTimingDescriptor : DescriptorOf<FlexMuxTimingDescriptor, TAG_FlexMuxTiming_descriptor> {
  uint16_t FCR_ES_ID{};
  uint32_t FCRResolution{};
  uint8_t FCRLength{};
  uint8_t FmxRateLength{};

  void Syntax(Pass& s) override;
  bool operator==(const FlexMuxTimingDescriptor&) const = default;
};

}  // namespace bitstream

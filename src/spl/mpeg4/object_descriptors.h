// The descriptors that announce MPEG-4 streams in a transport stream (ISO/IEC 14496-1, 7.2.6).
//
// Each `Parse` reads the descriptor at the start of `data` and sets `consumed` to its size. `depth` counts the
// descriptors around it. Each `Write` fails when the output is too small.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "spl/frame/header.h"
#include "spl/mpeg4/decoder_specific_info.h"
#include "spl/mpeg4/sl_config.h"

namespace SPL_MPEG4 {

/// The MPEG-2 descriptor that wraps an InitialObjectDescriptor (ISO/IEC 13818-1, 2.6.40).
inline constexpr uint8_t kIODDescriptorTag = 29;

class MPEG4DescriptorIOD;
class MPEG4DescriptorOD;
class MPEG4DescriptorES;
class MPEG4DescriptorDecoderConfig;

/// Walks a descriptor loop. A derived class copies the descriptors it wants in the callbacks.
class MPEG4DescriptorParser {
 public:
  virtual ~MPEG4DescriptorParser() = default;

  /// Passes over what it does not know, and over everything nested more than eight deep.
  void ParseDescriptors(std::span<const uint8_t> data, int depth = 0);

 protected:
  virtual void OnIOD(const MPEG4DescriptorIOD& /*descriptor*/) {}
  virtual void OnOD(const MPEG4DescriptorOD& /*descriptor*/) {}
  virtual void OnES(const MPEG4DescriptorES& /*descriptor*/) {}
  virtual void OnSLConfig(const MPEG4DescriptorSLConfig& /*descriptor*/) {}
  virtual void OnDecoderConfig(const MPEG4DescriptorDecoderConfig& /*descriptor*/) {}

 private:
  /// Returns the bytes to go on by.
  size_t ParseOne(std::span<const uint8_t> data, int depth);
};

/// A descriptor that may hold others.
class MPEG4Descriptor : public MPEG4DescriptorParser, public SPL::BaseHeaderSimple {
 public:
  using BaseHeaderSimple::SetValid;
};

class MPEG4DescriptorDecoderConfig : public MPEG4Descriptor {
 public:
  void Reset() override { *this = {}; }
  bool Parse(std::span<const uint8_t> data, size_t& consumed);
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;

  uint8_t objectTypeIndication = 0;
  uint8_t streamType = 0;
  bool upStream = false;
  uint32_t bufferSizeDB = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
  MPEG4DescriptorDecoderSpecificInfo decSpecificInfo;
};

class MPEG4DescriptorES : public MPEG4Descriptor {
 public:
  void Reset() override { *this = {}; }
  bool Parse(std::span<const uint8_t> data, size_t& consumed, int depth = 0);
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;

  uint16_t ES_ID = 0;
  bool streamDependenceFlag = false;
  bool URL_Flag = false;
  bool OCRstreamFlag = false;
  uint8_t streamPriority = 0;
  uint16_t dependsOn_ES_ID = 0;
  std::vector<uint8_t> URLstring;
  uint16_t OCR_ES_Id = 0;
  MPEG4DescriptorSLConfig slConfigDescr;
  MPEG4DescriptorDecoderConfig decConfigDescr;

 private:
  void OnSLConfig(const MPEG4DescriptorSLConfig& descriptor) override { slConfigDescr = descriptor; }
  void OnDecoderConfig(const MPEG4DescriptorDecoderConfig& descriptor) override { decConfigDescr = descriptor; }
};

/// What the two kinds of object descriptor share.
class MPEG4DescriptorObject : public MPEG4Descriptor {
 public:
  /// The first with that ES_ID, or null.
  const MPEG4DescriptorES* FindES(uint16_t ES_ID) const;

  uint16_t ObjectDescriptorID = 0;
  bool URL_Flag = false;
  std::vector<uint8_t> URLstring;
  std::vector<MPEG4DescriptorES> esDescr;  ///< At most the 255 that the standard allows.

 protected:
  void OnES(const MPEG4DescriptorES& descriptor) override;
  /// Ends a parse with the descriptors that follow the fields `reader` has read.
  bool ParseNested(const SPL::FieldReader& reader, int depth);
  void WriteNested(SPL::FieldWriter& writer) const;
};

class MPEG4DescriptorOD : public MPEG4DescriptorObject {
 public:
  void Reset() override { *this = {}; }
  bool Parse(std::span<const uint8_t> data, size_t& consumed, int depth = 0);
  bool Write(SPL::BitstreamWriter& output, uint8_t tag) const { return WriteTo(output, *this, tag); }
  void WriteFields(SPL::FieldWriter& writer, uint8_t tag) const;

  /// Takes the ES descriptors of `other`, in place of those with the same ES_ID.
  void Merge(const MPEG4DescriptorOD& other);
};

class MPEG4DescriptorIOD : public MPEG4DescriptorObject {
 public:
  /// Reads a whole IOD_descriptor.
  bool Parse(std::span<const uint8_t> data, size_t& consumed, int depth = 0);
  /// Writes a whole IOD_descriptor; fails also when that cannot hold so many bytes.
  bool Write(SPL::BitstreamWriter& output) const;
  /// Writes the InitialObjectDescriptor alone.
  bool Write(SPL::BitstreamWriter& output, uint8_t tag) const { return WriteTo(output, *this, tag); }
  void WriteFields(SPL::FieldWriter& writer, uint8_t tag) const;

  uint8_t Scope_of_IOD_label = 0;
  uint8_t IOD_label = 0;
  bool includeInlineProfileLevelFlag = false;
  uint8_t ODProfileLevelIndication = 0;
  uint8_t sceneProfileLevelIndication = 0;
  uint8_t audioProfileLevelIndication = 0;
  uint8_t visualProfileLevelIndication = 0;
  uint8_t graphicsProfileLevelIndication = 0;
};

}  // namespace SPL_MPEG4

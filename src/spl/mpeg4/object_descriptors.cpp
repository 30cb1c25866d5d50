/*
 * Parses, merges and writes the nested MPEG-4 descriptors that announce streams. ParseDescriptors
 * steps through a loop, and ParseOne builds a temporary descriptor for a known tag and passes it
 * to a callback if it parses. The ES and object descriptors are parsers themselves: they read
 * their own fields, run ParseDescriptors over the rest of their body one level deeper, and collect
 * the children in their own callbacks. The Syntax templates serve reading and writing alike, so
 * both keep one field order.
 */
#include "spl/mpeg4/object_descriptors.h"

#include <algorithm>

namespace SPL_MPEG4 {
namespace {

constexpr int kMaxDepth = 8;
constexpr size_t kMaxESDescriptors = 255;
constexpr size_t kMpeg2HeaderSize = 2;
constexpr size_t kLabelsSize = 2;

/// The size of the descriptor in the MPEG-2 form, with a length of one byte, cut to `data`.
size_t Mpeg2Size(std::span<const uint8_t> data) {
  // With a length byte of 10 this is 12, or 8 when only 8 bytes are left.
  return data.size() < kMpeg2HeaderSize ? data.size() : std::min(kMpeg2HeaderSize + data[1], data.size());
}

void UrlSyntax(auto& s, auto& descriptor) {
  if (!descriptor.URL_Flag) return;
  s.Count(8, descriptor.URLstring);
  s.Bytes(descriptor.URLstring);
}

void DecoderConfigSyntax(auto& s, auto& config) {
  s.Bits(8, config.objectTypeIndication);
  s.Bits(6, config.streamType);
  s.Bits(1, config.upStream);
  s.Reserved(1, 0);
  s.Bits(24, config.bufferSizeDB);
  s.Bits(32, config.maxBitrate);
  s.Bits(32, config.avgBitrate);
}

// The three flags come before the optional fields, so a reader knows which of those to expect by
// the time it reaches them.
void StreamSyntax(auto& s, auto& stream) {
  s.Bits(16, stream.ES_ID);
  s.Bits(1, stream.streamDependenceFlag);
  s.Bits(1, stream.URL_Flag);
  s.Bits(1, stream.OCRstreamFlag);
  s.Bits(5, stream.streamPriority);
  if (stream.streamDependenceFlag) s.Bits(16, stream.dependsOn_ES_ID);
  UrlSyntax(s, stream);
  if (stream.OCRstreamFlag) s.Bits(16, stream.OCR_ES_Id);
}

void ObjectSyntax(auto& s, auto& object) {
  s.Bits(10, object.ObjectDescriptorID);
  s.Bits(1, object.URL_Flag);
  s.Reserved(5);
  UrlSyntax(s, object);
}

void InitialObjectSyntax(auto& s, auto& object) {
  s.Bits(10, object.ObjectDescriptorID);
  s.Bits(1, object.URL_Flag);
  s.Bits(1, object.includeInlineProfileLevelFlag);
  s.Reserved(4);
  // A URL stands in place of the five levels, which are then neither read nor written.
  if (object.URL_Flag) return UrlSyntax(s, object);
  s.Bits(8, object.ODProfileLevelIndication);
  s.Bits(8, object.sceneProfileLevelIndication);
  s.Bits(8, object.audioProfileLevelIndication);
  s.Bits(8, object.visualProfileLevelIndication);
  s.Bits(8, object.graphicsProfileLevelIndication);
}

}  // namespace

void MPEG4DescriptorParser::ParseDescriptors(std::span<const uint8_t> data, int depth) {
  // A single leftover byte cannot hold a tag and a size, so the loop stops there. ParseOne steps
  // by at least 2 bytes or to the end, so the loop finishes on any input.
  if (depth >= kMaxDepth) return;
  while (data.size() > 1) data = data.subspan(ParseOne(data, depth));
}

size_t MPEG4DescriptorParser::ParseOne(std::span<const uint8_t> data, int depth) {
  size_t consumed = 0;
  switch (data[0]) {
    case kIODDescriptorTag:
      if (MPEG4DescriptorIOD descriptor; descriptor.Parse(data, consumed, depth)) OnIOD(descriptor);
      // The length here is one plain byte, so ReadFramed would misread a value of 128 or more.
      return Mpeg2Size(data);
    case kObjectDescrTag:
      if (MPEG4DescriptorOD descriptor; descriptor.Parse(data, consumed, depth)) OnOD(descriptor);
      break;
    case kESDescrTag:
      if (MPEG4DescriptorES descriptor; descriptor.Parse(data, consumed, depth)) OnES(descriptor);
      break;
    case kSLConfigDescrTag:
      if (MPEG4DescriptorSLConfig descriptor; descriptor.Parse(data, consumed)) OnSLConfig(descriptor);
      break;
    case kDecoderConfigDescrTag:
      if (MPEG4DescriptorDecoderConfig descriptor; descriptor.Parse(data, consumed)) OnDecoderConfig(descriptor);
      break;
    default:
      break;
  }
  // The step comes from the framing and not from `consumed`, which is 0 after a failed parse; a
  // broken or unknown descriptor is thus passed over whole. Without a readable size, the rest of
  // the loop is dropped.
  const auto framed = ReadFramed(data);
  return framed ? framed->size : data.size();
}

bool MPEG4DescriptorDecoderConfig::Parse(std::span<const uint8_t> data, size_t& consumed) {
  return ParseFramed(kDecoderConfigDescrTag, data, consumed, [this](std::span<const uint8_t> body) {
    // Done inside the lambda, so a wrong tag leaves the old contents alone.
    Reset();
    SPL::FieldReader reader(body);
    DecoderConfigSyntax(reader, *this);
    if (reader.Failed()) return false;
    size_t info_size = 0;
    // The decoder info is optional: the result is not checked, and WriteFields leaves it out when
    // it is not valid. Only the first descriptor behind the 13 bytes of fixed fields is tried.
    decSpecificInfo.Parse(reader.GetRest(), info_size, objectTypeIndication, streamType);
    return SetValid();
  });
}

void MPEG4DescriptorDecoderConfig::WriteFields(SPL::FieldWriter& writer) const {
  WriteFramed(writer, kDecoderConfigDescrTag, [this](SPL::FieldWriter& s) {
    DecoderConfigSyntax(s, *this);
    if (decSpecificInfo.IsValid()) decSpecificInfo.WriteFields(s);
  });
}

bool MPEG4DescriptorES::Parse(std::span<const uint8_t> data, size_t& consumed, int depth) {
  return ParseFramed(kESDescrTag, data, consumed, [&](std::span<const uint8_t> body) {
    Reset();
    SPL::FieldReader reader(body);
    StreamSyntax(reader, *this);
    if (reader.Failed()) return false;
    // Ends in OnSLConfig and OnDecoderConfig of this object; of several descriptors of one kind
    // the last stays.
    ParseDescriptors(reader.GetRest(), depth + 1);
    return SetValid();
  });
}

void MPEG4DescriptorES::WriteFields(SPL::FieldWriter& writer) const {
  WriteFramed(writer, kESDescrTag, [this](SPL::FieldWriter& s) {
    StreamSyntax(s, *this);
    if (decConfigDescr.IsValid()) decConfigDescr.WriteFields(s);
    if (slConfigDescr.IsValid()) slConfigDescr.WriteFields(s);
  });
}

const MPEG4DescriptorES* MPEG4DescriptorObject::FindES(uint16_t ES_ID) const {
  const auto found = std::ranges::find(esDescr, ES_ID, &MPEG4DescriptorES::ES_ID);
  return found != esDescr.end() ? &*found : nullptr;
}

void MPEG4DescriptorObject::OnES(const MPEG4DescriptorES& descriptor) {
  // Streams past the limit are dropped silently, whether they come from a parse or from Merge.
  if (esDescr.size() < kMaxESDescriptors) esDescr.push_back(descriptor);
}

bool MPEG4DescriptorObject::ParseNested(const SPL::FieldReader& reader, int depth) {
  if (reader.Failed()) return false;
  ParseDescriptors(reader.GetRest(), depth + 1);
  return SetValid();
}

void MPEG4DescriptorObject::WriteNested(SPL::FieldWriter& writer) const {
  for (const MPEG4DescriptorES& stream : esDescr) stream.WriteFields(writer);
}

bool MPEG4DescriptorOD::Parse(std::span<const uint8_t> data, size_t& consumed, int depth) {
  return ParseFramed(kObjectDescrTag, data, consumed, [&](std::span<const uint8_t> body) {
    Reset();
    SPL::FieldReader reader(body);
    ObjectSyntax(reader, *this);
    return ParseNested(reader, depth);
  });
}

void MPEG4DescriptorOD::WriteFields(SPL::FieldWriter& writer, uint8_t tag) const {
  WriteFramed(writer, tag, [this](SPL::FieldWriter& s) {
    ObjectSyntax(s, *this);
    WriteNested(s);
  });
}

// Streams 1 and 2 merged with 2 and 3 give 1, the new 2, and 3. The object's own ID and URL stay
// as they are.
void MPEG4DescriptorOD::Merge(const MPEG4DescriptorOD& other) {
  for (const MPEG4DescriptorES& stream : other.esDescr) {
    const auto known = std::ranges::find(esDescr, stream.ES_ID, &MPEG4DescriptorES::ES_ID);
    if (known != esDescr.end()) {
      *known = stream;
    } else {
      OnES(stream);
    }
  }
}

bool MPEG4DescriptorIOD::Parse(std::span<const uint8_t> data, size_t& consumed, int depth) {
  consumed = 0;
  // Keeps the inner descriptor within the outer length, whatever its own size says.
  data = data.first(Mpeg2Size(data));
  if (data.size() < kMpeg2HeaderSize + kLabelsSize || data[0] != kIODDescriptorTag) return false;
  const auto labelled = data.subspan(kMpeg2HeaderSize);
  const auto parse_body = [&](std::span<const uint8_t> body) {
    *this = {};
    // The labels lie in front of `body`, and are set after the reset, which would clear them.
    Scope_of_IOD_label = labelled[0];
    IOD_label = labelled[1];
    SPL::FieldReader reader(body);
    InitialObjectSyntax(reader, *this);
    return ParseNested(reader, depth);
  };
  if (!ParseFramed(kInitialObjectDescrTag, labelled.subspan(kLabelsSize), consumed, parse_body)) return false;
  // The outer size replaces the inner one, so bytes behind the inner descriptor are passed over
  // too.
  consumed = data.size();
  return true;
}

bool MPEG4DescriptorIOD::Write(SPL::BitstreamWriter& output) const {
  SPL::FieldWriter measure;
  WriteFields(measure, kInitialObjectDescrTag);
  const size_t descriptor_length = kLabelsSize + measure.GetSize();
  // One byte holds the length, so the inner descriptor may take 253 bytes at most, with its tag
  // and size. The check comes before any output.
  if (descriptor_length > UINT8_MAX) return false;
  for (const uint8_t byte :
       {kIODDescriptorTag, static_cast<uint8_t>(descriptor_length), Scope_of_IOD_label, IOD_label}) {
    output.PutByte(byte);
  }
  return Write(output, kInitialObjectDescrTag);
}

void MPEG4DescriptorIOD::WriteFields(SPL::FieldWriter& writer, uint8_t tag) const {
  WriteFramed(writer, tag, [this](SPL::FieldWriter& s) {
    InitialObjectSyntax(s, *this);
    WriteNested(s);
  });
}

}  // namespace SPL_MPEG4

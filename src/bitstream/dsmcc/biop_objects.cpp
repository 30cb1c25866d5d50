/*
 * Lays out the bodies of the carousel objects and creates the right class for each. A Syntax
 * method describes its fields once, and the Pass it is given decides whether they are read,
 * measured or otherwise visited, so the order of the calls is the order on the wire.
 * ReadBiopMessage first peeks at the kind, lets NewMessage choose the class and then has that
 * object walk the message from its start.
 */
#include "bitstream/dsmcc/biop_objects.h"

#include "bitstream/common/json_member.h"

namespace bitstream {
namespace {

constexpr int kContentSizeBytes = 8;

/// `objectInfo_length` also counts the `before` bytes in front of the descriptors.
void ObjectDescriptors(Pass& s, uint16_t& objectInfo_length, int before, BiopDescriptorList& descriptors,
                       const char* heading) {
  // A length below `before` wraps, and so is logged like one that is too long.
  s.RequireGe("bitstream_remaining_bytes(bs)", s.BytesLeft(), "descriptor_loop_length",
              uint64_t{objectInfo_length} - before);
  // With an objectInfo_length of 20 and 8 bytes in front, 12 bytes of descriptors remain.
  const Pass::Region loop = s.Within(16, "descriptor_loop_length", objectInfo_length, {.extra = before});
  BiopDescriptorLoop(s, descriptors, heading);
}

BiopKind KindInBytes(std::span<const uint8_t> bytes) {
  constexpr size_t kKindSize = 4;
  // There must be at least one byte behind the header, because the next line reads the key length
  // from it.
  if (bytes.size() <= kBiopHeaderSize) return BiopKind::kUnknown;
  // Skips the header, the key length byte, the key and the 4-byte kind length. A key of 4 bytes
  // puts the kind at 12 + 1 + 4 + 4 = 21, so 25 bytes are needed.
  const size_t offset = kBiopHeaderSize + 1 + bytes[kBiopHeaderSize] + sizeof BiopMessage::objectKind_length;
  return bytes.size() < offset + kKindSize ? BiopKind::kUnknown : GetBiopKind(bytes.subspan(offset, kKindSize));
}

/// The low bytes of the unsigned integers of the array "objectKind_data"; its other elements are left out.
BiopKind KindInJson(const BitstreamContext& context) {
  // Stays empty if the member is missing or is no array, which GetBiopKind then reports as
  // unknown.
  std::vector<uint8_t> objectKind_data;
  if (const rapidjson::Value* array = FindJsonMember(context.json_value, "objectKind_data");
      array && array->IsArray()) {
    for (const rapidjson::Value& element : array->GetArray()) {
      if (element.IsUint64()) objectKind_data.push_back(static_cast<uint8_t>(element.GetUint64()));
    }
  }
  return GetBiopKind(objectKind_data);
}

std::shared_ptr<BiopMessage> NewMessage(BiopKind kind) {
  switch (kind) {
    case BiopKind::kFile:
      return std::make_shared<HbbtvBiopFileMessage>();
    case BiopKind::kDirectory:
    case BiopKind::kServiceGateway:
      // One class serves both kinds. It starts with the directory's kind data, and the data read
      // later lets GetKind tell a gateway from a plain directory.
      return std::make_shared<HbbtvBiopDirectoryMessage>();
    case BiopKind::kStream:
      return std::make_shared<HbbtvBiopStreamMessage>();
    case BiopKind::kStreamEvent:
      return std::make_shared<HbbtvBiopStreamEventMessage>();
    default:
      return nullptr;
  }
}

}  // namespace

void BiopName::Syntax(Pass& s) {
  const ScopeGuard scope = s.Scope();
  s.List(FIELD(nameComponents), s.Count(8, FIELD(nameComponents_count), nameComponents), [&](BiopNameComponent& c) {
    s.CountedBytes(8, FIELD(c.id_length), FIELD(c.id_data));
    s.CountedBytes(8, FIELD(c.kind_length), FIELD(c.kind_data));
  });
}

void BiopBinding::Syntax(Pass& s) {
  s.Nested(name);
  s.RequireEq("b.name.nameComponents_count", name.nameComponents_count, FIELD(1));
  s.Bits(8, FIELD(BindingType));
  s.Nested(IOR);
  s.Bits(16, FIELD(objectInfo_length));
  // Only the first name component decides whether the binding is for a file.
  const bool file = !name.nameComponents.empty() && GetBiopKind(name.nameComponents[0].kind_data) == BiopKind::kFile;
  // While measuring, objectInfo_length may not be set yet, so descriptors also show that the info
  // is present. A file binding with length 0 and no descriptors has no size field at all; a length
  // of 8 means the size alone.
  const bool sized = file && (objectInfo_length != 0 || (s.measuring() && !descriptors.empty()));
  if (sized) {
    s.Bits(64, FIELD(DSMFileContentSize));
    s.RequireGe("descriptor_loop_length", objectInfo_length, "8", kContentSizeBytes);
  }
  ObjectDescriptors(s, objectInfo_length, sized ? kContentSizeBytes : 0, descriptors, "b.descriptors");
}

void HbbtvBiopDirectoryMessage::Syntax(Pass& s) {
  RequireKind(s, GetKind() == BiopKind::kDirectory || GetKind() == BiopKind::kServiceGateway);
  const Extent info = s.Count(16, FIELD(objectInfo_length), objectInfo_data);
  s.RequireEq(FIELD(objectInfo_length), FIELD(0));
  s.Bytes(FIELD(objectInfo_data), info);
  Body(s, [&] { s.List(FIELD(bindings), s.Count(16, FIELD(bindings_count), bindings)); });
}

void HbbtvBiopFileMessage::Syntax(Pass& s) {
  RequireKind(s, GetKind() == BiopKind::kFile);
  s.Bits(16, FIELD(objectInfo_length));
  s.Bits(64, FIELD(DSMFileContentSize));
  ObjectDescriptors(s, objectInfo_length, kContentSizeBytes, descriptors, "descriptors");
  Body(s, [&] { s.CountedBytes(32, FIELD(content_length), FIELD(content)); });
}

void DsmStreamInfoT::Syntax(Pass& s) {
  const ScopeGuard scope = s.Scope();
  s.CountedBytes(8, FIELD(aDescription_length), FIELD(aDescription_bytes));
  s.Bits(32, FIELD(duration_aSeconds));
  s.Bits(32, FIELD(duration_aMicroSeconds));
  s.Bits(8, FIELD(audio));
  s.Bits(8, FIELD(video));
  s.Bits(8, FIELD(data));
}

void DsmEventListT::Syntax(Pass& s) {
  const ScopeGuard scope = s.Scope();
  s.List(FIELD(eventNames), s.Count(16, FIELD(eventNames_count), eventNames), [&](DsmEventName& e) {
    const ScopeGuard item = s.Scope();
    s.CountedBytes(8, FIELD(e.event_name_length), FIELD(e.event_name));
  });
}

void BiopStreamObject::ObjectInfo(Pass& s) {
  MeasuredLength(s, 16, FIELD(objectInfo_length), [&] {
    const uint64_t start = s.BitPosition();
    s.Nested(stream_info);
    // What the stream info leaves of objectInfo_length belongs to objectInfo_data. A 3-byte
    // description makes the info 1 + 3 + 4 + 4 + 3 = 15 bytes, so a length of 20 leaves 5. Outside
    // reading, the vector itself gives the extent.
    const uint64_t used = (s.BitPosition() - start) / 8;
    s.Require(used <= objectInfo_length, "object_info_begin + objectInfo_length >= bs->cur(%s) == true", "false");
    s.Bytes(FIELD(objectInfo_data), s.reading() ? Extent(objectInfo_length - used) : kToEnd);
  });
}

void HbbtvBiopStreamMessage::Syntax(Pass& s) {
  RequireKind(s, GetKind() == BiopKind::kStream);
  ObjectInfo(s);
  Body(s, [&] { Taps(s); });
}

void HbbtvBiopStreamEventMessage::Syntax(Pass& s) {
  RequireKind(s, GetKind() == BiopKind::kStreamEvent);
  ObjectInfo(s);
  // The taps come before the event ids, and both lie inside messageBody_length, which Body
  // measures around this lambda.
  Body(s, [&] {
    Taps(s);
    s.Values(16, FIELD(eventIds), s.Count(8, FIELD(eventIds_count), eventIds));
  });
}

std::shared_ptr<BiopMessage> ReadBiopMessage(BitstreamContext& context) {
  const bool json = context.mode == VisitMode::kJsonRead;
  // The kind lies behind the header and the key, yet the class must be known before reading
  // starts. Peeking leaves the cursor at the start of the message for the walk below.
  const std::shared_ptr<BiopMessage> message =
      NewMessage(json ? KindInJson(context) : KindInBytes(RemainingBytes(context)));
  return message && (json ? message->Visit(context) : message->Read(context)) == kOk ? message : nullptr;
}

}  // namespace bitstream

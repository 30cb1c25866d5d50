// The objects of an object carousel: files, directories, streams and stream events.
#pragma once

#include "bitstream/dsmcc/biop_message.h"
#include "bitstream/dsmcc/descriptors.h"
#include "bitstream/dsmcc/object_reference.h"

namespace bitstream {

struct BiopNameComponent {
  uint8_t id_length{};
  std::vector<uint8_t> id_data;
  uint8_t kind_length{};
  std::vector<uint8_t> kind_data;
  bool operator==(const BiopNameComponent&) const = default;
};

struct BiopName : SyntaxObject {
  uint8_t nameComponents_count{};
  std::vector<BiopNameComponent> nameComponents;

  void Syntax(Pass& s) override;
  bool operator==(const BiopName&) const = default;
};

struct BiopBinding {
  static constexpr uint8_t kObject = 1;
  static constexpr uint8_t kContext = 2;

  BiopName name;
  uint8_t BindingType{};
  IopIor IOR;
  uint16_t objectInfo_length{};
  uint64_t DSMFileContentSize{};  ///< Only of a file, and only where `objectInfo_length` is not 0.
  BiopDescriptorList descriptors;

  void Syntax(Pass& s);
  bool operator==(const BiopBinding&) const = default;
};

/// Also a service gateway.
struct HbbtvBiopDirectoryMessage : Concrete<HbbtvBiopDirectoryMessage, BiopMessage> {
  uint16_t bindings_count{};
  std::vector<BiopBinding> bindings;

  HbbtvBiopDirectoryMessage() : Concrete(GetBiopKindData(BiopKind::kDirectory)) {}
  void Syntax(Pass& s) override;
  bool operator==(const HbbtvBiopDirectoryMessage&) const = default;
};

struct HbbtvBiopFileMessage : Concrete<HbbtvBiopFileMessage, BiopMessage> {
  uint64_t DSMFileContentSize{};
  BiopDescriptorList descriptors;
  uint32_t content_length{};
  std::vector<uint8_t> content;

  HbbtvBiopFileMessage() : Concrete(GetBiopKindData(BiopKind::kFile)) {}
  void Syntax(Pass& s) override;
  bool operator==(const HbbtvBiopFileMessage&) const = default;
};

struct DsmStreamInfoT : SyntaxObject {
  uint8_t aDescription_length{};
  std::vector<uint8_t> aDescription_bytes;
  uint32_t duration_aSeconds{};
  uint32_t duration_aMicroSeconds{};
  uint8_t audio{};
  uint8_t video{};
  uint8_t data{};

  void Syntax(Pass& s) override;
  bool operator==(const DsmStreamInfoT&) const = default;
};

struct DsmEventName {
  uint8_t event_name_length{};
  std::vector<uint8_t> event_name;
  bool operator==(const DsmEventName&) const = default;
};

/// A stream event object leaves this in its `objectInfo_data`.
struct DsmEventListT : SyntaxObject {
  uint16_t eventNames_count{};
  std::vector<DsmEventName> eventNames;

  void Syntax(Pass& s) override;
  bool operator==(const DsmEventListT&) const = default;
};

/// What stream and stream event objects share.
struct BiopStreamObject : BiopMessage {
  DsmStreamInfoT stream_info;
  uint8_t taps_count{};
  std::vector<Tap> taps;

  using BiopMessage::BiopMessage;
  bool operator==(const BiopStreamObject&) const = default;

 protected:
  void ObjectInfo(Pass& s);
  void Taps(Pass& s) { s.List(FIELD(taps), s.Count(8, FIELD(taps_count), taps)); }
};

struct HbbtvBiopStreamMessage : Concrete<HbbtvBiopStreamMessage, BiopStreamObject> {
  HbbtvBiopStreamMessage() : Concrete(GetBiopKindData(BiopKind::kStream)) {}
  void Syntax(Pass& s) override;
  bool operator==(const HbbtvBiopStreamMessage&) const = default;
};

struct HbbtvBiopStreamEventMessage : Concrete<HbbtvBiopStreamEventMessage, BiopStreamObject> {
  uint8_t eventIds_count{};
  std::vector<uint16_t> eventIds;

  HbbtvBiopStreamEventMessage() : Concrete(GetBiopKindData(BiopKind::kStreamEvent)) {}
  void Syntax(Pass& s) override;
  bool operator==(const HbbtvBiopStreamEventMessage&) const = default;
};

/// Reads the object at the cursor or, in JSON read, fills it from the current value. Null for one that fails or is
/// of an unknown kind. Reports nothing.
std::shared_ptr<BiopMessage> ReadBiopMessage(BitstreamContext& context);

}  // namespace bitstream

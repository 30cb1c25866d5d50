// A handler that drives one broadcast-data parser directly and records its events and units.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bitstream/common/parser.h"
#include "bitstream/readers/reader_registry.h"
#include "support/bytes.h"

namespace test {

class ParserClient final : public bitstream::Parser::Handler {
 public:
  static constexpr int64_t kNoTime = INT64_MAX;

  struct Unit {
    Bytes bytes;
    int64_t time;
    bool operator==(const Unit&) const = default;
  };

  /// Through the registry, as the transport-stream reader makes it.
  explicit ParserClient(bitstream::MediaFormat format)
      : parser(bitstream::CreatePrivateDataParser(format, this, {.no_time = kNoTime})) {}

  bitstream::Result Put(ByteSpan bytes, int64_t time = kNoTime) {
    const bitstream::ParserUnit unit{.time = time, .data = bytes.data(), .size = bytes.size()};
    return parser->PutData(&unit, 0);
  }

  size_t Count(uint32_t event) const { return std::ranges::count(events, event); }

  const std::unique_ptr<bitstream::Parser> parser;
  /// Called for each event after it has been recorded; gives the answer.
  std::function<int32_t(uint32_t event)> on_event;
  std::vector<uint32_t> events;
  std::vector<Unit> units;

 private:
  int32_t OnEvent(bitstream::Parser* from, uint32_t event, uint32_t value) override {
    events.push_back(event);
    bitstream::ParserUnit unit;
    if (event == bitstream::SR_EVENT_HAVE_DATA && from->GetData(&unit, value) == bitstream::kOk) {
      units.push_back({Bytes(unit.data, unit.data + unit.size), unit.time});
    }
    return on_event ? on_event(event) : 0;
  }
};

}  // namespace test

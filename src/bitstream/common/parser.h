// The interface of the push parsers for broadcast data, and the base that they share.
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/common/media_format.h"
#include "bitstream/common/params.h"

namespace bitstream {

/// A tick lasts num / den seconds; `no_time` stands for a missing time.
struct TimeBase {
  int64_t num = 1;
  int64_t den = 90'000;
  int64_t no_time = INT64_MAX;
};

/// What every parser is made with: the time base of the times in its units, and the value for none.
using ParserSettings = TimeBase;

struct ParserUnit {
  static constexpr uint32_t kUnitStart = 1;

  int64_t time = 0;
  int64_t time2 = 0;
  MediaFormat format = 0;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  int64_t pts_dts_delta = 0;
  uint32_t flags = 0;

  std::span<const uint8_t> bytes() const { return {data, data ? static_cast<size_t>(size) : 0}; }
};

/// Works on the caller's thread, and raises its events from inside `PutData` and `Flush`.
class Parser : public Params {
 public:
  /// The value that comes with every event, and that the handler gives back to `GetData`.
  static constexpr uint32_t kFormatClass = 0x40000000;

  class Handler {
   public:
    virtual ~Handler() = default;
    virtual int32_t OnEvent(Parser* parser, uint32_t event, uint32_t value) = 0;
  };

  /// `flags` must be 0.
  virtual Result PutData(const ParserUnit* unit, int32_t flags) = 0;
  virtual Result GetData(ParserUnit* unit, uint32_t format_class) = 0;
  /// The end of the stream: finishes and delivers what is pending.
  virtual Result Flush() = 0;
  /// Drops what is pending.
  virtual Result Reset() = 0;
};

/// Checks the arguments, raises the events, offers the output, and keeps the format, position and client values.
class ParserBase : public WithClientValues<Parser> {
 public:
  Result PutData(const ParserUnit* unit, int32_t flags) override;
  Result GetData(ParserUnit* unit, uint32_t format_class) override;

  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 protected:
  /// `handler` may be null.
  ParserBase(MediaFormat format, Handler* handler, const ParserSettings& settings)
      : format_(format), handler_(handler), settings_(settings) {}

  /// `PutData` with good arguments. Running out of memory is caught.
  virtual Result Put(const ParserUnit& unit) = 0;

  const ParserSettings& settings() const { return settings_; }
  bool HasTime(const ParserUnit& unit) const { return unit.time != settings_.no_time; }
  bool StartsUnit(const ParserUnit& unit) const { return HasTime(unit) || (unit.flags & ParserUnit::kUnitStart); }
  /// A unit begins: `SR_PARAM_POSITION` answers the position that was set last.
  void LatchPosition() { unit_position_ = next_position_; }

  /// The handler's answer, or 0 without one.
  int32_t Raise(uint32_t event) { return handler_ ? handler_->OnEvent(this, event, kFormatClass) : 0; }
  /// Raises `SR_EVENT_HAVE_DATA`, during which `GetData` gives `unit` and `SR_PARAM_HEADERS` gives `parsed`.
  int32_t Deliver(const ParserUnit& unit, const void* parsed);

 private:
  const MediaFormat format_;
  Handler* const handler_;
  const ParserSettings settings_;
  const ParserUnit* output_ = nullptr;
  const void* parsed_ = nullptr;
  uint64_t next_position_ = 0;
  uint64_t unit_position_ = 0;
};

}  // namespace bitstream

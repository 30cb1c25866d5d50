// Numbered parameters in three forms: the way that every reader and parser is set up and asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "bitstream/common/reader_ids.h"
#include "bitstream/common/result.h"

namespace bitstream {

/// The answer to a parameter id that is not supported.
inline constexpr Result kUnknownParam = kUnknownTag;

/// A getter answers `kNotAvailable` while it has no value. A pair is two numbers, or an address and a count or size;
/// what an address points at stays the reader's. Overrides pass the ids that they do not know on to their base.
class Params {
 public:
  virtual ~Params() = default;

  virtual Result SetParamPair(uint32_t /*id*/, uint64_t /*first*/, uint64_t /*second*/) { return kUnknownParam; }
  virtual Result SetParamI64(uint32_t /*id*/, uint64_t /*value*/) { return kUnknownParam; }
  virtual Result SetParamI32(uint32_t /*id*/, uint32_t /*value*/) { return kUnknownParam; }
  virtual Result GetParamPair(uint32_t /*id*/, uint64_t& /*first*/, uint64_t& /*second*/) { return kUnknownParam; }
  virtual Result GetParamI64(uint32_t /*id*/, uint64_t& /*value*/) { return kUnknownParam; }
  virtual Result GetParamI32(uint32_t /*id*/, uint32_t& /*value*/) { return kUnknownParam; }
};

inline uint64_t ToParam(const void* address) { return reinterpret_cast<uintptr_t>(address); }

template <typename T>
T* FromParam(uint64_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

inline std::span<const uint8_t> BytesFromParam(uint64_t address, uint64_t size) {
  return {FromParam<const uint8_t>(address), address ? static_cast<size_t>(size) : 0};
}

// The usual ends of a getter or setter: `return Answer(value, width_);`

template <typename Out, typename In>
Result Answer(Out& out, const In& value) {
  out = static_cast<Out>(value);
  return kOk;
}

template <typename Out, typename In>
Result Answer(Out& out, const std::optional<In>& value) {
  return value ? Answer(out, *value) : kNotAvailable;
}

/// `kNotAvailable` for null.
inline Result AnswerObject(uint64_t& first, uint64_t& second, const void* object, uint64_t count = 1) {
  if (!object) return kNotAvailable;
  first = ToParam(object);
  second = count;
  return kOk;
}

template <typename Setting, typename In>
Result Keep(Setting& setting, const In& value) {
  setting = static_cast<Setting>(value);
  return kOk;
}

/// The values that are kept only to be given back: `SR_PARAM_PASSTHROUGH` in each form, and `SR_PARAM_PID`.
struct ClientValues {
  static constexpr uint32_t kNoPid = 0x80000000;

  /// Sets on `target` each form of the pass-through value that has been set here.
  void PassOn(Params& target) const;

  std::optional<std::pair<uint64_t, uint64_t>> pair;
  std::optional<uint64_t> i64;
  std::optional<uint32_t> i32;
  std::optional<uint32_t> pid;
};

/// Adds the keeping of `ClientValues` to an interface derived from `Params`. A value that was never set is not
/// available, unless the constructor has given it an initial one.
template <class Interface>
class WithClientValues : public Interface {
 public:
  using Interface::Interface;

  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override {
    return id == SR_PARAM_PASSTHROUGH ? Keep(client_.pair, std::pair(first, second)) : kUnknownParam;
  }
  Result SetParamI64(uint32_t id, uint64_t value) override {
    return id == SR_PARAM_PASSTHROUGH ? Keep(client_.i64, value) : kUnknownParam;
  }
  Result SetParamI32(uint32_t id, uint32_t value) override {
    if (id == SR_PARAM_PID) return Keep(client_.pid, value);
    return id == SR_PARAM_PASSTHROUGH ? Keep(client_.i32, value) : kUnknownParam;
  }
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override {
    if (id != SR_PARAM_PASSTHROUGH) return kUnknownParam;
    if (!client_.pair) return kNotAvailable;
    first = client_.pair->first;
    return Answer(second, client_.pair->second);
  }
  Result GetParamI64(uint32_t id, uint64_t& value) override {
    return id == SR_PARAM_PASSTHROUGH ? Answer(value, client_.i64) : kUnknownParam;
  }
  Result GetParamI32(uint32_t id, uint32_t& value) override {
    if (id == SR_PARAM_PID) return Answer(value, client_.pid);
    return id == SR_PARAM_PASSTHROUGH ? Answer(value, client_.i32) : kUnknownParam;
  }

 protected:
  ClientValues client_;
};

inline void ClientValues::PassOn(Params& target) const {
  if (i32) target.SetParamI32(SR_PARAM_PASSTHROUGH, *i32);
  if (i64) target.SetParamI64(SR_PARAM_PASSTHROUGH, *i64);
  if (pair) target.SetParamPair(SR_PARAM_PASSTHROUGH, pair->first, pair->second);
}

}  // namespace bitstream

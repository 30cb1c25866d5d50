// The settings that the ProRes, DV and generic video readers keep without acting on them. The generic reader hands
// them on to the codec readers that it nests; the others only give them back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "bitstream/common/params.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

/// No value is available before it has been set.
struct StoredVideoSettings {
  /// The I32 ids, in the order in which they are handed on.
  static constexpr std::array<uint32_t, 7> kI32Ids = {
      SR_PARAM_CSD_MODE,
      SR_PARAM_START_AT_RAP,
      SR_PARAM_BITSTREAM_FIX,
      SR_PARAM_FORMAT_CHANGE_TRIGGERS,
      SR_PARAM_PROGRESSIVE_OVERRIDE,
      SR_PARAM_PID,
      SR_PARAM_PASSTHROUGH,
  };

  std::array<std::optional<uint32_t>, kI32Ids.size()> i32;
  std::optional<uint64_t> i64;                        ///< `SR_PARAM_PASSTHROUGH`.
  std::optional<std::pair<uint64_t, uint64_t>> pair;  ///< `SR_PARAM_PASSTHROUGH`.

  /// Null for an id that is not kept.
  std::optional<uint32_t>* I32(uint32_t id);

  /// Sets on `target` each value that has been set here: the I32 ones in the order of `kI32Ids`, then the I64 and
  /// the pair. The answers of `target` are not looked at.
  void PassOn(Params& target) const;
};

/// Adds the keeping of `StoredVideoSettings` in front of a reader class; every other id goes on to `Base`.
template <class Base>
class WithStoredVideoSettings : public Base {
 public:
  using Base::Base;

  Result SetParamI32(uint32_t id, uint32_t value) override {
    auto* setting = settings_.I32(id);
    return setting ? Keep(*setting, value) : Base::SetParamI32(id, value);
  }
  Result GetParamI32(uint32_t id, uint32_t& value) override {
    const auto* setting = settings_.I32(id);
    return setting ? Answer(value, *setting) : Base::GetParamI32(id, value);
  }
  Result SetParamI64(uint32_t id, uint64_t value) override {
    return id == SR_PARAM_PASSTHROUGH ? Keep(settings_.i64, value) : Base::SetParamI64(id, value);
  }
  Result GetParamI64(uint32_t id, uint64_t& value) override {
    return id == SR_PARAM_PASSTHROUGH ? Answer(value, settings_.i64) : Base::GetParamI64(id, value);
  }
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override {
    return id == SR_PARAM_PASSTHROUGH ? Keep(settings_.pair, std::pair(first, second))
                                      : Base::SetParamPair(id, first, second);
  }
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override {
    if (id != SR_PARAM_PASSTHROUGH) return Base::GetParamPair(id, first, second);
    if (!settings_.pair) return kNotAvailable;
    first = settings_.pair->first;
    return Answer(second, settings_.pair->second);
  }

 protected:
  StoredVideoSettings settings_;
};

}  // namespace bitstream

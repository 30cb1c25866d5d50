// What the commands and descriptors of SCTE 35 have in common.
#pragma once

#include <cstdint>
#include <vector>

#include "spl/frame/field_pass.h"

namespace SPL_TS::SCTE35 {

enum class TimeKind : uint32_t { kUtcSpliceTime, kPtsTime, kTaiSeconds, kTaiNanoseconds, kUtcOffset };

/// A time field of a command or descriptor, valid while that object is not restructured.
struct TimeReference {
  TimeKind kind;
  uint64_t* value;
};

/// A pass that writes nothing and notes the time fields it meets.
struct TimeCollector : SPL::FieldWriter {
  std::vector<TimeReference> references;
};

/// States a time field in a syntax function.
void TimeField(auto& s, TimeKind /*kind*/, int width, uint64_t& value) { s.Bits(width, value); }

inline void TimeField(TimeCollector& s, TimeKind kind, int /*width*/, uint64_t& value) {
  s.references.push_back({kind, &value});
}

class SpliceElement {
 public:
  virtual ~SpliceElement() = default;

  virtual bool Parse(SPL::FieldReader& reader) = 0;
  /// Reserved bits keep what the output holds.
  virtual void Write(SPL::FieldWriter& writer) = 0;
  /// The time fields that the element carries, in section order.
  virtual std::vector<TimeReference> GetTimeReferences() = 0;
};

/// Runs `Element::Syntax` as each of the three operations. It is instantiated where that function is defined.
template <typename Element, typename Base>
class SpliceElementOf : public Base {
 public:
  bool Parse(SPL::FieldReader& reader) override {
    Run(reader);
    return !reader.Failed();
  }

  void Write(SPL::FieldWriter& writer) override { Run(writer); }

  std::vector<TimeReference> GetTimeReferences() override {
    TimeCollector collector;
    Run(collector);
    return collector.references;
  }

 private:
  void Run(auto& s) { static_cast<Element*>(this)->Syntax(s); }
};

}  // namespace SPL_TS::SCTE35

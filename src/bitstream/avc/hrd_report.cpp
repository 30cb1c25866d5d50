/*
 * Turns the results of the HRD check into JSON text: an object `avc` with a list of schedules for
 * each of the two kinds, each schedule with its verdict and its records. The nesting comes from
 * `Objects`, which calls back for the members of each entry, and the `Members` overloads write the
 * fields.
 */
#include "bitstream/avc/hrd_report.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace bitstream {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

template <class T>
void Member(Writer& json, const char* key, T value) {
  json.Key(key);
  // The exact type picks the JSON form. Whatever is neither bool nor double is converted to
  // unsigned 64 bits, so -1 would appear as 18446744073709551615.
  if constexpr (std::is_same_v<T, bool>) {
    json.Bool(value);
  } else if constexpr (std::is_same_v<T, double>) {
    json.Double(value);
  } else {
    json.Uint64(value);
  }
}

void Members(Writer& json, const HrdParametersRecord& record) {
  Member(json, "tc", record.tc);
  Member(json, "cbr_flag", record.cbr_flag);
  Member(json, "low_delay_hrd_flag", record.low_delay_hrd_flag);
  Member(json, "BitRate", record.BitRate);
  Member(json, "CpbSize", record.CpbSize);
  Member(json, "n", record.n);
}

void Members(Writer& json, const BufferingPeriodRecord& record) {
  Member(json, "initial_cpb_removal_delay", record.initial_cpb_removal_delay);
  Member(json, "initial_cpb_removal_delay_offset", record.initial_cpb_removal_delay_offset);
  Member(json, "n", record.n);
}

void Members(Writer& json, const AccessUnitRecord& record) {
  Member(json, "tai", record.tai);
  Member(json, "taf", record.taf);
  Member(json, "tr", record.tr);
  Member(json, "b", record.b);
  Member(json, "n", record.n);
}

void Members(Writer& json, const ChartPoint& point) {
  Member(json, "t", point.t);
  Member(json, "b", point.b);
}

/// An array of objects, unless it is empty.
void Objects(Writer& json, const char* key, const auto& records, auto&& members) {
  // The key is left out as well, so a consumer must take a missing list as an empty one.
  if (records.empty()) return;
  json.Key(key);
  json.StartArray();
  for (const auto& record : records) {
    json.StartObject();
    members(record);
    json.EndObject();
  }
  json.EndArray();
}

void Schedules(Writer& json, const char* key, const std::deque<AvcLeakyBucket>& schedules) {
  const auto members = [&](const auto& record) { Members(json, record); };
  // Lives outside the callback, so it counts through the list and starts at 0 again for the next.
  uint64_t index = 0;
  Objects(json, key, schedules, [&](const AvcLeakyBucket& model) {
    // Clear flags alone do not make a schedule valid; it must also have been checked.
    Member(json, "valid", model.checked() && model.queue.flags() == 0);
    Member(json, "SchedSelIdx", index++);
    Objects(json, "hrd_parameters", model.hrd_parameters, members);
    Objects(json, "buffering_period", model.buffering_period, members);
    Objects(json, "access_unit", model.access_unit, members);
    Objects(json, "chart", model.chart, members);
  });
}

}  // namespace

std::string AvcHrdReport(const std::deque<AvcLeakyBucket>& nal_hrd, const std::deque<AvcLeakyBucket>& vcl_hrd) {
  if (nal_hrd.empty() && vcl_hrd.empty()) return "null";
  rapidjson::StringBuffer text;
  Writer json(text);
  json.StartObject();
  json.Key("avc");
  json.StartObject();
  Schedules(json, "nal_hrd", nal_hrd);
  Schedules(json, "vcl_hrd", vcl_hrd);
  json.EndObject();
  json.EndObject();
  // The returned string copies the characters before `text` is destroyed.
  return {text.GetString(), text.GetSize()};
}

}  // namespace bitstream

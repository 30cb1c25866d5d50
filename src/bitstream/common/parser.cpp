/*
 * Handles arguments, parameters and event delivery for the push parsers. PutData hands a checked
 * unit to the derived Put; while the handler runs inside Deliver, GetData and SR_PARAM_HEADERS
 * answer with the delivered unit and its parsed form, and afterwards both are withdrawn.
 */
#include "bitstream/common/parser.h"

namespace bitstream {

Result ParserBase::PutData(const ParserUnit* unit, int32_t flags) {
  if (!unit || flags != 0) return kNullArgument;
  return CatchOutOfMemory([&] { return Put(*unit); });
}

Result ParserBase::GetData(ParserUnit* unit, uint32_t format_class) {
  // Compared as signed, so 0x40000000 to 0x7FFFFFFF pass and values with the top bit set are
  // refused.
  if (!unit || static_cast<int32_t>(format_class) < static_cast<int32_t>(kFormatClass)) return kNullArgument;
  return output_ ? Answer(*unit, *output_) : kNotAvailable;
}

int32_t ParserBase::Deliver(const ParserUnit& unit, const void* parsed) {
  // The destructor clears both pointers even when the handler throws, because they refer to
  // objects of Deliver's caller.
  struct Withdraw {
    ParserBase& parser;
    ~Withdraw() {
      parser.output_ = nullptr;
      parser.parsed_ = nullptr;
    }
  } const withdraw{*this};
  output_ = &unit;
  parsed_ = parsed;
  return Raise(SR_EVENT_HAVE_DATA);
}

Result ParserBase::SetParamI64(uint32_t id, uint64_t value) {
  // Readers see this value only after LatchPosition, since GetParamI64 answers unit_position_.
  return id == SR_PARAM_POSITION ? Keep(next_position_, value) : WithClientValues::SetParamI64(id, value);
}

Result ParserBase::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  return id == SR_PARAM_HEADERS ? AnswerObject(first, second, parsed_)
                                : WithClientValues::GetParamPair(id, first, second);
}

Result ParserBase::GetParamI64(uint32_t id, uint64_t& value) {
  return id == SR_PARAM_POSITION ? Answer(value, unit_position_) : WithClientValues::GetParamI64(id, value);
}

Result ParserBase::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_FORMAT ? Answer(value, format_) : WithClientValues::GetParamI32(id, value);
}

}  // namespace bitstream

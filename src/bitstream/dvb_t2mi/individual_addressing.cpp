/*
 * Walks a payload of function records addressed to single transmitters.
 * IndividualAddressing::Syntax opens a byte-counted region and lists the entries in it; an entry's
 * Syntax walks the transmitter identifier, opens a second region for its loop and has ReadFunction
 * supply the records. ReadFunction peeks at tag and length to choose a class, and the new object
 * then walks the record from its tag. T2MI_function::Walk handles the two bytes that all records
 * share and leaves the body to the Syntax of the derived class.
 */
#include "bitstream/dvb_t2mi/individual_addressing.h"

#include <algorithm>
#include <utility>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"
#include "bitstream/dvb_t2mi/t2mi_packet.h"

namespace bitstream {
namespace {

using FunctionMaker = std::shared_ptr<T2MI_function> (*)();

template <class Function>
std::shared_ptr<T2MI_function> Make() {
  return std::make_shared<Function>();
}

// One row per class, with the tag taken from the class itself, so that tag and maker cannot drift
// apart.
template <class... Functions>
constexpr std::pair<uint8_t, FunctionMaker> kFunctionsOf[] = {{Functions::kFunctionTag, Make<Functions>}...};

// A class missing from this list counts as an unknown tag, and its records are skipped on reading.
constexpr auto& kFunctions =
    kFunctionsOf<tx_time_offset_function, tx_frequency_offset_function, tx_power_function, private_data_function,
                 cell_id_function, enable_function, bandwidth_function, tx_PAPR_function, tx_MISO_function>;

/// The record at the cursor. One whose tag has no class is stepped over and gives null, as does one that fails,
/// whose failure then ends the list.
std::shared_ptr<T2MI_function> ReadFunction(Pass& s, BitstreamContext& context) {
  // Peeking leaves the cursor on the tag, because the object's Walk reads both header bytes again.
  const std::optional<uint32_t> tag = PeekTag(context, "function_tag", 0, 8);
  if (!tag) return nullptr;
  std::shared_ptr<T2MI_function> function = CreateT2miFunction(static_cast<uint8_t>(*tag));
  if (s.reading_json()) return function;

  const std::optional<uint32_t> length = PeekTag(context, "", 8, 8);
  if (!length) return nullptr;
  if (!function) {
    s.RequireGe("function_length", *length, FIELD(2));
    // The length includes the header, so the skip starts at the tag: a length of 5 moves 40 bits.
    // A length beyond the bytes left moves nothing.
    if (s.ok() && *length <= BytesLeft(context)) SkipBits(context, uint64_t{*length} * 8);
    return nullptr;  // Cut short, if it has not moved.
  }
  // A length of 0 or 1 still grants the two header bytes, so that Walk can read the length and
  // fail it by its own check.
  if (const Result result = ReadWithin(context, std::max<size_t>(*length, T2MI_function::kHeaderSize), *function)) {
    s.Fail(result);
    return nullptr;
  }
  return function;
}

}  // namespace

std::shared_ptr<T2MI_function> CreateT2miFunction(uint8_t function_tag) {
  for (const auto& [tag, make] : kFunctions) {
    if (tag == function_tag) return make();
  }
  return nullptr;
}

void T2MI_function::Walk(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(8, FIELD(function_tag));
  s.Bits(8, FIELD(function_length));
  s.RequireGe(FIELD(function_length), FIELD(2));
  // The two bytes already walked count in `function_length`: a length of 5 leaves a body of 3
  // bytes.
  const Pass::Region body = s.Within(8, FIELD(function_length), {.extra = kHeaderSize});
  s.OnOverrun(kBadData);  // A body longer than its record.
  Syntax(s);
}

void tx_time_offset_function::Syntax(Pass& s) { s.Bits(16, FIELD(time_offset)); }

void tx_frequency_offset_function::Syntax(Pass& s) { s.Bits(24, FIELD(frequency_offset)); }

void tx_power_function::Syntax(Pass& s) { s.Bits(16, FIELD(tx_power)); }

void private_data_function::Syntax(Pass& s) { s.Rest(FIELD(private_data)); }

void cell_id_function::Syntax(Pass& s) {
  s.Bits(16, FIELD(cell_id));
  s.Bits(1, FIELD(wait_for_enable_flag));
  T2miReserved(s, 7);
}

void enable_function::Syntax(Pass& s) { s.Rest(FIELD(enabled_function_tag)); }

void bandwidth_function::Syntax(Pass& s) {
  s.Bits(7, FIELD(ch_bandwidth));
  s.Bits(1, FIELD(wait_for_enable_flag));
}

void tx_PAPR_function::Syntax(Pass& s) {
  s.Bits(5, FIELD(ACE_gain));
  s.Bits(3, FIELD(ACE_maximal_extension));
  s.Bits(7, FIELD(ACE_clipping_threshold));
  T2miReserved(s, 1);
}

void tx_MISO_function::Syntax(Pass& s) {
  s.Bits(1, FIELD(MISO_group));
  T2miReserved(s, 7);
}

void IndividualAdressingData::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  s.Bits(16, FIELD(tx_identifier));
  // This region is what ends the list below, which itself has no count.
  const Pass::Region loop = s.Length(8, FIELD(function_loop_length));
  s.Objects(FIELD(function), kToEnd, [&](BitstreamContext& context) { return ReadFunction(s, context); });
}

void IndividualAddressing::Syntax(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  T2miReserved(s, 8);
  const Pass::Region entries = s.Length(8, FIELD(individual_addressing_length));
  s.List(FIELD(individual_addressing_data), kToEnd);
}

}  // namespace bitstream

/*
 * Codes the fixed-value fields and the quantiser matrices of MPEG-2 headers, and raises kBadData
 * where a value breaks its rule.
 */
#include "bitstream/mpeg2v/syntax.h"

namespace bitstream::mpeg2v {
namespace {

/// H.262 6.3.11.
constexpr unsigned kIntraDcWeight = 8;

// The value starts out as the required one, so a pass that writes emits it, while a reading pass
// replaces it before the check.
void FixedField(CodecPass& s, unsigned bits, const char* field, const char* name, unsigned required) {
  unsigned value = required;
  s.Bits(bits, field, value);
  SYNTAX_REQUIRE_THAT(s, value == required, kBadData, "%s(%u) == %s(%u)", field, value, name, required);
}

}  // namespace

void StartCode(CodecPass& s, const char* name, Mpeg2StartCode code) {
  FixedField(s, 8, "startcode_suffix", name, code);
}

void ExtensionStart(CodecPass& s, const char* name, Mpeg2ExtensionId id) {
  StartCode(s, FIELD(MPEG2_STARTCODE_EXTENSION));
  FixedField(s, 4, "extension_start_code_identifier", name, id);
}

void MarkerBit(CodecPass& s) { FixedField(s, 1, "marker_bit", FIELD(1)); }

void NonIntraMatrix(CodecPass& s, const char* name, Mpeg2Matrix& matrix) {
  for (uint8_t& weight : matrix) {
    s.Bits(8, name, weight);
    SYNTAX_REQUIRE_THAT(s, weight != 0, kBadData, "%s[n](0) != 0(0)", name);
  }
}

// The shared loop runs first and refuses zero weights; only then is the first entry held to 8.
void IntraMatrix(CodecPass& s, const char* name, Mpeg2Matrix& matrix) {
  NonIntraMatrix(s, name, matrix);
  SYNTAX_REQUIRE_THAT(s, matrix[0] == kIntraDcWeight, kBadData, "%s[0](%u) == 8(8)", name, matrix[0]);
}

}  // namespace bitstream::mpeg2v

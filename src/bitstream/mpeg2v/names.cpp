/*
 * Turns a start code or an extension identifier into a fixed English name. A unit whose start code
 * announces an extension is named after its identifier, and other units are named after the start
 * code alone. The texts are string literals, so a caller may keep the pointer and must not free
 * it.
 */
#include "bitstream/mpeg2v/names.h"

#include <iterator>

#include "bitstream/mpeg2v/syntax.h"

namespace bitstream {
namespace {

struct StartCodeRange {
  uint32_t last;
  const char* name;
};

// Sorted by `last`, because the lookup takes the first row whose bound reaches the code. Each row
// thus starts one past the row before it: 0x42 passes the picture row and stops at "Slice", and
// 0xB0 shares the row of 0xB1.
constexpr StartCodeRange kStartCodes[] = {
    {MPEG2_STARTCODE_PIC, "Picture Header"},
    {MPEG2_STARTCODE_SLICE_LAST, "Slice"},
    {0xB1, "Reserved"},
    {MPEG2_STARTCODE_USER_DATA, "User Data"},
    {MPEG2_STARTCODE_SEQ_HEADER, "Sequence Header"},
    {MPEG2_STARTCODE_SEQ_ERROR, "Sequence Error"},
    {MPEG2_STARTCODE_EXTENSION, "Extension"},
    {0xB6, "Reserved"},
    {MPEG2_STARTCODE_SEQ_END, "Sequence End"},
    {MPEG2_STARTCODE_GROUP, "Group of Picture Header"},
    {0xFF, "System"},
};

constexpr const char* kExtensions[16] = {
    "Reserved",
    "Sequence Extension",
    "Sequence Display Extension",
    "Quant Matrix Extension",
    "Copyright Extension",
    "Sequence Scalable Extension",
    "Reserved",
    "Picture Display Extension",
    "Picture Coding Extension",
    "Picture Spatial Scalable Extension",
    "Picture Temporal Scalable Extension",
    "Camera Parameters Extension",
    "ITU-T Extension",
    "Reserved",
    "Reserved",
    "Reserved",
};

}  // namespace

const char* mpeg2_startcode_name(uint32_t start_code) {
  for (const StartCodeRange& range : kStartCodes) {
    if (start_code <= range.last) return range.name;
  }
  // Reached by values above 0xFF, which do not fit the one byte of a start code.
  return "UNKNOWN";
}

const char* mpeg2_extension_name(uint32_t extension_id) {
  return extension_id < std::size(kExtensions) ? kExtensions[extension_id] : "UNKNOWN";
}

const char* mpeg2_unit_name(const mpeg2_unit* unit) {
  if (!unit) return "";
  return unit->start_code == MPEG2_STARTCODE_EXTENSION ? mpeg2_extension_name(unit->extension_id)
                                                       : mpeg2_startcode_name(unit->start_code);
}

}  // namespace bitstream

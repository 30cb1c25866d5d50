#include "spl/aac/program_config.h"

#include <span>

namespace SPL_AAC {
namespace {

// States the syntax once for both directions: `field(member, width)` reads or writes, `align()` moves to a byte.
void Syntax(auto& pce, auto field, auto align) {
  field(pce.element_instance_tag, 4);
  field(pce.object_type, 2);
  field(pce.sampling_frequency_index, 4);
  field(pce.front.count, 4);
  field(pce.side.count, 4);
  field(pce.back.count, 4);
  field(pce.lfe.count, 2);
  field(pce.assoc_data.count, 3);
  field(pce.valid_cc.count, 4);
  field(pce.mono_mixdown_present, 1);
  if (pce.mono_mixdown_present) field(pce.mono_mixdown_element_number, 4);
  field(pce.stereo_mixdown_present, 1);
  if (pce.stereo_mixdown_present) field(pce.stereo_mixdown_element_number, 4);
  field(pce.matrix_mixdown_idx_present, 1);
  if (pce.matrix_mixdown_idx_present) {
    field(pce.matrix_mixdown_idx, 2);
    field(pce.pseudo_surround_enable, 1);
  }
  for (auto* list : {&pce.front, &pce.side, &pce.back, &pce.lfe, &pce.assoc_data, &pce.valid_cc}) {
    for (auto& element : std::span(list->elements).first(list->count)) {
      if (list != &pce.lfe && list != &pce.assoc_data) field(element.flag, 1);
      field(element.tag_select, 4);
    }
  }
  align();
  field(pce.comment_field_bytes, 8);
  for (auto& byte : std::span(pce.comment_field_data).first(pce.comment_field_bytes)) field(byte, 8);
}

}  // namespace

bool ProgramConfigElement::Read(SPL::BitstreamReader& bits) {
  Syntax(
      *this, [&](uint8_t& value, int width) { bits.Read(value, width); }, [&] { bits.ByteAlign(); });
  return !bits.HasError() && GetChannelCount() != 0;
}

void ProgramConfigElement::Write(SPL::BitstreamWriter& bits) const {
  Syntax(
      *this, [&](uint8_t value, int width) { bits.PutBits(value, width); },
      [&] { bits.PutBits(0, -bits.GetBitsWritten() % 8); });
}

uint8_t ProgramConfigElement::GetChannelCount() const {
  uint8_t channels = lfe.count;
  for (const ElementList* list : {&front, &side, &back}) {
    for (const Element& element : std::span(list->elements).first(list->count)) channels += 1 + element.flag;
  }
  return channels;
}

}  // namespace SPL_AAC

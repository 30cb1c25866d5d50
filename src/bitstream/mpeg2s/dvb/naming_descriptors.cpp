#include "bitstream/mpeg2s/dvb/naming_descriptors.h"

namespace bitstream {

void NetworkNameDescriptor::Syntax(Pass& s) { s.Text(FIELD(network_name), kToEnd); }

void BouquetNameDescriptor::Syntax(Pass& s) {
  s.Text(FIELD(bouquet_name), kToEnd);
  if (s.reading_json()) descriptor_length = static_cast<uint8_t>(bouquet_name.size());
}

void ServiceDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(service_type));
  s.CountedText(8, FIELD(service_provider_name_length), FIELD(service_provider_name));
  s.CountedText(8, FIELD(service_name_length), FIELD(service_name));
}

void MultilingualName::Syntax(Pass& s) {
  s.Bits(24, FIELD(ISO_639_language_code));
  s.CountedText(8, FIELD(name_length), FIELD(name_text));
}

void MultilingualServiceNameDescriptor::Name::Syntax(Pass& s) {
  s.Bits(24, FIELD(ISO_639_language_code));
  s.CountedText(8, FIELD(service_provider_name_length), FIELD(service_provider_name_text));
  s.CountedText(8, FIELD(service_name_length), FIELD(service_name_text));
}

Result MultilingualServiceNameDescriptor::ReadName(BitstreamContext& context, Name& name) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { name.Syntax(s); });
}

Result MultilingualServiceNameDescriptor::VisitName(BitstreamContext& context, Name& name) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "name", [&](Pass& s) { name.Syntax(s); });
}

void MultilingualServiceNameDescriptor::Syntax(Pass& s) { s.List(FIELD(names), kToEnd, {.item = "name"}); }

}  // namespace bitstream

/*
 * Lays out the descriptors for DVB-J and DVB-HTML applications. Strings with something behind them
 * carry an 8-bit length, while a trailing one takes the rest of the descriptor and so has to stay
 * last.
 */
#include "bitstream/mpeg2s/ait/java_html_descriptors.h"

namespace bitstream {

void DvbJApplicationDescriptor::Syntax(Pass& s) {
  s.List(FIELD(parameters), kToEnd, {.item = "parameter"},
         [&](Parameter& entry) { s.CountedBytes(8, FIELD(entry.parameter_length), FIELD(entry.parameter_byte)); });
}

void DvbJApplicationLocationDescriptor::Syntax(Pass& s) {
  s.CountedBytes(8, FIELD(base_directory_length), FIELD(base_directory));
  s.CountedBytes(8, FIELD(classpath_extension_length), FIELD(classpath_extension));
  s.Rest(FIELD(initial_class));
}

void DvbHtmlApplicationDescriptor::Syntax(Pass& s) {
  // Not a region: the byte that an odd set length leaves over is the first of the parameter.
  if (s.measuring()) {
    // Each identifier takes two bytes: 127 of them give 254, but 128 give 256, which the 8-bit
    // length cannot hold.
    const size_t bytes = 2 * application_ids.size();
    if (bytes > 0xFF) return s.Fail(kBadData);
    appid_set_length = static_cast<uint8_t>(bytes);
  }
  s.Bits(8, FIELD(appid_set_length));
  // The division rounds down: a set length of 5 gives two identifiers, and the fifth byte goes to
  // `parameter`.
  s.Values(16, FIELD(application_ids), Extent(appid_set_length / 2));
  s.Rest(FIELD(parameter));
}

void DvbHtmlApplicationLocationDescriptor::Syntax(Pass& s) {
  s.CountedBytes(8, FIELD(physical_root_length), FIELD(physical_root));
  s.Rest(FIELD(initial_path));
}

void DvbHtmlApplicationBoundaryDescriptor::Syntax(Pass& s) {
  s.CountedBytes(8, FIELD(label_length), FIELD(label));
  s.Rest(FIELD(regular_expression));
}

}  // namespace bitstream

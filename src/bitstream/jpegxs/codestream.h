// One JPEG XS codestream (ISO/IEC 21122-1, A.2): its header segments, and its slices as plain bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/jpegxs/segments.h"

namespace bitstream::jpegxs {

/// The end is found by `Lcod`: without one, every pass gives `kNotImplemented` behind the header segments.
/// Measure sets `Lcod` and no other length.
struct Codestream : SyntaxObject {
  StartOfCodestream start_of_codestream;
  Capabilities capabilities;
  PictureHeader picture_header;
  ComponentTable component_table;
  WeightsTable weights_table;

  // Each is read only in this order and only once; one that comes otherwise is part of `data`.
  NonlinearityMarker nonlinearity;
  CwdMarker cwd;
  CtsMarker cts;
  CrgMarker crg;
  ExtensionMarker extension;

  /// All up to the EOC. Read copies it only for a caller that has reserved some capacity; it is not printed.
  std::vector<uint8_t> data;
  EndOfCodestream end_of_codestream;

  void Syntax(Pass& s) override;
  bool operator==(const Codestream&) const = default;

 private:
  void ReadData(Pass& s, uint64_t start_bit);
};

}  // namespace bitstream::jpegxs

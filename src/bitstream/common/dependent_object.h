// The base of syntax that cannot be read alone, because fields of the objects around it decide its shape.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

/// Like `SyntaxObject`, but each operation is given the `Parent`.
template <class Parent>
struct DependentObject {
  DependentObject() = default;
  DependentObject(const DependentObject&) = default;
  DependentObject& operator=(const DependentObject&) = default;
  virtual ~DependentObject() = default;

  Result Read(BitstreamContext& context, const Parent& parent) { return Run(Pass::kRead, context, parent); }
  Result Write(BitstreamContext& context, const Parent& parent) { return Run(Pass::kWrite, context, parent); }
  Result Measure(BitstreamContext& context, const Parent& parent) { return Run(Pass::kMeasure, context, parent); }
  Result Visit(BitstreamContext& context, const Parent& parent) { return Run(Pass::kVisit, context, parent); }

  virtual void Syntax(Pass& s, const Parent& parent) = 0;

  bool operator==(const DependentObject&) const = default;

 private:
  Result Run(Pass::Kind kind, BitstreamContext& context, const Parent& parent) {
    Pass pass(kind, context);
    Syntax(pass, parent);
    return pass.result();
  }
};

/// Whether the pass renders the object, which must then stay as it is, derived members included.
inline bool IsPrinting(const Pass& s) { return s.visiting() && !s.reading_json(); }

}  // namespace bitstream

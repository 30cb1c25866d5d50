// The marker segments of a JPEG XS codestream (ISO/IEC 21122-1, Annex A).
//
// Length fields are written as they are held. A table takes the size that its count gives it, except when printed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bitstream/common/dependent_object.h"

namespace bitstream::jpegxs {

struct Codestream;

enum Marker : uint16_t {
  SOC = 0xFF10,
  EOC = 0xFF11,
  PIH = 0xFF12,
  CDT = 0xFF13,
  WGT = 0xFF14,
  COM = 0xFF15,
  NLT = 0xFF16,
  CWD = 0xFF17,
  CTS = 0xFF18,
  CRG = 0xFF19,
  SLH = 0xFF20,
  CAP = 0xFF50,
};

inline constexpr unsigned kMarkerSize = 2;

using JxsStream = DependentObject<Codestream>;

struct Segment : JxsStream {
  uint16_t marker;  ///< What Read found; the other passes use the class's code.

  Marker code() const { return code_; }
  void Syntax(Pass& s, const Codestream& codestream) final;
  bool operator==(const Segment&) const = default;

 protected:
  Segment(const char* name, Marker code) : marker(code), name_(name), code_(code) {}
  /// What follows the marker.
  virtual void Body(Pass&, const Codestream&) {}

 private:
  std::string_view name_;
  Marker code_;
};

/// A segment that a codestream may lack.
struct OptionalSegment : Segment {
  bool present{};  ///< Set by the codestream's Read and followed by its other passes.

  bool operator==(const OptionalSegment&) const = default;

 protected:
  using Segment::Segment;
};

struct StartOfCodestream : Segment {
  StartOfCodestream() : Segment(FIELD(SOC)) {}
  bool operator==(const StartOfCodestream&) const = default;
};

struct EndOfCodestream : Segment {
  EndOfCodestream() : Segment(FIELD(EOC)) {}
  bool operator==(const EndOfCodestream&) const = default;
};

struct Capabilities : Segment {
  uint16_t Lcap{};
  std::vector<uint8_t> cap;  ///< One entry for each bit.

  Capabilities() : Segment(FIELD(CAP)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const Capabilities&) const = default;
};

struct PictureHeader : Segment {
  uint16_t Lpih{};
  uint32_t Lcod{};  ///< The bytes from SOC to EOC, with both; 0 if not given.
  uint16_t Ppih{};
  uint16_t Plev{};
  uint16_t Wf{};
  uint16_t Hf{};
  uint16_t Cw{};
  uint16_t Hsl{};
  uint8_t Nc{};  ///< The number of components.
  uint8_t Ng{};
  uint8_t Ss{};
  uint8_t Bw{};
  uint8_t Fq{};
  uint8_t Br{};
  uint8_t Fslc{};
  uint8_t Ppoc{};
  uint8_t Cpih{};
  uint8_t NLx{};
  uint8_t NLy{};
  uint8_t Lh{};
  uint8_t Rl{};
  uint8_t Qpih{};
  uint8_t Fs{};
  uint8_t Rm{};
  bool Lcod_signalled{};  ///< Set by Read.

  PictureHeader() : Segment(FIELD(PIH)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const PictureHeader&) const = default;
};

struct ComponentTable : Segment {
  uint16_t Lcdt{};
  std::vector<uint8_t> B;   ///< Bit depths.
  std::vector<uint8_t> sx;  ///< Subsampling factors.
  std::vector<uint8_t> sy;

  ComponentTable() : Segment(FIELD(CDT)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const ComponentTable&) const = default;
};

struct WeightsTable : Segment {
  uint16_t Lwgt{};
  std::vector<uint8_t> G;
  std::vector<uint8_t> P;
  int32_t band_count{};  ///< Set by Read.

  WeightsTable() : Segment(FIELD(WGT)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const WeightsTable&) const = default;
};

struct NonlinearityMarker : OptionalSegment {
  enum Type : uint8_t { kQuadratic = 1, kExtended = 2 };

  uint16_t Lnlt{};
  uint8_t Tnlt{};
  uint8_t sigma{};
  uint16_t alpha{};
  uint32_t T1{};
  uint32_t T2{};
  uint8_t E{};

  NonlinearityMarker() : OptionalSegment(FIELD(NLT)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const NonlinearityMarker&) const = default;
};

struct CwdMarker : OptionalSegment {
  uint16_t Lcwd{};
  uint8_t Sd{};

  CwdMarker() : OptionalSegment(FIELD(CWD)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const CwdMarker&) const = default;
};

struct CtsMarker : OptionalSegment {
  uint16_t Lcts{};
  uint8_t Cf{};
  uint8_t e1{};
  uint8_t e2{};

  CtsMarker() : OptionalSegment(FIELD(CTS)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const CtsMarker&) const = default;
};

struct CrgMarker : OptionalSegment {
  uint16_t Lcrg{};
  std::vector<uint16_t> Xcrg;
  std::vector<uint16_t> Ycrg;

  CrgMarker() : OptionalSegment(FIELD(CRG)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const CrgMarker&) const = default;
};

struct ExtensionMarker : OptionalSegment {
  uint16_t Lcom{};
  uint16_t Tcom{};
  std::vector<uint8_t> Dcom;

  ExtensionMarker() : OptionalSegment(FIELD(COM)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const ExtensionMarker&) const = default;
};

struct SliceHeader : Segment {
  uint16_t Lslh{};
  uint16_t Yslh{};

  SliceHeader() : Segment(FIELD(SLH)) {}
  void Body(Pass& s, const Codestream& codestream) override;
  bool operator==(const SliceHeader&) const = default;
};

}  // namespace bitstream::jpegxs

/*
 * Defines the fields of each marker segment once, for reading, writing, measuring and printing
 * alike. `Segment::Syntax` handles the marker and passes on to the `Body` of the segment at hand,
 * and the table helpers keep vectors and counts in step. Several bodies take the component count
 * from the codestream's picture header, which therefore has to be processed before them.
 */
#include "bitstream/jpegxs/segments.h"

#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/jpegxs/codestream.h"

namespace bitstream::jpegxs {
namespace {

/// Calls `row` with each index below `count`, and drops what the tables hold beyond it.
void Rows(Pass& s, size_t count, auto&& row, auto&... tables) {
  // This only shortens the tables; growth is left to `Entry`, so a large count in a short input
  // does not allocate entries that were never read. Printing leaves the object unchanged.
  if (s.ok() && !IsPrinting(s)) (tables.resize(std::min(count, tables.size())), ...);
  for (size_t index = 0; index < count && s.ok(); ++index) row(index);
}

/// One entry, which the table gains only once the pass has got that far. One that it lacks counts as 0.
template <class T>
T Entry(Pass& s, unsigned bits, const char* name, std::vector<T>& table, size_t index) {
  T value = index < table.size() ? table[index] : 0;
  s.Bits(bits, name, value);
  if (s.ok() && !IsPrinting(s)) {
    // The maximum keeps later entries when an existing one is overwritten.
    table.resize(std::max(index + 1, table.size()));
    table[index] = value;
  }
  return value;
}

/// A table without a count of its own, of which Read takes `coded_count` entries.
void PlainTable(Pass& s, unsigned bits, const char* name, std::vector<uint8_t>& table, size_t coded_count) {
  const auto entry = [&](size_t index) { Entry(s, bits, name, table, index); };
  // Passes other than Read go by the table itself, so a length field that disagrees with it does
  // not change how many entries are coded.
  Rows(s, s.reading() ? coded_count : table.size(), entry, table);
}

}  // namespace

void Segment::Syntax(Pass& s, const Codestream& codestream) {
  if (!s.ok()) return;
  s.LogAs(log_sources::kJpegxsHeaders);
  uint16_t coded = code_;
  s.Bits(16, "marker", coded);
  // Stored before the check, so that after a mismatch `marker` still shows what was found.
  if (!IsPrinting(s)) marker = s.reading() ? coded : uint16_t{code_};
  s.RequireEq(FIELD(marker), name_.data(), code_);
  Body(s, codestream);
}

void Capabilities::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lcap));
  s.RequireGe(FIELD(Lcap), FIELD(2));
  // `Lcap` counts its own two bytes: a value of 4 leaves 2 bytes, thus 16 one-bit entries.
  PlainTable(s, 1, FIELD(cap), 8 * (Lcap - 2));
}

void PictureHeader::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lpih));
  s.RequireEq(FIELD(Lpih), FIELD(26));
  s.Bits(32, FIELD(Lcod));
  s.Bits(16, FIELD(Ppih));
  s.Bits(16, FIELD(Plev));
  s.Bits(16, FIELD(Wf));
  s.Bits(16, FIELD(Hf));
  s.Bits(16, FIELD(Cw));
  s.Bits(16, FIELD(Hsl));
  s.Bits(8, FIELD(Nc));
  s.Bits(8, FIELD(Ng));
  s.Bits(8, FIELD(Ss));
  s.Bits(8, FIELD(Bw));
  s.Bits(4, FIELD(Fq));
  s.Bits(4, FIELD(Br));
  s.Bits(1, FIELD(Fslc));
  s.Bits(3, FIELD(Ppoc));
  s.Bits(4, FIELD(Cpih));
  s.Bits(4, FIELD(NLx));
  s.Bits(4, FIELD(NLy));
  s.Bits(1, FIELD(Lh));
  s.Bits(1, FIELD(Rl));
  s.Bits(2, FIELD(Qpih));
  s.Bits(2, FIELD(Fs));
  s.Bits(2, FIELD(Rm));
  // Kept apart from `Lcod` because measuring overwrites that field, while `Codestream::Syntax`
  // needs to know whether the stream gave a length.
  if (s.reading() && s.ok()) Lcod_signalled = Lcod != 0;
}

void ComponentTable::Body(Pass& s, const Codestream& codestream) {
  const unsigned Nc = codestream.picture_header.Nc;
  s.Bits(16, FIELD(Lcdt));
  // Each component takes a byte of depth and two 4-bit factors, so three components give 2 * 3 + 2
  // = 8.
  s.RequireEq(FIELD(Lcdt), "2*Nc + 2", 2 * Nc + 2);
  const auto component = [&](size_t c) {
    Entry(s, 8, "B[c]", B, c);
    Entry(s, 4, "sx[c]", sx, c);
    Entry(s, 4, "sy[c]", sy, c);
  };
  Rows(s, Nc, component, B, sx, sy);
}

void WeightsTable::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lwgt));
  s.Require(Lwgt > 4, "Lwgt(%u) > 2+1+1(4)", Lwgt);
  // Two bytes for each band behind the length field: an `Lwgt` of 32 gives 15 bands.
  if (s.reading() && s.ok()) band_count = (Lwgt - 2) / 2;
  const auto band = [&](size_t b) {
    s.RequireLe("G[b]", Entry(s, 8, "G[b]", G, b), FIELD(15));
    Entry(s, 8, "P[b]", P, b);
  };
  // The count is signed, and a negative one would become huge as a `size_t`.
  Rows(s, std::max(band_count, 0), band, G, P);
}

void NonlinearityMarker::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lnlt));
  s.Require(Lnlt == 5 || Lnlt == 12, "Lnlt == 5 || Lnlt == 12(false) == true");
  s.Bits(8, FIELD(Tnlt));
  s.Require(Tnlt == kQuadratic || Tnlt == kExtended, "Tnlt == 1 || Tnlt == 2(false) == true");
  // The quadratic form takes 2 + 1 + 2 = 5 bytes and the extended one 2 + 1 + 4 + 4 + 1 = 12,
  // which are the two lengths admitted above.
  if (Tnlt == kQuadratic) {
    s.Bits(1, FIELD(sigma));
    s.Bits(15, FIELD(alpha));
  } else if (Tnlt == kExtended) {
    s.Bits(32, FIELD(T1));
    s.Bits(32, FIELD(T2));
    s.Bits(8, FIELD(E));
  }
}

void CwdMarker::Body(Pass& s, const Codestream& codestream) {
  s.Bits(16, FIELD(Lcwd));
  s.RequireEq(FIELD(Lcwd), FIELD(3));
  s.Bits(8, FIELD(Sd));
  // Four components allow 1 to 3. With one component or none the upper bound is 0, so no value
  // fits.
  s.RequireRange(FIELD(Sd), FIELD(1), "Nc-1", std::max(codestream.picture_header.Nc - 1, 0));
}

void CtsMarker::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lcts));
  s.RequireEq(FIELD(Lcts), FIELD(4));
  s.Reserved(4, 0);
  s.Bits(4, FIELD(Cf));
  s.Bits(4, FIELD(e1));
  s.Bits(4, FIELD(e2));
}

void CrgMarker::Body(Pass& s, const Codestream& codestream) {
  s.Bits(16, FIELD(Lcrg));
  s.RequireGe(FIELD(Lcrg), FIELD(6));
  const auto component = [&](size_t c) {
    Entry(s, 16, "Xcrg[c]", Xcrg, c);
    Entry(s, 16, "Ycrg[c]", Ycrg, c);
  };
  Rows(s, codestream.picture_header.Nc, component, Xcrg, Ycrg);
}

void ExtensionMarker::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lcom));
  s.RequireGe(FIELD(Lcom), FIELD(4));
  s.Bits(16, FIELD(Tcom));
  // The two fields before the data account for 4 bytes, so an `Lcom` of 10 leaves 6.
  PlainTable(s, 8, FIELD(Dcom), Lcom - 4);
}

void SliceHeader::Body(Pass& s, const Codestream&) {
  s.Bits(16, FIELD(Lslh));
  s.RequireEq(FIELD(Lslh), FIELD(4));
  s.Bits(16, FIELD(Yslh));
}

}  // namespace bitstream::jpegxs

/*
 * Describes the header and VAUX blocks of a DIF sequence once, for every kind of pass: the same
 * `Syntax` serves reading, writing and JSON. Each block starts with the shared identifier from
 * `DvSection::Syntax`, and its fields and filler add up to `kDvBlockSize`. A table indexed by SCT
 * gives section names and sizes.
 */
#include "bitstream/dv/sections.h"

#include <algorithm>
#include <iterator>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

struct SectionKind {
  const char* name = "";
  uint32_t blocks = 0;
};

// Indexed by `DvSectionType`, so the order must match the enum.
constexpr SectionKind kSections[] = {{"Header", 1}, {"Subcode", 2}, {"VAUX", 3}, {"Audio", 9}, {"Video", 135}};

SectionKind KindOf(uint8_t type) { return type < std::size(kSections) ? kSections[type] : SectionKind{}; }

// 3 identifier bytes, 5 of fields and these 72 make 80.
constexpr size_t kHeaderReservedSize = 72;
constexpr unsigned kPacksPerBlock = 15;

struct PackPlace {
  unsigned block;
  unsigned position;
};

/// Of the source pack, in even and in odd DIF sequences. The source control pack follows it.
constexpr PackPlace kSourcePlaces[] = {{2, 9}, {0, 0}};

/// The packs of a section share one "pack_header" in JSON, which therefore says nothing about this one.
void PackInSection(Pass& s, DvPack& pack) {
  const uint8_t header = pack.pack_header;
  s.Nested(pack);
  if (s.reading_json()) pack.pack_header = header;
}

}  // namespace

uint64_t dv_section_size(uint8_t section_type) { return uint64_t{KindOf(section_type).blocks} * kDvBlockSize; }

const char* dv_section_name(uint8_t section_type) { return KindOf(section_type).name; }

void DvSection::Syntax(Pass& s) {
  s.LogAs(log_sources::kDvHeaders);
  s.Bits(3, FIELD(SCT));
  s.Reserved(1);
  s.Bits(4, FIELD(Arb));
  s.Bits(4, FIELD(Dseq));
  s.Bits(1, FIELD(FSC));
  s.Bits(1, FIELD(FSP));
  s.Reserved(2);
  s.Bits(8, FIELD(DBN));
}

void DvHeaderSection::Syntax(Pass& s) {
  DvSection::Syntax(s);
  s.Bits(1, FIELD(DSF));
  s.RequireEq("reserved", s.Reserved(1, 0), FIELD(0));
  s.Reserved(6 + 5);
  s.Bits(3, FIELD(APT));
  s.Bits(1, FIELD(TF1));
  s.Reserved(4);
  s.Bits(3, FIELD(AP1));
  s.Bits(1, FIELD(TF2));
  s.Reserved(4);
  s.Bits(3, FIELD(AP2));
  s.Bits(1, FIELD(TF3));
  s.Reserved(4);
  s.Bits(3, FIELD(AP3));
  s.Stuffing(s.reading() ? std::min(kHeaderReservedSize, s.BytesLeft()) : kHeaderReservedSize);
}

void DvVauxSection::Syntax(Pass& s) {
  for (unsigned block = 0; block < kSections[kDvVaux].blocks; ++block) {
    DvSection::Syntax(s);
    // Looked up after the identifier, since `Dseq` comes from it: sequence 4 has the source pack
    // in block 2 at position 9 and the control pack at 10, sequence 5 in block 0 at 0 and 1.
    const PackPlace place = kSourcePlaces[Dseq % 2];
    for (unsigned position = 0; position < kPacksPerBlock; ++position) {
      if (block == place.block && position == place.position) {
        PackInSection(s, source);
      } else if (block == place.block && position == place.position + 1) {
        PackInSection(s, source_control);
      } else {
        NoInfoPack other;
        s.Nested(other);
      }
    }
    // 3 identifier bytes and 15 packs of 5 leave 2 of the 80.
    s.Stuffing(2);
  }
}

}  // namespace bitstream

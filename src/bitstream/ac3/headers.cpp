/*
 * Runs the fields of an AC-3 frame header through a CodecPass, so that one description of the
 * syntax serves reading, sizing and writing. The fields are visited in stream order, and flags met
 * early decide which later ones exist. The entry points that read leave at the first failure, and
 * otherwise derive rates, frame size and channel count; sizing and writing derive nothing.
 * Syncinfo has to be read before bsi, because its read clears the whole record.
 */
#include "bitstream/ac3/headers.h"

#include "standards/ac3.h"

namespace bitstream {
namespace {

constexpr uint8_t kNormalBsid = 8;
constexpr uint8_t kAlternateBsid = 6;

// acmod (Table 5.8).
constexpr uint8_t kDualMono = 0;
constexpr uint8_t kMono = 1;
constexpr uint8_t kStereo = 2;
constexpr uint8_t kCentreBit = 1;
constexpr uint8_t kSurroundBit = 4;
using standards::ac3::kFullBandwidthChannels;

// Bits of acmod tell which levels are sent: 7 has both the centre and the surround bit and takes 2
// + 2 bits, 2 takes dsurmod alone. Mono is 1, so it has the centre bit set as well and must be
// excluded by hand.
void MixLevels(CodecPass& s, ac3_header* h) {
  if (h->acmod & kCentreBit && h->acmod != kMono) {
    s.Bits(2, FIELD(h->cmixlev));
    SYNTAX_REQUIRE(s, h->cmixlev, !=, 0b11);
  }
  if (h->acmod & kSurroundBit) {
    s.Bits(2, FIELD(h->surmixlev));
    SYNTAX_REQUIRE(s, h->surmixlev, !=, 0b11);
  }
  if (h->acmod == kStereo) {
    s.Bits(2, FIELD(h->dsurmod));
    SYNTAX_REQUIRE(s, h->dsurmod, !=, 0b11);
  }
}

void FirstProgramme(CodecPass& s, ac3_header* h) {
  s.Bits(5, FIELD(h->dialnorm));
  s.Bits(1, FIELD(h->compre));
  if (h->compre) s.Bits(8, FIELD(h->compr));
  s.Bits(1, FIELD(h->langcode));
  if (h->langcode) {
    s.Bits(8, FIELD(h->langcod));
    SYNTAX_REQUIRE(s, h->langcod, ==, 0xff);
  }
  s.Bits(1, FIELD(h->audprodie));
  if (h->audprodie) {
    s.Bits(5, FIELD(h->mixlevel));
    s.Bits(2, FIELD(h->roomtyp));
    SYNTAX_REQUIRE(s, h->roomtyp, !=, 0b11);
  }
}

void SecondProgramme(CodecPass& s, ac3_header* h) {
  s.Bits(5, FIELD(h->dialnorm2));
  s.Bits(1, FIELD(h->compr2e));
  if (h->compr2e) s.Bits(8, FIELD(h->compr2));
  s.Bits(1, FIELD(h->langcod2e));
  if (h->langcod2e) {
    s.Bits(8, FIELD(h->langcod2));
    SYNTAX_REQUIRE(s, h->langcod2, ==, 0xff);
  }
  s.Bits(1, FIELD(h->audprodi2e));
  if (h->audprodi2e) {
    s.Bits(5, FIELD(h->mixlevel2));
    s.Bits(2, FIELD(h->roomtyp2));
    SYNTAX_REQUIRE(s, h->roomtyp2, !=, 0b11);
  }
}

void TimeCode(CodecPass& s, ac3_header* h) {
  s.Bits(1, FIELD(h->timecod1e));
  if (h->timecod1e) s.Bits(14, FIELD(h->timecod1));
  s.Bits(1, FIELD(h->timecod2e));
  if (h->timecod2e) s.Bits(14, FIELD(h->timecod2));
}

// Both groups are 14 bits long, 2 + 3 + 3 + 3 + 3 and 2 + 2 + 1 + 8 + 1, just like the two time
// codes whose place they take.
void ExtraInformation(CodecPass& s, ac3_header* h) {
  s.Bits(1, FIELD(h->xbsi1e));
  if (h->xbsi1e) {
    s.Bits(2, FIELD(h->dmixmod));
    s.Bits(3, FIELD(h->ltrtcmixlev));
    s.Bits(3, FIELD(h->ltrtsurmixlev));
    s.Bits(3, FIELD(h->lorocmixlev));
    s.Bits(3, FIELD(h->lorosurmixlev));
  }
  s.Bits(1, FIELD(h->xbsi2e));
  if (h->xbsi2e) {
    s.Bits(2, FIELD(h->dsurexmod));
    s.Bits(2, FIELD(h->dheadphonmod));
    s.Bits(1, FIELD(h->adconvtyp));
    s.Bits(8, FIELD(h->xbsi2));
    s.Bits(1, FIELD(h->encinfo));
  }
}

}  // namespace

void ac3_syncinfo_OP(CodecPass& s, ac3_header* h) {
  // Preset for a pass that writes; a read replaces it with what the stream holds, which is then
  // compared.
  uint16_t syncword = kAc3Sync;
  s.Bits(16, FIELD(syncword));
  SYNTAX_REQUIRE(s, syncword, ==, (((0x0B) << 8) | (0x77)));
  s.Bits(16, FIELD(h->crc1));
  s.Bits(2, FIELD(h->fscod));
  // ac3_syncinfo_read uses fscod and frmsizecod as table indexes, so these two checks must come
  // before it derives anything.
  SYNTAX_REQUIRE(s, h->fscod, !=, 0b11);
  s.Bits(6, FIELD(h->frmsizecod));
  SYNTAX_REQUIRE(s, h->frmsizecod, <=, 0b100101);
}

void ac3_bsi_OP(CodecPass& s, ac3_header* h) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(5, FIELD(h->bsid));
  SYNTAX_REQUIRE_THAT(s, h->bsid == kNormalBsid || h->bsid == kAlternateBsid, kBadData,
                      "h->bsid == 0b01000 || h->bsid == 6(%u) == 1(%u)", 0U, 1U);
  s.Bits(3, FIELD(h->bsmod));
  s.Bits(3, FIELD(h->acmod));
  MixLevels(s, h);
  s.Bits(1, FIELD(h->lfeon));
  FirstProgramme(s, h);
  if (h->acmod == kDualMono) SecondProgramme(s, h);
  s.Bits(1, FIELD(h->copyrightb));
  s.Bits(1, FIELD(h->origbs));
  (h->bsid == kNormalBsid ? TimeCode : ExtraInformation)(s, h);
  s.Bits(1, FIELD(h->addbsie));
  if (!h->addbsie) return;
  s.Bits(6, FIELD(h->addbsil));
  // addbsil is one less than the count: 0 means one byte, and 63, the most that 6 bits hold, fills
  // the 64 bytes of addbsi.
  for (size_t i : s.Each(h->addbsil + 1U, h->addbsi)) s.Bits(8, FIELD(h->addbsi[i]));
}

Result ac3_syncinfo_read(BitstreamContext& context, ac3_header* header) {
  *header = {};
  if (const Result result = ac3_syncinfo_OP_READ(context, header)) return result;
  header->sampling_rate = standards::ac3::kSamplingRates[header->fscod];
  // Codes go in pairs of one bit rate: 36 and 37 both give entry 18. FrameWords needs the whole
  // code, since at 44.1 kHz the two differ in length.
  header->bit_rate = standards::ac3::kBitRates[header->frmsizecod / 2];
  header->frame_size = 2 * standards::ac3::FrameWords(header->frmsizecod, header->sampling_rate);
  return kOk;
}

Result ac3_bsi_read(BitstreamContext& context, ac3_header* header) {
  if (const Result result = ac3_bsi_OP_READ(context, header)) return result;
  // For example, acmod 7 with lfeon 1 gives 5 + 1 = 6 channels.
  header->channel_count = kFullBandwidthChannels[header->acmod] + header->lfeon;
  return kOk;
}

Result ac3_header_read(BitstreamContext& context, ac3_header* header) {
  if (const Result result = ac3_syncinfo_read(context, header)) return result;
  return ac3_bsi_read(context, header);
}

Result ac3_header_size(BitstreamContext& context, ac3_header* header) {
  if (const Result result = ac3_syncinfo_OP_SIZE(context, header)) return result;
  return ac3_bsi_OP_SIZE(context, header);
}

// The flags in the record decide what is written, and crc1 goes out as it stands, so the caller
// fills in both beforehand.
Result ac3_header_write(BitstreamContext& context, ac3_header* header) {
  if (const Result result = ac3_syncinfo_OP_WRITE(context, header)) return result;
  return ac3_bsi_OP_WRITE(context, header);
}

}  // namespace bitstream

// The media types that the toolchain's headers have no names for.
#pragma once

#include "dshow/media_type.h"
#include "filter/vpushflt.h"

// Needs the DirectShow declarations before it.
#include <mmreg.h>

namespace DMX::media {

using namespace vpushflt::media;
using dshow::FourCcSubtype;
using vpushflt::Guid;

// The first character goes into the lowest byte, so on a little-endian machine the code reads in
// order in memory: "AVC1" gives 0x31435641. The array of five takes a literal of exactly four
// characters and its terminator; a longer or shorter one does not compile.
constexpr uint32_t FourCc(const char (&text)[5]) { return text[0] | text[1] << 8 | text[2] << 16 | text[3] << 24; }

inline constexpr WORD kWaveFormatRawAac = 0x00FF;
inline constexpr WORD kWaveFormatLatm = 0x01FF;

inline constexpr GUID kSubtypeBdaTransport = Guid("F4AEB342-0329-4FDD-A8FD-4AFF4926C978");

// `BuildH264` offers this subtype alone when the samples carry length prefixes, and the two H264
// subtypes below when they do not.
inline constexpr GUID kSubtypeAvc1 = FourCcSubtype(FourCc("AVC1"));
inline constexpr GUID kSubtypeH264 = FourCcSubtype(FourCc("H264"));
inline constexpr GUID kSubtypeH264Alias = Guid("8D2D71CB-243F-45E3-B2D8-5FD7967EC09B");
inline constexpr GUID kSubtypeHevc = FourCcSubtype(FourCc("HEVC"));
inline constexpr GUID kSubtypeHevcAlias = Guid("55B845A5-8169-4BE7-BA63-6C4C2C01266D");
// Case counts, since the characters go into the GUID as they are: "divx" and "DIVX" would be two
// different subtypes.
inline constexpr GUID kSubtypeMpeg4Video = FourCcSubtype(FourCc("divx"));
inline constexpr GUID kSubtypeVc1 = FourCcSubtype(FourCc("WVC1"));
inline constexpr GUID kSubtypeH263 = FourCcSubtype(FourCc("h263"));

inline constexpr GUID kSubtypeMp3 = FourCcSubtype(WAVE_FORMAT_MPEGLAYER3);
inline constexpr GUID kSubtypeRawAac = FourCcSubtype(kWaveFormatRawAac);
inline constexpr GUID kSubtypeAdts = FourCcSubtype(WAVE_FORMAT_MPEG_ADTS_AAC);
inline constexpr GUID kSubtypeLatm = FourCcSubtype(kWaveFormatLatm);
inline constexpr GUID kSubtypeHeAac = FourCcSubtype(WAVE_FORMAT_MPEG_HEAAC);
inline constexpr GUID kSubtypeEac3 = Guid("A7FB87AF-2D02-42FB-A4D4-05CD93843BDD");
inline constexpr GUID kSubtypeTrueHd = Guid("EB27CEC4-163E-4CA3-8B74-8E25F91B517E");
inline constexpr GUID kSubtypeDtsHd = FourCcSubtype(FourCc("dtsh"));
inline constexpr GUID kSubtypeDts2 = FourCcSubtype(WAVE_FORMAT_DTS2);

inline constexpr GUID kSubtypeTeletext = FourCcSubtype(FourCc("DVBT"));
inline constexpr GUID kSubtypeDvbSubtitles = FourCcSubtype(FourCc("DVBS"));
// In `kDataTypes` only PGS goes out under this major type; teletext and DVB subtitles are offered
// under MEDIATYPE_Stream.
inline constexpr GUID kMajorTypeSubtitle = Guid("E487EB08-6B26-4BE9-9DD3-993434D313FD");
inline constexpr GUID kSubtypePgs = Guid("04EBA53E-9330-436C-9133-553EC87031DC");

}  // namespace DMX::media

/*
 * Checks the readers and writers of DV header and VAUX sections, first on frames encoded by ffmpeg
 * and then on packs and sections written out in hex. The first test walks a frame section by
 * section, picking the reader by the type in the top three bits and comparing fields with ffprobe.
 * The others fix bit positions, refused values and the place of the source packs.
 */
#include "bitstream/dv/sections.h"

#include <gtest/gtest.h>

#include "bitstream/support/wire_check.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

TEST(Dv, AgreesWithFfprobe) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"-s 720x576 -r 25 -pix_fmt yuv420p -aspect 4:3 -vf setfield=bff", 0},
      {"-s 720x480 -r 30000/1001 -pix_fmt yuv411p -aspect 16:9 -vf setfield=tff", 0},
      {"-s 720x576 -r 25 -pix_fmt yuv422p -aspect 16:9 -vf setfield=bff", 4},
      {"-s 1440x1080 -r 25 -pix_fmt yuv422p -aspect 16:9 -vf setfield=tff", 0x14},
  };
  for (const auto& [options, stype] : cases) {
    SCOPED_TRACE(options);
    const std::string path = Ffmpeg("frame.dv", std::string("-f lavfi -i testsrc2 -frames:v 1 ") + options);
    const Record stream = Ffprobe(path, "-show_streams -select_streams v").at(0);
    const Record frame = Ffprobe(path, "-show_frames -select_streams v").at(0);
    const bool fifty_hertz = stream.Text("r_frame_rate") == "25/1";
    const Bytes bytes = ReadFile(path);
    ASSERT_EQ(std::ssize(bytes), frame.Number("pkt_size"));

    BitstreamContext context = ReadContext(bytes);
    DvHeaderSection header;
    DvVauxSection vaux;
    size_t sequences = 0;
    size_t frame_starts = 0;
    while (BytesLeft(context) > 0) {
      const uint8_t type = *context.cursor >> 5;
      // Taken before the read, which moves the cursor, so that the original bytes are at hand for
      // the comparison and the end check.
      const ByteSpan section = RemainingBytes(context).first(dv_section_size(type));
      if (type == kDvHeader) {
        ASSERT_EQ(header.Read(context), kOk);
        EXPECT_EQ(ToHex(Written(header)), ToHex(section));
        EXPECT_EQ(header.DSF, fifty_hertz);
        // The count runs through the whole frame while Dseq wraps: a 50 Hz frame of 24 sequences
        // numbers them 0 to 11 twice.
        EXPECT_EQ(header.Dseq, sequences++ % (fifty_hertz ? 12 : 10));
        // Dseq 0 comes back in frames of more than one round, so FSC and FSP are needed to tell
        // the one true start.
        frame_starts += header.Dseq == 0 && !header.FSC && header.FSP;
      } else if (type == kDvVaux) {
        ASSERT_EQ(vaux.Read(context), kOk);
        EXPECT_EQ(vaux.source._50_60, fifty_hertz);
        EXPECT_EQ(vaux.source.STYPE, stype);
        // DISP is 2 for 16:9 and 0 for 4:3. FS depends on the height as well: 576 lines with the
        // bottom field first give 1, 480 lines with the top first give 0, and 1080 lines with the
        // top first give 1.
        EXPECT_EQ(vaux.source_control.DISP, stream.Text("display_aspect_ratio") == "16:9" ? 2 : 0);
        // In standard definition the first field is the bottom one.
        EXPECT_EQ(vaux.source_control.FS, frame.Number("top_field_first") == (frame.Number("height") == 1080));
      } else {
        SkipBits(context, 8 * section.size());
      }
      // An assertion, because a read that stopped short or ran over would make every later type
      // byte wrong.
      ASSERT_EQ(context.cursor, section.data() + section.size());
    }
    EXPECT_EQ(sequences, bytes.size() / 12000);
    EXPECT_EQ(frame_starts, 1U);
  }
}

TEST(Dv, PacksHaveTwoLayouts) {
  // In the fourth byte E4 is 11 1 00100, which gives _50_60 = 1 and STYPE = 4, while D4 is 11 0
  // 10100, which gives 0 and 0x14. BW and VISC have a value only in the first.
  ExpectWire<VideoSourcePack>("60 FF 9F E4 7F", "BW=1 EN=0 CLF=1 _50_60=1 STYPE=4 VISC=0x7F");
  ExpectWire<VideoSourcePack>("60 FF FF D4 7F", "BW=- _50_60=0 STYPE=0x14 VISC=-");
  ExpectWire<VideoSourceControlPack>("61 8F CA AC FF", "CGMS=2 DISP=2 FF=1 FS=0 FC=1 IL=0");
  ExpectWire<VideoSourceControlPack>("61 7F C8 5C FF", "CGMS=1 DISP=0 FF=0 FS=1 FC=0 IL=-");

  // Each refusal names the field, its value and what was required. In the second byte of a source
  // control pack, the two bits after CGMS may be 00, as in 8F, or 11, as in 7F, but the 10 in 2F
  // is refused.
  ExpectRefused<VideoSourcePack>("61 FF FF FF FF", "pack_header(97) == DV_PACK_HEADER_VS(96)");
  ExpectRefused<VideoSourceControlPack>("60 3F C8 FC FF", "pack_header(96) == DV_PACK_HEADER_VSC(97)");
  ExpectRefused<VideoSourceControlPack>("61 2F C8 FC FF", "reserved(2) == 0(0)");
  ExpectRefused<VideoSourceControlPack>("61 3F D8 FC FF", "reserved(1) == 0(0)");
}

TEST(Dv, HeaderSectionNeedsOnlyItsFields) {
  // The second byte, BB, is 1011 1 0 11: Dseq 11, FSC 1, FSP 0.
  const Bytes fields = Hex("15 BB 07 BF F9 7A FB 7C");
  ExpectWire<DvHeaderSection>(Join({fields, Bytes(72, 0xFF)}),
                              "SCT=0 Arb=5 Dseq=11 FSC=1 FSP=0 DBN=7 DSF=1 APT=1 TF1=0 AP1=2 TF2=1 AP2=3 TF3=0 AP3=4",
                              {.open_ended = true});
  // The eight bytes alone must read too, without the 72 that fill the block.
  ReadAs<DvHeaderSection>(fields);
  ExpectRefused<DvHeaderSection>("1F 07 00 7F", "reserved(1) == 0(0)");
  EXPECT_STREQ(dv_section_name(kDvVaux), "VAUX");
  // An unknown type gives an empty name and size 0, so callers have to check for it themselves.
  EXPECT_STREQ(dv_section_name(5), "");
  EXPECT_EQ(dv_section_size(5), 0U);
}

TEST(Dv, SequenceParityPlacesTheSourcePacks) {
  const Bytes packs = Hex("60 FF 9F E4 12  61 8F CA AC FF");
  // 27 holds sequence 2 and 37 sequence 3. Even sequences have the source pack as the tenth pack
  // of the third block, at 160 + 3 + 45 = 208; odd ones have it first in the first block, at 3.
  for (const auto& [identifier, offset] : {std::pair("5F 27 02", 160 + 3 + 9 * 5), std::pair("5F 37 02", 3)}) {
    const auto section = [&, id = Hex(identifier), at = offset](uint8_t other_packs) {
      const Bytes block = Join({id, Bytes(77, other_packs)});
      Bytes bytes = Join({block, block, block});
      std::ranges::copy(packs, bytes.begin() + at);
      return bytes;
    };
    // The other packs are not kept: a section read with 0x70 in them is written back with 0xFF.
    ExpectWire<DvVauxSection>(section(0x70), "SCT=2 VISC=0x12 DISP=2", {.rewritten = section(0xFF)});
  }
}

}  // namespace
}  // namespace test

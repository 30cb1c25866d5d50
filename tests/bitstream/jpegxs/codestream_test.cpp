/*
 * Checks how JPEG XS is read, printed and written back, from the codestream itself to the header
 * box and the transport stream descriptor that go with it. The tests build bytes from a small
 * default codestream or from hex, read them into the structures, and compare the fields as text
 * and the rewritten bytes with the input. Refusals are checked by damaging one field at a time and
 * matching the condition that failed.
 */
#include "bitstream/jpegxs/codestream.h"

#include <gtest/gtest.h>

#include "bitstream/jpegxs/jxes_header.h"
#include "bitstream/mpeg2s/descriptors/jpeg_xs_descriptor.h"
#include "bitstream/support/wire_check.h"
#include "frames.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;
using jpegxs::Codestream;

// A segment is a marker and then a length that counts itself but not the marker: 0x000E = 2 + 3 *
// 4 for three pairs of offsets.
constexpr const char* kAllOptional =
    "FF16 000C 02 00000100 00000200 03  FF17 0003 02  FF18 0004 0312"
    "FF19 000E 0001 0002 0003 0004 0005 0006  FF15 0006 0001 6869";

TEST(JpegXsCodestream, ReadsEverySegment) {
  const auto codestream = ReadAs<Codestream>(XsCodestream{.optional = Hex(kAllOptional)}.Pack());
  ExpectFields(codestream,
               "Ppih=0x1500 Plev=0x2040 Wf=1920 Hf=1080 Cw=0 Hsl=4 Nc=3 Ng=4 Ss=8 Bw=20 Fq=8 Br=4 Fslc=1 Ppoc=1 Cpih=1 "
               "NLx=5 NLy=2 Lh=1 Rl=0 Qpih=1 Fs=1 Rm=2 T1=256 T2=512 E=3 sigma=- Sd=2 Cf=3 e1=1 e2=2 Tcom=1");
  EXPECT_EQ(codestream.capabilities.cap, (Bytes{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(codestream.component_table.sx, (Bytes{1, 2, 2}));
  EXPECT_EQ(codestream.weights_table.P, (Bytes{1, 2}));
  EXPECT_EQ(codestream.crg.Ycrg, (std::vector<uint16_t>{2, 4, 6}));
  EXPECT_EQ(codestream.extension.Dcom, Ascii("hi"));
  EXPECT_TRUE(codestream.data.empty()) << "nothing was reserved";
  EXPECT_NE(to_string(&codestream, VisitMode::kText).find("\nLwgt = 0x6 (6)\nG[b] = 0x4 (4)\nP[b] = 0x1 (1)\nG[b]"),
            std::string::npos);
}

TEST(JpegXsCodestream, OneObjectRewritesCodestreamsOfEveryShape) {
  Codestream codestream;
  // Slice data is kept only when data has capacity; without this line the rewritten bytes would
  // lack the slices.
  codestream.data.reserve(1);
  for (const XsCodestream& shape : {
           XsCodestream{.optional = Hex(kAllOptional)}, XsCodestream{},
           XsCodestream{.components = Bytes(2 * 255, 0x11), .weights = Bytes(2 * 300, 7)},
           XsCodestream{.optional = Hex("FF16 0005 01 8123"), .slices = {}},
           XsCodestream{.optional = Hex("FF15 0004 0000  FF16 0005 01 8123")},  // Out of order.
       }) {
    const Bytes wire = shape.Pack();
    Store("frame.jxes", Join({XsHeader(), wire}));  // A seed for the fuzz target.
    // Any proper prefix, even the empty one, must ask for more data, and must leave the object fit
    // for the next read.
    for (size_t size = 0; size < wire.size(); ++size) {
      EXPECT_EQ(ReadInto(codestream, ByteSpan(wire).first(size)), kNotEnoughData) << size;
    }
    ASSERT_EQ(ReadInto(codestream, wire), kOk);
    EXPECT_EQ(ToHex(Written(codestream)), ToHex(wire));
  }
  // The last shape has its FF16 segment after FF15, so it is not taken as the nonlinearity, though
  // its bytes were written back. The shape before had one in order, so this also shows that
  // reading clears the old state.
  EXPECT_FALSE(codestream.nonlinearity.present);
}

TEST(JpegXsCodestream, TablesFollowTheCountButPrintingChangesNothing) {
  auto codestream = ReadAs<Codestream>(XsCodestream{.optional = Hex(kAllOptional)}.Pack());
  ASSERT_EQ(from_string(codestream, R"({"Nc": 200})"), kOk);
  EXPECT_EQ(codestream.component_table.B.size(), 200U);
  EXPECT_EQ(codestream.crg.Xcrg.size(), 200U);
  EXPECT_EQ(Written(codestream).size(), codestream.picture_header.Lcod);

  // Setting Nc directly leaves the tables at 200 entries. Printing has to cope with the mismatch
  // and must not resize them.
  codestream.picture_header.Nc = 255;
  const Codestream before = codestream;
  EXPECT_NE(to_string(&codestream, VisitMode::kHex), "");
  EXPECT_EQ(codestream, before);
}

TEST(JpegXsCodestream, RefusesBadSegmentsAndSizes) {
  const auto patched = [](size_t offset, uint8_t value) {
    Bytes wire = XsCodestream{}.Pack();
    wire[offset] = value;
    return wire;
  };
  const auto with = [](const char* segment) { return XsCodestream{.optional = Hex(segment)}.Pack(); };
  // The last of Lcod's four bytes: SOC takes 2 bytes, the capabilities 5, and the picture header's
  // marker and length 4, so Lcod lies at offsets 11 to 14.
  constexpr size_t kLcod = 14;
  // The default header segments take 2 + 5 + 28 + 10 + 8 = 53 bytes. An Lcod of 55 thus expects
  // EOC at offset 53, where the first slice header's marker, 65312, stands; 54 and 1 leave no room
  // for EOC.
  const std::pair<Bytes, const char*> cases[] = {
      {patched(1, 0x11), "marker(65297) == SOC(65296)"},
      {patched(5, 1), "Lcap(1) >= 2(2)"},
      {patched(10, 27), "Lpih(27) == 26(26)"},
      {patched(38, 6), "Lcdt(6) == 2*Nc + 2(8)"},
      {XsCodestream{.weights = Hex("0000")}.Pack(), "Lwgt(4) > 2+1+1(4)"},
      {XsCodestream{.weights = Hex("0F00 1000")}.Pack(), "G[b](16) <= 15(15)"},
      {with("FF16 0006"), "Lnlt == 5 || Lnlt == 12(false) == true"},
      {with("FF16 0005 03"), "Tnlt == 1 || Tnlt == 2(false) == true"},
      {with("FF17 0003 03"), "Sd(3) not in range [1(1), Nc-1(2)]"},
      {with("FF18 0005"), "Lcts(5) == 4(4)"},
      {with("FF19 0005"), "Lcrg(5) >= 6(6)"},
      {with("FF15 0003"), "Lcom(3) >= 4(4)"},
      {patched(kLcod, 55), "marker(65312) == EOC(65297)"},
      {patched(kLcod, 54), ""},
      {patched(kLcod, 1), ""},
  };
  for (const auto& [wire, message] : cases) ExpectRefused<Codestream>(wire, message);
  ExpectRefused<Codestream>(patched(kLcod, 0), "", kNotImplemented);
}

TEST(JpegXsCodestream, SliceHeaderIsReadAlone) {
  const Bytes wire = Hex("FF20 0004 0102");
  BitstreamContext context = ReadContext(wire);
  jpegxs::SliceHeader header;
  EXPECT_EQ(header.Read(context, Codestream()), kOk);
  EXPECT_EQ(header.Yslh, 0x102);
}

TEST(JxesHeader, UnpacksAndChecksItsWords) {
  // 0x42 is 01 000010 in binary, so interlace_mode is 1 and frame_rate_code 2, and 0x001E is 30.
  // In 0x8096 the top bit is schar_valid, and the low digits are 9 and 6.
  const Bytes wire = XsHeader(0x4200001E, 0x8096);
  ExpectWire<JxesHeader>(wire, "brat=200 Plev=0x2040 matrix_coefficients=0 video_full_range_flag=1 tcod=0x0A0B0C0D",
                         {.rewritten = wire});  // JSON does not unpack.
  const auto h = ReadAs<JxesHeader>(wire);
  EXPECT_EQ((std::vector<int>{h.interlace_mode, h.frame_rate_code, h.frame_rate_numerator, h.schar_valid, h.schar_upper,
                              h.sampling_code, h.parsed}),
            (std::vector<int>{1, 2, 30, 1, 9, 6, 1}));

  for (const uint32_t frat : {0, 0x00010019}) ExpectRefused<JxesHeader>(XsHeader(frat), "");
  for (const uint16_t schar : {0x8007, 0x0001, 0x0010, 0x8100}) ExpectRefused<JxesHeader>(XsHeader(25, schar), "");
  ExpectRefused<JxesHeader>("0000001E 6A786574", "jxes_box_code(1786275188) == JXES_BOX_CODE(1786275187)");
}

TEST(JxsVideoDescriptor, HasAnOptionalMasteringDisplay) {
  // These are 29 bytes, so with the flag byte and two private bytes the length is 32, or 0x20.
  const Bytes fields = Hex("14 00 0780 0438 000000C8 01000019 8090 1500 2040 00010000 02 09 10 09 FF");
  ExpectWire<JxsVideoDescriptor>(Join({Hex("3F 20"), fields, Hex("80 ABCD")}),
                                 "horizontal_size=1920 brat=200 max_buffer_size=0x10000 transfer_characteristics=16 "
                                 "still_mode=1 X_c0=- private_data_byte=[0xAB,0xCD]");
  // The flag byte 0x40 announces 8 * 2 + 2 * 4 + 2 * 2 = 28 more bytes, so the length becomes 29 +
  // 29 = 58, or 0x3A.
  const Bytes display = Hex("40 0001 0002 0003 0004 0005 0006 0007 0008 00000009 0000000A 000B 000C");
  const Bytes wire = Join({Hex("3F 3A"), fields, display});
  ExpectWire<JxsVideoDescriptor>(wire, "mdm_flag=1 Y_c0=2 X_c2=5 Y_wp=8 L_min=10 MaxFALL=12");
  const JxsVideoDescriptor built(58, 0, 1920, 1080, 200, 0x01000019, 0x8090, 0x1500, 0x2040, 0x10000, 2, 9, 16, 9, 1, 0,
                                 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, {});
  EXPECT_EQ(ReadAs<JxsVideoDescriptor>(wire), built);
  EXPECT_NE(to_string(&built, VisitMode::kText).find("\n    if (mdm_flag == 1)\n        X_c0 = "), std::string::npos);
  // The fields and the flag byte need at least 30 bytes, so a length of 0x1D, 29, is one short
  // even though the byte is there.
  ExpectRefused<JxsVideoDescriptor>(Join({Hex("3F 1D"), fields, Hex("00")}), "descriptor_length(29) >= N(30)");
}

}  // namespace
}  // namespace test

/*
 * Checks the ProRes frame parser against ffprobe's account of real encodings and against small
 * frames built from hex digits. Encoded streams are read frame by frame, and each picture is then
 * walked slice by slice, which ties the slice table, the slice headers and the picture sizes
 * together. The hand-built frames share one valid layout of 44 bytes, which the tests lengthen,
 * damage or lend out in parts. Slices, slice tables and pictures take the objects they depend on
 * from slots of the context, so these must be set before a part is read on its own.
 */
#include "bitstream/prores/frame.h"

#include <gtest/gtest.h>

#include "bitstream/support/wire_check.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

// The options come last so that they can override what stands before them, as "-c:v prores_aw"
// does with the encoder. A height of 70 is no multiple of 16, so the last row of macroblocks is a
// partial one.
std::string Encode(const std::string& options) {
  return Ffmpeg("prores.mov", "-f lavfi -i testsrc2=s=208x70 -frames:v 2 -c:v prores_ks " + options);
}

/// Each slice header must account for its slice, and the slices for the picture.
void WalkSlices(const ProResFrameHeader& header, ProResPicture& picture, ByteSpan bytes) {
  // The slice table follows the picture header, whose stored size is used so that a longer header
  // is stepped over as well.
  BitstreamContext context = ReadContext(bytes.subspan(picture.picture_header.picture_header_size));
  SetParent(context, kProResFrameHeaderSlot, &header);
  SetParent<ProResPicture>(context, kProResPictureSlot, &picture);
  ASSERT_EQ(picture.slice_table.Read(context), kOk);
  const std::vector<uint16_t>& sizes = picture.slice_table.coded_size_of_slice;
  EXPECT_EQ(sizes.size(), picture.picture_header.deprecated_number_of_slices);
  // Signed, to match the row and number that the slots carry. With three slices in a row, slice 4
  // is number 1 of row 1.
  const auto per_row = static_cast<int32_t>(picture.number_of_slices_per_row);
  uint32_t alpha_values = 0;
  for (int32_t i = 0; i < std::ssize(sizes); ++i) {
    // The slice is read through a copy, so that only the size in the table moves the main context.
    // A slice that reads too much or too little cannot shift the ones behind it.
    BitstreamContext at_slice = context;
    const int32_t row = i / per_row, number = i % per_row;
    SetParent(at_slice, kProResSliceRowSlot, &row);
    SetParent(at_slice, kProResSliceNumberSlot, &number);
    // Reading a slice ends in kNotImplemented even when its header is good; the counts derived
    // from the header are filled in by then and are used below.
    ASSERT_EQ(picture.slice.Read(at_slice), kNotImplemented);
    alpha_values += picture.slice.number_of_alpha_values;
    // The table holds bytes and SkipBits takes bits.
    SkipBits(context, 8 * sizes[i]);
  }
  EXPECT_EQ(BytesLeft(context), 0U);
  // Alpha covers each pixel of the picture once: 208 x 70 gives 14560 values over all slices.
  // Without an alpha channel the sum must be 0.
  EXPECT_EQ(alpha_values, header.alpha_channel_type ? header.horizontal_size * picture.picture_height : 0);
}

TEST(ProRes, AgreesWithFfprobe) {
  for (const char* options : {
           "-profile:v hq -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc",
           "-profile:v 4444 -pix_fmt yuva444p10le -mbs_per_slice 4",
           "-profile:v lt -flags +ildct -vf setfield=tff",
           "-profile:v proxy -flags +ildct -vf setfield=bff",
           "-c:v prores_aw",
       }) {
    SCOPED_TRACE(options);
    const std::string path = Encode(options);
    const Bytes stream = StreamBytes(path, "v:0");
    Store("frames.prores", stream);  // A seed for the fuzz target.
    BitstreamContext context = ReadContext(stream);
    // One object reads all frames of the stream, so anything left over from the first would show
    // up in the second.
    ProResFrame frame;
    for (const Record& probed : Ffprobe(path, "-show_frames")) {
      const ByteSpan bytes = RemainingBytes(context);
      ASSERT_EQ(frame.Read(context), kOk);
      // The remaining bytes were taken before the read, so the distance to the cursor is what this
      // frame consumed.
      EXPECT_EQ(context.cursor - bytes.data(), probed.Number("pkt_size"));

      const VideoInfo& info = frame.frame_header.video_info;
      EXPECT_EQ(info.width, probed.Number("width"));
      EXPECT_EQ(info.height, probed.Number("height"));
      const std::string pixels = probed.Text("pix_fmt");
      EXPECT_EQ(frame.frame_header.alpha_channel_type != 0, pixels.starts_with("yuva"));
      EXPECT_EQ(info.pixel_format, pixels.ends_with("444p12le") ? 0xC000690C : 0xC000490A) << pixels;
      // The field order counts only for interlaced frames; for progressive ones it is worked out
      // but not used.
      const PicStruct fields = probed.Number("top_field_first") ? E_PIC_STRUCT_FRAME_TFF : E_PIC_STRUCT_FRAME_BFF;
      EXPECT_EQ(info.pic_struct, probed.Number("interlaced_frame") ? fields : E_PIC_STRUCT_PROGRESSIVE);
      // Only the first set of options names its colours. The other encodings must give zeros.
      const bool hdr = probed.Has("color_transfer") && probed.Text("color_transfer") == "smpte2084";
      EXPECT_EQ(std::tuple(info.colour_primaries, info.transfer_characteristics, int{info.matrix_coeffs}),
                hdr ? std::tuple(9, 16, 9) : std::tuple(0, 0, 0));

      // The first picture begins behind the size, the identifier and the frame header.
      size_t offset = ProResFrame::kPrefixSize + frame.frame_header.frame_header_size;
      // The array has room for two pictures, but a progressive frame fills only the first, so the
      // second must not be walked.
      for (ProResPicture& picture : std::span(frame.pictures).first(frame.frame_header.HasTwoPictures() ? 2 : 1)) {
        // picture_size includes the picture's own header, so it serves both as the length here and
        // as the step to the next picture.
        WalkSlices(frame.frame_header, picture, bytes.subspan(offset, picture.picture_header.picture_size));
        offset += picture.picture_header.picture_size;
      }
    }
    EXPECT_EQ(BytesLeft(context), 0U);
  }
}

// 720x487, 4:2:2, bottom field first, 16:9, 30000/1001; the picture headers have no slices behind them.
constexpr const char* kHeader = "0000 61706C30 02D0 01E7 88 34 060106 00";
// The top five bits of the first byte are the header size, so 0x40 means 8 bytes. Each picture is
// 8 bytes long in all, just its header. The high nibble of the last byte is the log2 of the slice
// size: 8 macroblocks in the first picture, 4 in the second.
constexpr const char* kPictures = "40 00000008 0070 30  40 00000008 005A 20";

// The frame size counts its own four bytes and the four of the identifier, hence the 8.
Bytes Frame(const Bytes& body) { return Join({BitPacker().Bits(32, body.size() + 8).bytes(), Ascii("icpf"), body}); }

// The header size 0x14 is 20: its own 2 bytes, the 16 of kHeader and the 2 behind them. With the 8
// bytes in front and 16 of picture headers the frame has 44 bytes.
Bytes PlainFrame() { return Frame(Join({Hex("0014"), Hex(kHeader), Hex("0000"), Hex(kPictures)})); }

TEST(ProRes, KeepsMatricesAndPicturesApartInJson) {
  // 0x94 is 148, the plain 20 bytes and two matrices of 64. The 0x77 ends the second one, so it
  // must turn up as chroma entry 63.
  const Bytes wire = Frame(Join({Hex("0094"), Hex(kHeader), Hex("0003"), RandomBytes(127), Hex("77"), Hex(kPictures)}));
  ExpectWire<ProResFrame>(
      wire,
      "frame_identifier=0x69637066 luma_quantization_matrix.#=64 chroma_quantization_matrix.63=0x77 "
      "pictures.0.deprecated_number_of_slices=0x70 pictures.1.log2_desired_slice_size_in_mb=2",
      {.rewritten = wire});  // JSON leaves `video_info` alone.
  const auto frame = ReadAs<ProResFrame>(wire);
  EXPECT_NE(to_string(&frame, VisitMode::kText).find("\nchroma_quantization_matrix[v][u] = 0x77 (119)\npicture_header"),
            std::string::npos);
  EXPECT_EQ(to_string(&frame, VisitMode::kHex).find('{'), std::string::npos);
}

TEST(ProRes, DerivesFormatAndLayout) {
  const auto frame = ReadAs<ProResFrame>(PlainFrame());
  EXPECT_EQ(frame.frame_header.video_info.aspect, (VideoInfo::Fraction{16, 9}));
  EXPECT_EQ(frame.frame_header.video_info.framerate, (VideoInfo::Fraction{30000, 1001}));
  // The 487 lines split into 244 for the top field and 243 for the bottom one, which comes first
  // here.
  EXPECT_EQ(std::pair(frame.pictures[0].picture_height, frame.pictures[1].picture_height), std::pair(243U, 244U));
  // 720 pixels are 45 macroblocks: five slices of 8 leave 5, which are split into 4 and 1.
  EXPECT_EQ(frame.pictures[0].slice_size_in_mb, (std::vector<uint32_t>{8, 8, 8, 8, 8, 4, 1}));
}

TEST(ProRes, SkipsTheUnknownEndsOfLongerHeaders) {
  // The frame header is 0x17 = 23 bytes, three more than known. The first picture header is 0x50
  // >> 3 = 10 bytes, two more than known, in a picture of 11, whose last byte is DD. The two zeros
  // at the end belong to no picture and count as stuffing.
  const Bytes wire = Frame(Join({Hex("0017"), Hex(kHeader), Hex("0000 EEEEEE"), Hex("50 0000000B 0070 30 EEEE DD"),
                                 Hex("40 00000008 005A 20"), Hex("0000")}));
  const Bytes stream = Join({wire, wire});
  BitstreamContext context = ReadContext(stream);
  ProResFrame frame;
  ASSERT_EQ(frame.Read(context), kOk);
  EXPECT_EQ(frame.pictures[1].picture_header.deprecated_number_of_slices, 0x5A);
  EXPECT_EQ(frame.stuffing_size, 2U);
  EXPECT_EQ(BytesLeft(context), wire.size());
}

TEST(ProRes, BadFrameIsRefusedAndSparesTheNext) {
  // Each case changes one byte of the plain frame. Several miss by one: 43 for a frame of 44
  // bytes, 19 for a header of 20, 7 for a picture of 8, and 9 for the second picture where 8 bytes
  // are left.
  const std::tuple<size_t, uint8_t, const char*> cases[] = {{3, 0, "no size"},
                                                            {3, 43, "frame too short"},
                                                            {9, 19, "header too short"},
                                                            {8, 1, "header too long"},
                                                            {20, 0x48, "chroma format"},
                                                            {20, 0x8C, "interlace mode"},
                                                            {21, 0x44, "aspect"},
                                                            {21, 0x3C, "rate"},
                                                            {28, 0x38, "picture header too short"},
                                                            {32, 7, "picture too short"},
                                                            {29, 0xFF, "first picture too long"},
                                                            {40, 9, "second picture too long"}};
  for (const auto& [offset, value, what] : cases) {
    Bytes stream = Join({PlainFrame(), PlainFrame()});
    stream[offset] = value;
    BitstreamContext context = ReadContext(stream);
    EXPECT_EQ(ProResFrame().Read(context), kBadData) << what;
    // At least the whole second frame must remain, so that a caller can go on with it.
    EXPECT_GE(BytesLeft(context), PlainFrame().size()) << what;
  }
  ExpectRefused<ProResFrame>("00000010 00000001 0000000000000000", "frame_identifier(1) == 0x69637066(1768124518)");
}

TEST(ProRes, SliceMustLieInsideItsPictureAndItsSize) {
  auto frame = ReadAs<ProResFrame>(PlainFrame());
  ProResPicture& picture = frame.pictures[0];
  const auto read = [&](int32_t row, int32_t number, const char* digits = "30 04 0010 0008") {
    const Bytes wire = Hex(digits);
    BitstreamContext context = ReadContext(wire);
    SetParent(context, kProResFrameHeaderSlot, &frame.frame_header);
    SetParent<ProResPicture>(context, kProResPictureSlot, &picture);
    SetParent(context, kProResSliceRowSlot, &row);
    SetParent(context, kProResSliceNumberSlot, &number);
    return picture.slice.Read(context);
  };
  EXPECT_EQ(read(0, 0), kBadData) << "no slice table yet";
  // 243 lines make 16 rows of 7 slices. Each slice gets 35 bytes.
  picture.slice_table.coded_size_of_slice.assign(7 * 16, 35);
  EXPECT_EQ(read(15, 5), kNotImplemented);
  // Cr gets what is left: 35 - 6 of header - 16 of luma - 8 of Cb = 5. Slice 5 of a row has 4
  // macroblocks, with two blocks each per chroma component in 4:2:2.
  EXPECT_EQ(std::pair(picture.slice.cr_data_size, picture.slice.number_of_chroma_blocks), std::pair(5U, 8U));
  // Row and number need checks of their own: (0, 7) and (1, -1) would give the indices 7 and 6,
  // which exist in the table. In the last case 6 + 16 + 14 = 36 exceeds the slice by one byte.
  for (const Result result : {read(16, 0), read(0, 7), read(-1, 0), read(1, -1), read(0, 0, "30 04 0010 000E")}) {
    EXPECT_EQ(result, kBadData);
  }
}

// A frame lends its header and each picture to the parts that need them, through the slots of the context.
TEST(ProRes, PartsTakeTheirParentsFromTheContext) {
  const Bytes wire = PlainFrame();
  BitstreamContext context = ReadContext(wire);
  ProResFrame frame;
  ASSERT_EQ(frame.Read(context), kOk);
  EXPECT_EQ(GetParent<ProResFrameHeader>(context, kProResFrameHeaderSlot), &frame.frame_header);
  // The slot keeps the picture that was read last.
  EXPECT_EQ(GetParent<ProResPicture>(context, kProResPictureSlot), &frame.pictures[1]);
  // Asking for another type than the one stored gives null instead of a miscast pointer.
  EXPECT_EQ(GetParent<int32_t>(context, kProResPictureSlot), nullptr);

  // Without them, or with another kind of object in a slot, nothing is read.
  const Bytes slice_header = Hex("30 04 0010 0008");
  for (const bool wrong : {false, true}) {
    BitstreamContext alone = ReadContext(slice_header);
    if (wrong) SetParent(alone, kProResFrameHeaderSlot, &frame.pictures[0]);
    EXPECT_EQ(ProResSliceHeader().Read(alone), kBadData);
    EXPECT_EQ(ProResSliceTable().Read(alone), kBadData);
    EXPECT_EQ(ProResPicture().Read(alone), kBadData);
    EXPECT_EQ(ProResSlice().Read(alone), kBadData);
  }
  BitstreamContext lent = ReadContext(slice_header);
  // A slice header needs only the frame header, not the picture or the position of the slice.
  SetParent(lent, kProResFrameHeaderSlot, &frame.frame_header);
  ProResSliceHeader header;
  ASSERT_EQ(header.Read(lent), kOk);
  EXPECT_EQ(std::pair(header.slice_header_size, header.coded_size_of_cb_data), std::pair(uint8_t{6}, uint16_t{8}));
}

}  // namespace
}  // namespace test

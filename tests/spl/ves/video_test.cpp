/*
 * Checks MPEG-1 and MPEG-2 video parsing against ffmpeg's header trace and ffprobe, then against
 * short hand-written streams. Encoded files go through the parser and consumer, which deliver one
 * event per header; FieldsOf turns an event into named numbers that can be looked up in the trace.
 * The detector is tested apart, on whole buffers, with a flag that says whether the picture found
 * must be a reference picture. The constants kSequence, kIPicture, kBPicture and kSlice are the
 * building blocks of the later tests. Durations are in units of 100 ns.
 */
#include <map>

#include "spl/support/codecs.h"
#include "spl/ves/consumer.h"
#include "spl/ves/stream.h"

namespace SPL_VES {
namespace {

using namespace test;
using Fields = std::map<std::string, int64_t>;

// Needs a local h in scope. The member's spelling becomes the key, so renaming a header field
// breaks the lookup in the trace, and f_code[0][0] keeps its brackets.
#define F(name) \
  { #name, static_cast < int64_t>(h.name) }

// The fields kept, under the names of ffmpeg's trace.
Fields FieldsOf(SPL::BaseEvent& event) {
  if (auto* e = event.As<VESSeqHdr>()) {
    const auto& h = *e->GetHeader();
    // The sequence header codes the low 12 bits of each size and the extension the rest, while the
    // parsed size may hold both. A width of 4112 (0x1010) would be traced here as 16.
    return {{"horizontal_size_value", h.horizontal_size & 0xFFF},
            {"vertical_size_value", h.vertical_size & 0xFFF},
            F(aspect_ratio_information),
            F(frame_rate_code),
            F(bit_rate_value),
            F(vbv_buffer_size_value),
            F(constrained_parameters_flag),
            F(load_intra_quantiser_matrix),
            F(load_non_intra_quantiser_matrix)};
  }
  if (auto* e = event.As<VESSeqExt>()) {
    const auto& h = *e->GetHeader();
    return {F(profile_and_level_indication),
            F(progressive_sequence),
            F(chroma_format),
            F(horizontal_size_extension),
            F(vertical_size_extension),
            F(bit_rate_extension),
            F(vbv_buffer_size_extension),
            F(low_delay),
            F(frame_rate_extension_n),
            F(frame_rate_extension_d)};
  }
  if (auto* e = event.As<VESHdrSeqDisplayExt>()) {
    const auto& h = *e->GetHeader();
    return {F(video_format),        F(colour_description),      F(colour_primaries),     F(transfer_characteristics),
            F(matrix_coefficients), F(display_horizontal_size), F(display_vertical_size)};
  }
  if (auto* e = event.As<VESGop>()) {
    const auto& h = *e->GetHeader();
    // Rebuilds the 25-bit field that the trace shows as one number, with the marker bit at
    // position 12. For 10:21:32:04 without drop frame that is 5242880 + 172032 + 4096 + 2048 + 4 =
    // 5421060.
    const int time_code = h.drop_frame_flag << 24 | h.time_code_hours << 19 | h.time_code_minutes << 13 | 1 << 12 |
                          h.time_code_seconds << 6 | h.time_code_pictures;
    return {{"time_code", time_code}, F(closed_gop), F(broken_link)};
  }
  if (auto* e = event.As<VESPictureHdr>()) {
    const auto& h = *e->GetHeader();
    Fields fields = {F(temporal_reference), F(picture_coding_type), F(vbv_delay)};
    if (h.picture_coding_type != PictureType::kI) fields.insert({F(full_pel_forward_vector), F(forward_f_code)});
    if (h.picture_coding_type == PictureType::kB) fields.insert({F(full_pel_backward_vector), F(backward_f_code)});
    return fields;
  }
  if (auto* e = event.As<VESPictureCodingExt>()) {
    const auto& h = *e->GetHeader();
    return {F(f_code[0][0]),          F(f_code[0][1]),         F(f_code[1][0]),
            F(f_code[1][1]),          F(intra_dc_precision),   F(picture_structure),
            F(top_field_first),       F(frame_pred_frame_dct), F(concealment_motion_vectors),
            F(q_scale_type),          F(intra_vlc_format),     F(alternate_scan),
            F(repeat_first_field),    F(chroma_420_type),      F(progressive_frame),
            F(composite_display_flag)};
  }
  // Events without a branch above, such as slices and user data, give an empty map, so for them
  // the trace test compares just the title.
  return {};
}

void ForEachHeader(const Bytes& bytes, size_t chunk_size, auto&& take) {
  ForEachEvent<VESParser, VESParserConsumer, VESStream>(bytes, chunk_size, take);
}

// Gives 64 values: 8, then 17 to 79. MPEG-2 fixes the first intra value at 8. The flag for the
// second matrix is coded behind the first matrix, so it reads correctly only if the parser has
// stepped over those 64 bytes.
std::string Matrix() {
  std::string values = "8";
  for (int i = 1; i < 64; ++i) values += "," + std::to_string(16 + i);
  return values;
}

TEST(MpegVideo, HeadersEqualFfmpegsTrace) {
  // Indexed by the numeric value of E_VESStreamState, so the order has to follow that enum.
  static const char* const kTitles[] = {"Sequence Header",
                                        "Sequence Extension",
                                        "Group of Pictures Header",
                                        "Picture Header",
                                        "Picture Coding Extension",
                                        "Sequence Display Extension",
                                        "User Data",
                                        "Slice Header"};
  // The first set brings B pictures and the display extension, the second interlaced 4:2:2 with
  // its own matrices. Its 120M bit rate is 300000 units of 400 bit/s, more than 18 bits hold, so
  // bit_rate_extension becomes 1 and bit_rate_value 37856.
  for (const std::string& options :
       {std::string("-bf 2 -g 6 -seq_disp_ext 1 -color_primaries bt709 -timecode 10:21:32:04 -aspect 16:9"),
        "-flags +ildct+ilme -top 1 -alternate_scan 1 -intra_vlc 1 -dc 10 -pix_fmt yuv422p -b:v 120M -maxrate 120M "
        "-bufsize 20M -intra_matrix " +
            Matrix() + " -inter_matrix " + Matrix()}) {
    const std::string path = EncodeVideo("trace.m2v", "176x144", "15", "-c:v mpeg2video " + options);
    std::vector<TracedHeader> traced = TraceHeaders(path);
    // No parser state stands for this title. Left in, such entries would shift every later
    // comparison by one.
    std::erase_if(traced, [](const TracedHeader& header) { return header.title == "Extension Data"; });
    size_t index = 0;
    ForEachHeader(Join({ReadFile(path), Bytes(16)}), 1 << 20, [&](SPL::BaseEvent& event, E_VESStreamState state) {
      // A surplus event makes at() throw, and the count after the loop catches missing ones. A
      // failed ASSERT inside the lambda leaves just that call, not the test.
      const TracedHeader& expected = traced.at(index++);
      ASSERT_EQ(kTitles[static_cast<int>(state)], expected.title);
      const Fields theirs(expected.fields.begin(), expected.fields.end());
      // The check runs one way: fields that the trace has but FieldsOf leaves out go unnoticed.
      for (const auto& field : FieldsOf(event)) EXPECT_EQ(field.second, theirs.at(field.first)) << field.first;
    });
    EXPECT_EQ(index, traced.size());
  }
}

void ExpectVideoOfFfprobe(const VESSeqHdr& header, const Record& stream) {
  EXPECT_EQ(header.display_width, stream.Number("width"));
  EXPECT_EQ(header.display_height, stream.Number("height"));
  EXPECT_NEAR(header.frame_duration, FrameDuration(stream), 1);  // The table has 29.97 for 30000/1001.
}

TEST(MpegVideo, DescriptorAndConsumerAgreeWithFfprobe) {
  // MPEG-2 has no frame rate code for 15 or 25/2, so these rates need the extension's factor, as
  // 25 * 1/2 = 12.5. The width 4112 needs its size bits, being over 4095. The .m1v case must show
  // no extension at all.
  const struct {
    const char *name, *size, *rate;
  } kCases[] = {{"a.m1v", "352x240", "30000/1001"},
                {"a.m2v", "176x144", "25"},
                {"slow.m2v", "176x144", "15"},
                {"wide.m2v", "4112x32", "25/2"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = EncodeVideo(c.name, c.size, c.rate, "-g 4");
    const Record stream = ProbeStream(path);
    const Bytes bytes = ReadFile(path);
    VESStreamDetector descriptor;
    // Cutting 5 bytes destroys the first start code, so detection has to settle on a later
    // sequence header.
    ASSERT_TRUE(Detect(descriptor, Bytes(bytes.begin() + 5, bytes.end()), true));  // It starts inside a GOP.
    ExpectVideoOfFfprobe(descriptor.sequence_header, stream);
    const bool mpeg2 = stream.Text("codec_name") == "mpeg2video";
    EXPECT_EQ(descriptor.sequence_extension.IsValid(), mpeg2);
    EXPECT_EQ(descriptor.picture_coding_extension.IsValid(), mpeg2);
    // A sequence header without matrices takes 12 bytes and the sequence extension 10 more.
    // Comparing with the start of the file works because the headers repeat unchanged.
    EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(First(bytes, mpeg2 ? 22 : 12)));

    int sequences = 0;
    ForEachHeader(bytes, 184, [&](SPL::BaseEvent& event, auto) {
      if (!event.As<VESSeqHdr>()) return;
      ++sequences;
      ExpectVideoOfFfprobe(*event.As<VESSeqHdr>()->GetHeader(), stream);
    });
    // Without this count the checks in the lambda would also pass if no sequence event came.
    EXPECT_EQ(sequences, 4);
  }
}

TEST(MpegVideo, DescribesBroadcastCaptures) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"streams/mpeg2-mp2.ts", "streams/mpeg2-dts.ts"}) {
    VESStreamDetector descriptor;
    ASSERT_TRUE(Detect(descriptor, StreamBytes(CorpusPath(name), "v:0"), true));
    const Record stream = ProbeStream(CorpusPath(name), "v:0");
    ExpectVideoOfFfprobe(descriptor.sequence_header, stream);
    EXPECT_EQ(descriptor.sequence_extension.profile, stream.Text("profile") == "Main" ? Profile::kMain : Profile::k422);
  }
}

// The low half of byte 7 (0x13) is the frame rate code, here 3 for 25 frames a second; later tests
// rely on the resulting 400'000.
const Bytes kSequence = Hex("000001B3 160120 13 FFFFE018");
const Bytes kIPicture = Padded(Hex("00000100 000FFFF8"), 20);
const Bytes kBPicture = Padded(Hex("00000100 001FFFFB B8"), 20);
const Bytes kSlice = Padded(Hex("00000101 0A"), 20);

TEST(MpegVideo, DetectionNeedsASequenceThatLeadsToAPicture) {
  const Bytes user_data = Padded(Hex("000001B2"), 20);
  const Bytes spoilt_picture = Padded(Hex("00000100 0007FFF8"), 20);  // picture_coding_type 0
  const struct {
    Bytes bytes;
    bool any_picture, reference_picture;
  } kCases[] = {
      {Join({kSequence, user_data, user_data}), false, false},
      {Join({kSequence, user_data, kSequence, Hex("000001"), kIPicture}), true, true},
      {Join({kSequence, kBPicture, kIPicture}), true, false},
      {Join({kSequence, kBPicture, kSequence, kIPicture}), true, true},
      {Join({kSequence, Hex("000001B3 160120 03 FFFFE018"), kIPicture}), false, false},
      {Join({kSequence, Padded(Hex("00000100 002F"), 20)}), false, false},
      // A bit error that spoils the coding type of the first picture leaves the next picture to tell, if it goes on
      // as a picture does.
      {Join({kSequence, spoilt_picture, kIPicture, kSlice}), true, true},
      {Join({kSequence, spoilt_picture, kBPicture, kSlice}), true, false},
      {Join({kSequence, spoilt_picture, kIPicture}), false, false},
      // So does one that changes the start code of the group before it (B8 to B0) or of the picture itself (to a
      // slice's, 01), but not where other start codes than the video's stand in between, or slices out of order.
      {Join({kSequence, Padded(Hex("000001B0 00080000"), 20), kIPicture, kSlice}), true, true},
      {Join({kSequence, Padded(Hex("00000101 000FFFF8"), 20), kSlice, Hex("00000102"), kIPicture, kSlice}), true, true},
      {Join({kSequence, Padded(Hex("000001B0 00080000"), 20), Hex("000001C0"), kIPicture, kSlice}), false, false},
      {Join({kSequence, Padded(Hex("00000101 000FFFF8"), 20), Hex("00000102"), kSlice, kIPicture, kSlice}), false,
       false},
  };
  for (const auto& c : kCases) {
    VESStreamDetector descriptor;
    EXPECT_EQ(Detect(descriptor, c.bytes, false), c.any_picture) << ToHex(c.bytes);
    // The descriptor is used again on purpose: the result of the first call must not leak into the
    // second.
    EXPECT_EQ(Detect(descriptor, c.bytes, true), c.reference_picture) << ToHex(c.bytes);
  }
}

// Behind a sequence header, a start code that no header there has is the sequence extension's where its bytes read as
// one: the stream is MPEG-2, and the headers kept carry the extension's own start code.
TEST(MpegVideo, DetectionTakesTheExtensionWhoseStartCodeABitErrorChanged) {
  const Bytes extension = Hex("000001B5 148A 0001 0000");
  const Bytes kCodingExtension = Padded(Hex("000001B5 8FFF F380"), 20);
  // Flipping each bit of B5 in turn gives B4, B7, B1, BD, A5, 95, F5 and 35. Some of these are
  // valid codes of other units, such as B7 for the sequence end and 35 for a slice.
  for (int bit = 0; bit < 8; ++bit) {
    Bytes spoilt = extension;
    spoilt[3] ^= 1 << bit;
    VESStreamDetector descriptor;
    ASSERT_TRUE(Detect(descriptor, Join({kSequence, spoilt, kIPicture, kCodingExtension}), true)) << bit;
    EXPECT_EQ(descriptor.sequence_extension.profile, Profile::kMain) << bit;
    EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(Join({kSequence, extension}))) << bit;
  }
  // Without the extension's identifier or marker bit they are not, and without a picture that confirms MPEG-2 they
  // lead to no picture.
  for (const char* other : {"000001B4 248A 0001 0000", "000001B4 148A 0000 0000"}) {
    VESStreamDetector descriptor;
    ASSERT_TRUE(Detect(descriptor, Join({kSequence, Hex(other), kIPicture, kSlice}), true)) << other;
    EXPECT_FALSE(descriptor.sequence_extension.IsValid()) << other;
  }
  // B4 is also what the loop above makes for bit 0. The one difference is that a slice, not a
  // coding extension, follows the picture, and that turns success into failure.
  Bytes spoilt = extension;
  spoilt[3] = 0xB4;
  VESStreamDetector descriptor;
  EXPECT_FALSE(Detect(descriptor, Join({kSequence, spoilt, kIPicture, kSlice}), true));
}

TEST(MpegVideo, DetectionKeepsWhatItWillNeedAndLittleStuffing) {
  VESStreamDetector descriptor;
  const Bytes nothing(300, 0x55);
  EXPECT_FALSE(Detect(descriptor, nothing, false));
  // The last 100 of the 300 bytes stay unconsumed, to be probed again with what comes next.
  EXPECT_EQ(descriptor.GetProbeEnd(), &nothing[200]);
  const Bytes stuffed = Join({nothing, kSequence, Bytes(600), kIPicture});
  EXPECT_TRUE(Detect(descriptor, stuffed, false));
  // On success the probe ends at the sequence header itself, so the caller can resume there with
  // nothing lost. The data kept is 155 bytes, although header and zeros take up 612.
  EXPECT_EQ(descriptor.GetProbeEnd(), &stuffed[300]);
  EXPECT_EQ(descriptor.GetDataSize(), 155u);
}

TEST(MpegVideo, AnExtensionHoldsUntilTheNextSequenceShowsOtherwise) {
  const Bytes half_rate = Hex("000001B5 148A 1FFF 0001");  // Also the highest bit rate.
  VESParserConsumer consumer;
  // One consumer serves all calls, so each result depends on the units before it. EXPECT is used
  // because a fatal ASSERT cannot stand in a lambda that returns a value.
  const auto duration_after = [&](const Bytes& bytes) {
    EXPECT_TRUE(consumer.OnSyntaxUnit(0, bytes.data(), bytes.size()));
    return consumer.GetSequenceHeader().frame_duration;
  };
  EXPECT_EQ(duration_after(kSequence), 400'000);
  EXPECT_EQ(duration_after(half_rate), 800'000);
  // The factor applies to the rate of the sequence header, not to the last result, so a repeated
  // extension does not double the duration again.
  EXPECT_EQ(duration_after(half_rate), 800'000);
  // The full 30-bit rate times 400 is about 429 * 10^9, far beyond 32 bits, so the value is capped
  // rather than wrapped.
  EXPECT_EQ(consumer.GetSequenceHeader().bit_rate, UINT32_MAX);
  // A sequence header alone does not tell whether an extension follows, so the old one still
  // counts. A picture directly behind the header settles that there is none, and 400'000 returns.
  EXPECT_EQ(duration_after(kSequence), 800'000);
  EXPECT_EQ(duration_after(Join({kSequence, kIPicture})), 400'000);
}

TEST(MpegVideo, FrameRateCodesLastAsTheirDecimalRates) {
  // 29.97 frames a second last 333667, where 30000/1001 would give 333666; 9 is an old code for 15.
  constexpr int64_t kDurations[16] = {333'333, 417'083, 416'666, 400'000, 333'667, 333'333, 200'000, 166'833,
                                      166'666, 666'666, 333'333, 333'333, 333'333, 333'333, 333'333, 333'333};
  for (uint8_t code = 0; code < 16; ++code) {
    Bytes bytes = kSequence;
    // Keeps the upper half of the byte at 1, as in kSequence, and replaces just the rate code.
    bytes[7] = 0x10 | code;
    VESSeqHdr header;
    ASSERT_TRUE(Parse(header, bytes, true)) << int{code};
    EXPECT_EQ(header.frame_duration, kDurations[code]) << int{code};
  }
}

TEST(MpegVideo, TimeCodesConvertAndAreCheckedWhenStrict) {
  const auto gop_at = [](int hours) {
    // The first 6 bits hold the drop frame flag and 5 bits of hours, so 24 fits and leaves the
    // flag clear.
    return BitPacker().Bits(32, 0x1B8).Bits(6, hours).Bits(6, 2).Ones(1).Bits(6, 3).Bits(6, 4).Align().bytes();
  };
  VESGop gop;
  ASSERT_TRUE(Parse(gop, gop_at(1), true));
  // 1:02:03 is 3723 seconds, or 37'230'000'000 units, and 4 pictures of 400'000 add 1'600'000.
  EXPECT_EQ(gop.GetTime(400'000), 37'231'600'000);
  EXPECT_FALSE(Parse(gop, gop_at(24), true));
  EXPECT_TRUE(Parse(gop, gop_at(24), false));
}

}  // namespace
}  // namespace SPL_VES

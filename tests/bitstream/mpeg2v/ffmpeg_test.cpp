/*
 * Compares the MPEG-2 video header reader with ffmpeg's tools. Ffmpeg encodes a short test pattern
 * with varying options, or a stream comes from the corpus, and ReadAndRewrite runs it unit by unit
 * through one header store. The filled store is then held against what ffprobe reports, and for
 * the encoded MPEG-2 streams against ffmpeg's header trace.
 */
#include <gtest/gtest.h>

#include "bitstream/common/video_ratios.h"
#include "bitstream/support/trace_check.h"
#include "rewrite.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

std::string Encode(const std::string& options) {
  // The caller's options come last because ffmpeg takes the last value given, so they can replace
  // the size, the group length or even the codec. Seven frames in groups of 4 start more than one
  // group.
  return Ffmpeg("headers.m2v", "-f lavfi -i testsrc2=s=176x144 -frames:v 7 -g 4 -bf 2 -c:v mpeg2video " + options);
}

std::string Matrix(int first) {
  std::string text = std::to_string(first);
  // The 63 further weights are 11 to 73, all different, so that coefficients in the wrong order
  // show up.
  for (int i = 1; i < 64; ++i) text += "," + std::to_string(10 + i);
  return text;
}

/// Reads every unit and expects each header but the slices' to be written back as it came.
mpeg2_headers ReadAndRewrite(ByteSpan stream, TraceCheck* check = nullptr) {
  // One store for the whole stream, since a header is read and rewritten with the help of those
  // before it.
  mpeg2_headers store;
  for (const Bytes& unit : SplitUnits(stream, true)) {
    EXPECT_EQ(mpeg2_unit_read(unit, &store), kOk) << ToHex(unit);
    const Syntax syntax = StoredSyntax(unit, store);
    if (!syntax) continue;
    // Slices are added to the trace check before the next line skips their rewriting.
    if (check) check->Add(syntax);
    if (IsMpeg2Slice(unit[0])) continue;
    Bytes written = Emit(syntax);
    // It only grows: missing bytes are filled with zeros, so anything but zeros at the end of the
    // unit still fails, and a rewrite that is too long is not cut.
    written.resize(std::max(written.size(), unit.size()));  // Zero stuffing.
    EXPECT_EQ(ToHex(written), ToHex(unit));
  }
  return store;
}

void ExpectFormatOf(const std::string& path, const mpeg2_headers& store) {
  const Record probed = Ffprobe(path, "-show_streams -select_streams v:0").at(0);
  EXPECT_EQ(store.frame_width, probed.Number("width"));
  EXPECT_EQ(store.frame_height, probed.Number("height"));
  // Without a sequence extension the stream is MPEG-1, which has no profile and codes its aspect
  // ratio differently.
  if (!store.seq_header_ext.present) return;
  const Ratio rate = ReduceRatio(store.frame_rate_num, store.frame_rate_den);
  EXPECT_EQ(std::to_string(rate.num) + "/" + std::to_string(rate.den), probed.Text("r_frame_rate"));
  EXPECT_EQ(std::to_string(store.aspect_ratio_num) + ":" + std::to_string(store.aspect_ratio_den),
            probed.Text("display_aspect_ratio"));
  const char* const kProfiles[] = {"", "Simple", "Main", "SNR Scalable", "Spatially Scalable", "High", "", "4:2:2"};
  EXPECT_EQ(kProfiles[store.seq_header_ext.profile], probed.Text("profile"));
}

TEST(Mpeg2Video, FieldsEqualTheTraceAndHeadersRewrite) {
  // Two fields have different names on the two sides. The ignored ones are not compared; time_code
  // gets a test of its own.
  const TraceNames names{
      .aliases = {{"slice_vertical_position", "slice_start_code"}, {"extra_bit_slice", "intra_slice_flag"}},
      .ignored = {"sequence_header_code", "extension_start_code", "group_start_code", "picture_start_code",
                  "marker_bit", "time_code"}};
  // A width of 4112 does not fit into the 12 bits of the sequence header: it is sent as 16 there
  // and 1 in the extension, 4096 + 16.
  for (const std::string& options : std::vector<std::string>{
           "",
           "-flags +ildct+ilme -top 1 -alternate_scan 1 -intra_vlc 1 -aspect 16:9 -r 30000/1001",
           "-pix_fmt yuv422p -dc 10 -aspect 4:3 -b:v 5M -maxrate 5M -minrate 5M -bufsize 1M",
           "-intra_matrix " + Matrix(8) + " -inter_matrix " + Matrix(16),
           "-seq_disp_ext 1 -video_format 1 -color_primaries bt470bg -color_trc bt709 -colorspace smpte170m",
           "-s 4112x32 -r 15",
       }) {
    SCOPED_TRACE(options);
    const std::string path = Encode(options);
    TraceCheck check;
    // The stream is read before ffprobe is asked, and this also fills the check that the next line
    // evaluates.
    ExpectFormatOf(path, ReadAndRewrite(ReadFile(path), &check));
    EXPECT_EQ(check.FirstDifference(path, names), "");
  }
}

TEST(Mpeg2Video, ReadsTheTimeCodeThatFfmpegWasGivenAndTraces) {
  // The semicolon before the pictures asks for drop-frame counting and needs the quotes to get
  // through a shell. A group length of 12 takes in the seven frames.
  const std::string path = Encode("-r 30000/1001 -g 12 -gop_timecode " + Quote("21:43:56;17"));
  const auto code = ReadAndRewrite(ReadFile(path)).gop_header.time_code;
  EXPECT_EQ(Bytes({code.time_code_hours, code.time_code_minutes, code.time_code_seconds, code.time_code_pictures,
                   code.drop_frame_flag}),
            Bytes({21, 43, 56, 17, 1}));

  // The trace shows all 25 bits as one field, with the marker bit behind the minutes.
  int64_t traced = -1;
  for (const TracedHeader& header : TraceHeaders(path)) {
    for (const auto& [name, value] : header.fields) {
      if (name == "time_code") traced = value;
    }
  }
  // Widths from the top are 1, 5, 6, 1, 6 and 6 bits. For 21:43:56;17 with the drop flag, this
  // gives 28147217.
  EXPECT_EQ(traced, code.drop_frame_flag << 24 | code.time_code_hours << 19 | code.time_code_minutes << 13 | 1 << 12 |
                        code.time_code_seconds << 6 | code.time_code_pictures);
}

TEST(Mpeg2Video, AcceptsMpeg1) {
  const std::string path = Encode("-s 352x288 -aspect 4:3 -c:v mpeg1video -f mpeg1video");
  const mpeg2_headers store = ReadAndRewrite(ReadFile(path));
  ExpectFormatOf(path, store);
  // In MPEG-1 the code describes the shape of a pixel and not of the picture, so 4:3 does not come
  // out as code 2 here.
  EXPECT_EQ(store.seq_header.aspect_ratio_information, 8);
  EXPECT_EQ(store.frame_rate_num, 25U);
  EXPECT_FALSE(store.seq_header_ext.present);
}

TEST(Mpeg2Video, RewritesTheHeadersOfRealCaptures) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string name : {"mpeg2-dts.ts", "mpeg2-mp2.mpg", "mpeg2-mp2.ts"}) {
    SCOPED_TRACE(name);
    const std::string path = CorpusPath("streams/" + name);
    ExpectFormatOf(path, ReadAndRewrite(StreamBytes(path, "v:0")));
  }
}

}  // namespace
}  // namespace test

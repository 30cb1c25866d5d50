// Whole streams, read and rewritten, against what ffmpeg and x265 make of them.
#include <set>

#include "bitstream/hevc/decoder_config.h"
#include "bitstream/hevc/streams.h"
#include "platform/big_endian.h"

namespace bitstream {
namespace {

using test::BitPacker;
using test::Bytes;

// FirstDifference takes these to line up this parser's trace with ffmpeg's. An alias pairs two
// spellings of one syntax element, so that a difference in name alone is not reported; two names
// may share one partner, as the general and the sub-layer compatibility flags do.
const test::TraceNames kNames = {
    .aliases = {{"general_profile_compatibility_flag", "profile_compatibility_flag"},
                {"sub_layer_profile_compatibility_flag", "profile_compatibility_flag"},
                {"matrix_coefficients", "matrix_coeffs"},
                {"scaling_list_delta_coeff", "scaling_list_delta_coef"},
                {"intra_boundary_filtering_disable_flag", "intra_boundary_filtering_disabled_flag"},
                {"pps_num_palette_predictor_initializer", "pps_num_palette_predictor_initializers"},
                {"sps_num_palette_predictor_initializer_minus1", "sps_num_palette_predictor_initializers_minus1"},
                {"sps_palette_predictor_initializer_present_flag", "sps_palette_predictor_initializers_present_flag"},
                {"sps_palette_predictor_initializers", "sps_palette_predictor_initializer"},
                {"pps_palette_predictor_initializer_present_flag", "pps_palette_predictor_initializers_present_flag"},
                {"pps_palette_predictor_initializers", "pps_palette_predictor_initializer"},
                {"chroma_offset_l0", "delta_chroma_offset_l0"},
                {"chroma_offset_l1", "delta_chroma_offset_l1"},
                {"bit_equal_to_one", "payload_bit_equal_to_one"},
                {"bit_equal_to_zero", "payload_bit_equal_to_zero"}},
    // Framing, reserved bits and byte strings, which the rewritten bytes cover.
    .ignored = {"rbsp_stop_one_bit", "rbsp_alignment_zero_bit", "ff_byte", "last_payload_type_byte",
                "last_payload_size_byte", "uuid_iso_iec_11578", "user_data_payload_byte", "slice_reserved_flag",
                "reserved_zero_2bits", "general_reserved_zero_7bits", "general_reserved_zero_33bits",
                "general_reserved_zero_34bits", "general_reserved_zero_35bits", "general_reserved_zero_43bits",
                "sub_layer_reserved_zero_33bits", "general_one_picture_only_constraint_flag"},
};

/// The syntax of the unit just read; of a slice, only the header.
void UnitSyntax(CodecPass& s, hevc_headers& store) {
  // A reference into the store, so a reading pass fills the very header that the branches below
  // select on. The unit header therefore has to go first.
  hevc_headers::Active& active = store.active;
  s.Raw([&] { nalu_OP(s, &active.nalu); });
  if (active.nalu.IsSlice()) return hevc_slice_header_OP(s, store);
  // A type without a case ends after its two header bytes. If such a unit had a body, the byte
  // comparison in ExpectSameAsFfmpeg would fail on its length.
  switch (active.nalu.nal_unit_type) {
    case HEVC_NALU_VPS:
      return vps_rbsp_OP(s, active.vps);
    case HEVC_NALU_SPS:
      return sps_rbsp_OP(s, active.sps);
    case HEVC_NALU_PPS:
      return pic_parameter_set_rbsp_OP(s, active.pps);
    case HEVC_NALU_PREFIX_SEI:
    case HEVC_NALU_SUFFIX_SEI:
      return hevc_sei_rbsp_OP(s, store.SeiSets(), &active.sei);
    case HEVC_NALU_AUD:
      return hevc_aud_OP(s, &active.aud);
  }
}

/// Each field must be ffmpeg's, and each header must come out as it went in.
void ExpectSameAsFfmpeg(const std::vector<Bytes>& units) {
  // Must exist before the first unit is read, because the check after the loop wants the whole run
  // to be silent.
  const test::LogCapture log;
  test::TraceCheck check;
  hevc_headers store;
  for (const Bytes& unit : units) {
    ASSERT_EQ(ReadUnit(unit, store), kOk) << test::ToHex(unit).substr(0, 60) << testing::PrintToString(log.messages());
    // One lambda serves both the trace and the writer, so both walk the same fields of the unit
    // that ReadUnit has just stored. It has to run before the next unit replaces them.
    const auto syntax = [&](CodecPass& s) { UnitSyntax(s, store); };
    check.Add(syntax);
    Bytes written;
    ASSERT_EQ(WriteNalUnit(written, NalPrefix::kLength2, kHevcSyntax, syntax), kOk);
    // A slice is written only up to the end of its header, so only that many bytes of the input
    // are compared. The two bytes skipped in the output are the length prefix that kLength2 puts
    // before the unit.
    const size_t size = store.active.nalu.IsSlice() ? store.active.nalu.slice_header_size : unit.size();
    ASSERT_EQ(test::ToHex(std::span(written).subspan(2)), test::ToHex(std::span(unit).first(size)));
  }
  EXPECT_EQ(log.messages(), std::vector<std::string>{});
  // All units go to ffmpeg as one file, in the order in which they were added to the check; an
  // empty string means no difference.
  EXPECT_EQ(check.FirstDifference(test::Store("x265.hevc", test::JoinUnits(units)), kNames), "");
}

std::vector<Bytes> UnitsOf(const std::string& path) { return test::SplitUnits(test::ReadFile(path)); }

std::vector<Bytes> CorpusUnits(const std::string& name) {
  std::vector<Bytes> units = test::SplitUnits(test::StreamBytes(test::CorpusPath("streams/" + name), "v:0"));
  // A capture may start in mid-sequence, where slices lack their parameter sets and would be
  // refused. The shift drops the lowest bit of the first header byte: 0x40 >> 1 is 32, a VPS.
  // Without any VPS the list ends up empty.
  units.erase(units.begin(), std::ranges::find(units, HEVC_NALU_VPS, [](const Bytes& unit) { return unit[0] >> 1; }));
  return units;
}

// The options also decide which SEI messages appear: PayloadsSerialiseAsItWroteThem expects an
// exact set of types from these streams together, so dropping hrd, hash, max-cll, master-display
// or atc-sei here breaks that test.
std::vector<std::string> EncodedStreams() {
  return {
      X265("-vf setsar=40/33",
           "temporal-layers=1:hash=1:hrd=1:vbv-maxrate=500:vbv-bufsize=500:slices=2:keyint=10:repeat-headers=1:"
           "max-cll=1000,400"),
      X265("-pix_fmt yuv444p10 -vf setsar=7/5",
           "hash=2:aud=1:weightb=1:tskip=1:deblock=-2,3:cbqpoffs=3:overscan=show:chromaloc=2:colorprim=bt2020:atc-sei="
           "18:"
           "master-display='G(1,2)B(3,4)R(5,6)WP(7,8)L(10000,9)':display-window=2,4,6,8:scaling-list=default"),
      X265("-pix_fmt gray", "hash=3:no-wpp=1:no-sao=1:no-deblock=1:no-temporal-mvp=1:ctu=16:no-open-gop=1:keyint=15"),
      X265("-pix_fmt yuv422p12", "no-info=1:ref=6:bframes=8"),
  };
}

TEST(HevcAgainstFfmpeg, EncodedStreams) {
  for (const std::string& path : EncodedStreams()) {
    SCOPED_TRACE(path);
    ExpectSameAsFfmpeg(UnitsOf(path));
  }
}

TEST(HevcAgainstFfmpeg, Captures) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"hevc-aac-scte35.ts", "hevc-predicted-rps.ts"}) {
    SCOPED_TRACE(name);
    ExpectSameAsFfmpeg(CorpusUnits(name));
  }
}

TEST(HevcAgainstFfmpeg, SyntaxThatNoEncoderHereWrites) {
  std::vector<Bytes> units = UnitsOf(X265("-frames:v 2"));
  // The packed units follow real frames in the same store and the same file, so ffmpeg and this
  // parser meet them in the same state.
  for (const Bytes& unit : Packed().All()) units.push_back(unit);
  ExpectSameAsFfmpeg(units);
}

// Takes the configuration by value, because sizing already writes to it, numOfArrays for one. The
// first pass only measures; the second fills a buffer of exactly that size. The checks are EXPECT
// since ASSERT cannot be used in a function that returns a value.
Bytes Serialise(hevc_decoder_config config, hevc_headers& store) {
  BitstreamContext context;
  EXPECT_EQ(hevc_decoder_config_size(context, &config, &store), kOk);
  Bytes record(context.size);
  context = WriteContext(record);
  EXPECT_EQ(hevc_decoder_config_write(context, &config, &store), kOk);
  return record;
}

TEST(HevcAgainstFfmpeg, DerivedValuesAndDecoderConfiguration) {
  for (const std::string options : {"-vf setsar=40/33", "-pix_fmt yuv422p10 -vf setsar=7/5", "-pix_fmt gray"}) {
    SCOPED_TRACE(options);
    const std::string path = test::Ffmpeg("x265.mp4", X265Arguments(options + " -frames:v 3 -movflags faststart", ""));
    const Bytes mp4 = test::ReadFile(path);
    // The box starts four bytes before its type, at its 32-bit size. With faststart the index
    // precedes the media data, so the first match is not a chance one in coded pictures. If
    // nothing is found, at() throws.
    const uint8_t* box = &mp4.at(std::string(mp4.begin(), mp4.end()).find("hvcC") - 4);
    // The size counts the eight bytes of size and type as well: a box of 100 bytes holds a record
    // of 92.
    const Bytes theirs(box + 8, box + platform::LoadBe32(box));

    hevc_headers store;
    hevc_decoder_config config;
    BitstreamContext context = ReadContext(theirs);
    ASSERT_EQ(hevc_decoder_config_read(context, &config, &store), kOk);
    EXPECT_TRUE(config.valid);
    // VPS, SPS, PPS and the prefix SEI message in which x265 describes itself.
    EXPECT_EQ(config.numOfArrays, 4);
    store.active.nalu = {.nuh_layer_id = 1, .nuh_temporal_id_plus1 = 3};  // The last unit read must not rub off.
    EXPECT_EQ(Serialise(config, store), theirs);

    // A build from nothing lacks only what it does not derive.
    EXPECT_EQ(Serialise({.general_constraint_indicator_flags = config.general_constraint_indicator_flags,
                         .numTemporalLayers = 1,
                         .lengthSizeMinusOne = 3},
                        store),
              theirs);

    const hevc_sps& sps = *store.active.sps;
    const test::Record probed = test::Ffprobe(path, "-show_streams").at(0);
    EXPECT_EQ(sps.display_width, probed.Number("width"));
    EXPECT_EQ(sps.display_height, probed.Number("height"));
    EXPECT_EQ(std::to_string(sps.display_aspect_ratio_num) + ":" + std::to_string(sps.display_aspect_ratio_den),
              probed.Text("display_aspect_ratio"));
    // Compared as a pair and not as a quotient, so an unreduced 60000/2002 would fail.
    EXPECT_EQ(std::pair(sps.frame_rate_num, sps.frame_rate_den), std::pair(30000, 1001));
    EXPECT_TRUE(sps.valid);
  }
}

/// Reads a stream as a decoder would: it lends a picture for each, and drops those that nothing refers to any more.
void Decode(const std::vector<Bytes>& units, const std::function<void(const hevc_decoder_state&)>& on_picture) {
  const test::LogCapture log;
  hevc_headers store;
  hevc_headers::Active& active = store.active;
  for (const Bytes& unit : units) {
    // The unit header is read ahead of ReadUnit, because a new picture must be in place before
    // ReadUnit decodes the slice's reference pictures.
    BitstreamContext context = ReadContext(unit);
    ASSERT_EQ(hevc_nalu_read(context, &active.nalu), kOk);
    if (active.nalu.first_slice_segment_in_pic_flag) {
      if (active.current_picture) active.dpb.Add(active.current_picture);
      // The exchange empties the buffer and the loop walks the old list, so pictures can be added
      // back on the way. Their marking stems from the reference set of the picture before; an IDR
      // picture drops them all.
      for (hevc_picture* picture : std::exchange(active.dpb, {})) {
        if (picture->marking == kHevcUnusedForReference || active.nalu.IsIdr()) {
          hevc_picture_pool_release(store.picture_pool, picture);
        } else {
          active.dpb.Add(picture);
        }
      }
      *(active.current_picture = hevc_picture_pool_acquire(store.picture_pool)) = {};
      // Has to follow the reset above, which would wipe the marking.
      hevc_pic_mark_short_term(active.current_picture, 0);
    }
    ASSERT_EQ(ReadUnit(unit, store), kOk);
    if (active.nalu.first_slice_segment_in_pic_flag) on_picture(active);
  }
  // A picture released too early would be logged as lost when a later slice refers to it.
  EXPECT_EQ(log.messages(), std::vector<std::string>{});
  // The one beyond dpb_size is the current picture. Pictures that were never released would push
  // the pool past this.
  EXPECT_LE(store.picture_pool.items.size(), active.dpb_size + 1);
}

/// As x265 logs it, without the blanks around.
std::string PocsOf(const HevcPictures& list) {
  std::string text;
  for (const hevc_picture* picture : list) {
    if (picture) text += (text.empty() ? "" : " ") + std::to_string(picture->PicOrderCntVal);
  }
  return text.empty() ? "-" : text;
}

TEST(HevcAgainstX265, OrderCountsAndReferenceListsEqualItsLog) {
  // 180 pictures, over which six bits of order count wrap twice.
  for (const std::string parameters :
       {"log2-max-poc-lsb=6:temporal-layers=1:keyint=20", "ref=5:no-open-gop=1:keyint=25"}) {
    // The filter keeps rows that start with a number and name a slice type, and prints the order
    // count and both lists; its separator swallows the blanks around commas. The stream below
    // comes from a second encode, so the test relies on both runs making the same decisions.
    const std::string log =
        test::Shell("log=$(mktemp -u) && ffmpeg -v error " +
                    X265Arguments("-vf fps=120 -f null", parameters + ":csv=$log:csv-log-level=1") +
                    " - && awk -F ' *, *' '/^[0-9]+, .-SLICE/ {print $3 \",\" $9 \",\" $10}' $log && rm $log");
    std::string ours;
    Decode(UnitsOf(X265("-vf fps=120", parameters)), [&](const hevc_decoder_state& state) {
      // An intra slice uses no lists, so it gets "-" for both without a look at the state's lists.
      // A line reads "8,0 4,-" for a picture 8 that refers to 0 and 4 in its first list alone.
      const bool predicted = state.current_slice->IsPredicted();
      ours += std::to_string(state.PicOrderCntVal) + "," + (predicted ? PocsOf(state.ref_lists.RefPicList0) : "-") +
              "," + (predicted ? PocsOf(state.ref_lists.RefPicList1) : "-") + "\n";
    });
    EXPECT_EQ(ours, log);
  }
}

/// The payloads of an SEI unit as they stand in it, without emulation prevention.
std::vector<Bytes> SeiPayloads(const Bytes& unit) {
  // Removing escapes never lengthens the data, so the unit's size is enough; the result is then
  // cut to the length returned. Payload sizes count bytes without escapes, which is why this comes
  // before any parsing.
  Bytes rbsp(unit.size());
  rbsp.resize(AnnexBRemoveEmulationPrevention(rbsp.data(), std::span(unit).subspan(2)));
  size_t at = 0;
  // Types and sizes are sums of bytes that go on while a byte is FF: FF 0A is 255 + 10 = 265.
  // Reading past the end throws.
  const auto number = [&] {
    uint32_t value = 0;
    while (rbsp.at(at) == 0xFF) value += rbsp[at++];
    return value + rbsp.at(at++);
  };
  std::vector<Bytes> payloads;
  while (at + 1 < rbsp.size()) {  // Up to the byte of the stop bit.
    number();
    const uint32_t size = number();
    payloads.emplace_back(rbsp.begin() + at, rbsp.begin() + at + size);
    at += size;
  }
  return payloads;
}

TEST(HevcAgainstX265, PayloadsSerialiseAsItWroteThem) {
  std::set<uint32_t> types;
  for (const std::string& path : EncodedStreams()) {
    SCOPED_TRACE(path);
    hevc_headers store;
    for (const Bytes& unit : UnitsOf(path)) {
      // Every unit is read, not only SEI, since some payloads can be written only with the
      // parameter sets at hand.
      ASSERT_EQ(ReadUnit(unit, store), kOk);
      const bool prefix = store.active.nalu.nal_unit_type == HEVC_NALU_PREFIX_SEI;
      if (!prefix && store.active.nalu.nal_unit_type != HEVC_NALU_SUFFIX_SEI) continue;
      const std::vector<Bytes> payloads = SeiPayloads(unit);
      ASSERT_EQ(payloads.size(), store.active.sei.messages.size());
      for (size_t i = 0; i < payloads.size(); ++i) {
        // A copy, because the serialiser sets payloadSize in the message it is given.
        hevc_sei_message message = store.active.sei.messages[i];
        Bytes output;
        ASSERT_EQ(hevc_sei_payload_raw_serialize(output, store.SeiSets(), &message, prefix), kOk);
        EXPECT_EQ(test::ToHex(output), test::ToHex(payloads[i])) << message.payloadType;
        EXPECT_EQ(message.payloadSize, payloads[i].size());
        types.insert(message.payloadType);
      }
    }
  }
  // Shows that the loop met each of these types, so that no payload goes untested unnoticed.
  EXPECT_EQ(types, (std::set<uint32_t>{kHevcSeiBufferingPeriod, kHevcSeiPicTiming, kHevcSeiUserDataUnregistered,
                                       kHevcSeiActiveParameterSets, kHevcSeiPictureHash, kHevcSeiMasteringDisplay,
                                       kHevcSeiContentLightLevel, kHevcSeiAlternativeTransfer}));
}

TEST(HevcReferences, PredictedSetsOfACaptureResolve) {
  SKIP_WITHOUT_CORPUS();
  int predicted_sets = 0;
  Decode(CorpusUnits("hevc-predicted-rps.ts"), [&](const hevc_decoder_state& state) {
    predicted_sets += state.current_slice->st_rps.inter_ref_pic_set_prediction_flag;
  });
  // Decode itself checks that no reference was missing; this makes sure that the capture still
  // exercises predicted sets at all.
  EXPECT_GT(predicted_sets, 0);
}

}  // namespace
}  // namespace bitstream

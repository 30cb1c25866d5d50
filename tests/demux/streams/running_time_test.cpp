// The sum of frame durations that goes to time supervision with each PTS.
#include "demux/streams/h264_stream.h"
#include "demux/streams/hevc_stream.h"
#include "demux/streams/mpeg_video_stream.h"
#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace DMX::STREAMS;
constexpr int64_t kFrame = 400'000;

struct Sink final : DMX::IDataDispatcherCallback {
  void OnData(const StreamIdentifier&, const DMX::Unit& unit) override { times.push_back(unit.accumulated_pts); }
  void OnUntimedData(const StreamIdentifier& id, const DMX::Unit& unit) override { OnData(id, unit); }
  std::vector<int64_t> times;
};

/// Sends each picture in a PES packet with a PTS.
template <class Stream>
std::vector<int64_t> RunningTimes(const std::vector<Bytes>& pictures) {
  Sink sink;
  Stream stream({}, nullptr, sink, 0);
  for (const Bytes& picture : pictures) {
    const Bytes packet = Pes(0xE0, picture, 1);
    const auto size = static_cast<uint32_t>(packet.size());
    SPL_PS::PSPesPacket header;
    header.Parse(packet.data(), size, true);
    SPL_PS::PesEvent event(&header, 0, packet.data(), size, false);
    SPL::SkipInfo skip;
    stream.OnPacket(&event, &skip);
  }
  return sink.times;
}

std::vector<Bytes> Pictures(const std::string& arguments) {
  const std::string path = Clip("pictures.bin", "-map 0 -frames 4 " + arguments);
  const Bytes bytes = ReadFile(path);
  std::vector<Bytes> pictures;
  for (const Record& packet : Ffprobe(path, "-show_packets")) {
    const auto first = bytes.begin() + packet.Number("pos");
    pictures.emplace_back(first, first + packet.Number("size"));
  }
  return pictures;
}

Bytes Mpeg2Picture(int temporal_reference, bool top_field_first = false, bool repeat_first_field = false) {
  BitPacker bits;
  bits.Bits(32, 0x100).Bits(10, temporal_reference).Bits(3, 1).Ones(16).Align();
  bits.Bits(32, 0x1B5).Bits(4, 8).Ones(16).Bits(4, 3).Flag(top_field_first).Bits(5, 0x10).Flag(repeat_first_field);
  return bits.Bits(2, 3).Align().Raw(Bytes(16, 0x55)).bytes();
}

TEST(RunningTime, OfMpegVideoCountsRepeatedFieldsAndLeadingPictures) {
  // Each begins with a sequence header and a picture of one frame's duration.
  const Bytes progressive = Pictures("-c:v mpeg2video -f mpeg2video").front();
  const Bytes interlaced = Pictures("-c:v mpeg2video -flags +ildct -f mpeg2video").front();
  const std::pair<std::vector<Bytes>, int64_t> kCases[] = {
      {{progressive, Mpeg2Picture(5)}, 2 * kFrame},
      {{interlaced, Mpeg2Picture(5, true, true)}, kFrame * 5 / 2},
      {{progressive, Mpeg2Picture(5, false, true)}, 3 * kFrame},
      {{progressive, Mpeg2Picture(5, true, true)}, 4 * kFrame},
      {{progressive, Join({Mpeg2Picture(2), Mpeg2Picture(0), Mpeg2Picture(1), Mpeg2Picture(5)})}, 5 * kFrame},
      {{Mpeg2Picture(5)}, 333'333},
  };
  for (auto [pictures, expected] : kCases) {
    pictures.push_back(Mpeg2Picture(9));
    EXPECT_EQ(RunningTimes<DStreamVES>(pictures).back(), expected);
  }
}

TEST(RunningTime, GoesWithTheFirstBytesOfAPacketThatFollowItsTransportPacket) {
  // A PES header may fill the transport packet that begins its PES packet: its times then go with the payload of the
  // next, whether that begins with a start code or not.
  const Bytes first = Pictures("-c:v mpeg2video -f mpeg2video").front();
  const Bytes last = Pes(0xE0, Join({Bytes(5, 0x55), Mpeg2Picture(9)}), 3);
  SPL_PS::PSPesPacket header;
  header.Parse(last.data(), static_cast<uint32_t>(last.size()), true);
  const ByteSpan rest = ByteSpan(last).subspan(header.GetHeaderSize());
  const std::vector<std::vector<ByteSpan>> kContinuations = {{rest}, {rest.first(5), rest.subspan(5)}};
  for (const std::vector<ByteSpan>& continuations : kContinuations) {
    Sink sink;
    DStreamVES stream({1, 0xE0, 0, 256, true}, nullptr, sink, 0);
    for (const Bytes& packet : {Pes(0xE0, first, 1), Pes(0xE0, Mpeg2Picture(5), 2)}) {
      SPL_PS::PSPesPacket whole;
      whole.Parse(packet.data(), static_cast<uint32_t>(packet.size()), true);
      SPL_PS::PesEvent event(&whole, 0, packet.data(), static_cast<uint32_t>(packet.size()), false);
      SPL::SkipInfo skip;
      stream.OnPacket(&event, &skip);
    }
    SPL_PS::PesEvent event(&header, 0, last.data(), header.GetHeaderSize(), false);
    SPL::SkipInfo skip;
    stream.OnPacket(&event, &skip);
    for (const ByteSpan bytes : continuations) {
      stream.OnData(0, bytes.data(), static_cast<uint32_t>(bytes.size()), &skip, false);
    }
    ASSERT_GE(sink.times.size(), 3u);
    EXPECT_EQ(sink.times[2], 2 * kFrame) << continuations.size();
  }
}

TEST(RunningTime, OfH264CountsEachPictureOnceAndFollowsPicStruct) {
  // The first picture already lasts a frame of its SPS: at a still every 5 s, an assumed 1/30 s would put the second
  // picture 5 s early.
  EXPECT_EQ(RunningTimes<DStreamH264>(Pictures("-c:v libx264 -qp 5 -x264-params slices=3 -f h264")),
            (std::vector{kFrame, 2 * kFrame, 3 * kFrame, 4 * kFrame}));
  EXPECT_EQ(RunningTimes<DStreamH264>(Pictures("-c:v libx264 -qp 5 -x264-params pic-struct=1 -f h264")),
            (std::vector{kFrame, 2 * kFrame, 3 * kFrame, 4 * kFrame}));
}

/// A prefix SEI of one picture timing message with `pic_struct`, source_scan_type 0 and no HRD delays.
Bytes HevcPicTiming(int pic_struct) {
  return {0, 0, 0, 1, 0x4E, 0x01, 1, 1, static_cast<uint8_t>(pic_struct << 4 | 1), 0x80};
}

TEST(RunningTime, OfHevcCountsEachPictureAtTheNextAccessUnit) {
  // A picture counts once, when the next begins.
  const std::vector<int64_t> frames = {0, kFrame, 2 * kFrame, 3 * kFrame};
  EXPECT_EQ(RunningTimes<DStreamHEVCPes>(Pictures("-c:v libx265 -x265-params slices=3 -f hevc")), frames);
  // Field pictures each last a tick, which x265 makes the field period.
  EXPECT_EQ(RunningTimes<DStreamHEVCPes>(Pictures("-c:v libx265 -x265-params interlace=tff -f hevc")), frames);
  // Frame doubling and tripling (ITU-T H.265, Table E.6), in an SPS that announces picture timing.
  std::vector<Bytes> pictures = Pictures("-c:v libx265 -x265-params pic-struct=0 -f hevc");
  pictures[1] = Join({HevcPicTiming(7), pictures[1]});
  pictures[2] = Join({HevcPicTiming(8), pictures[2]});
  EXPECT_EQ(RunningTimes<DStreamHEVCPes>(pictures), (std::vector<int64_t>{0, kFrame, 3 * kFrame, 6 * kFrame}));
}

}  // namespace
}  // namespace test

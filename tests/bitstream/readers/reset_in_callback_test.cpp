// A client that resets a reader from inside one of its events, as a client of a nested reader cannot help doing:
// the call it forbids must neither break the reader nor be undone by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitstream/readers/generic_video_reader.h"
#include "bitstream/support/reader_client.h"
#include "support/log_capture.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

struct Stream {
  const char* name;
  MediaFormat format;
  std::string path;
  std::vector<MediaFormat> candidates = {};  ///< For the generic video reader.
  /// What the reset leaves of the chunk in which it was made.
  enum class Rest {
    kDropped,  ///< Nothing: the units that come later are whole ones, which a reader without the reset delivers too.
    kSilent,   ///< Nothing reaches the client, though the codec's reader may read on in it.
    kRead,     ///< The readers of start codes read on from the next one.
  } rest = Rest::kDropped;
};

/// The streams, made once.
const std::vector<Stream>& Streams() {
  static const std::vector<Stream> streams = [] {
    const std::string noise = "-f lavfi -i " + Quote("aevalsrc=random(0)-.5:d=0.5:s=48000:c=stereo") + " ";
    const std::string video = "-f lavfi -i testsrc2=s=208x70 -frames:v 6 -g 2 ";
    const std::string prores = Store("reset.prores", StreamBytes(Ffmpeg("reset.mov", video + "-c:v prores_ks"), "v:0"));
    const std::string dv = Ffmpeg("reset.dv", "-f lavfi -i testsrc2 -frames:v 6 -s 720x576 -r 25 -pix_fmt yuv420p");
    const std::string avc = Ffmpeg("reset.h264", video + "-c:v libx264 -f h264");
    return std::vector<Stream>{
        {"ProRes", FORMAT_PRORES, prores},
        {"DV", FORMAT_DV, dv},
        {"MPEG audio", FORMAT_MPEG1A, Ffmpeg("reset.mp2", noise + "-c:a mp2")},
        {"ADTS", FORMAT_AAC_ADTS, Ffmpeg("reset.aac", noise)},
        {"AC-3", FORMAT_AC3, Ffmpeg("reset.ac3", noise)},
        {"LOAS", FORMAT_AAC_LOAS, Ffmpeg("reset.latm", noise + "-c:a aac -f latm")},
        {"generic ProRes", FORMAT_VIDEO, prores, {FORMAT_PRORES}},
        {"generic DV", FORMAT_VIDEO, dv, {FORMAT_AVC, FORMAT_DV, FORMAT_PRORES}},
        {"generic AVC", FORMAT_VIDEO, avc, {}, Stream::Rest::kSilent},
        {"MPEG-2 video",
         FORMAT_MPEG2V,
         Ffmpeg("reset.m2v", video + "-c:v mpeg2video -f mpeg2video"),
         {},
         Stream::Rest::kRead},
        {"AVC", FORMAT_AVC, avc, {}, Stream::Rest::kRead},
        {"HEVC",
         FORMAT_HEVC,
         Ffmpeg("reset.hevc", video + "-c:v libx265 -x265-params log-level=error -f hevc"),
         {},
         Stream::Rest::kRead},
    };
  }();
  return streams;
}

/// A client that resets its reader from inside the `number`th event of one kind.
struct ResettingClient : ReaderClient {
  ResettingClient(const Stream& stream, uint32_t reset_event, size_t number) : ReaderClient(stream.format) {
    if (!stream.candidates.empty()) {
      EXPECT_EQ(api->SetParamPair(reader, SR_PARAM_VIDEO_CANDIDATES, ToParam(stream.candidates.data()),
                                  stream.candidates.size()),
                kOk);
    }
    on_event = [this, reset_event, number, seen = size_t{0}](uint32_t event) mutable {
      if (chunk == reset_chunk) ++events_after_reset;
      if (event == reset_event && ++seen == number) {
        EXPECT_EQ(api->Reset(reader), kOk);
        reset_chunk = chunk;
        units_before_reset = units.size();
      }
      return 0;
    };
  }

  size_t chunk = 0;
  size_t reset_chunk = SIZE_MAX;
  size_t units_before_reset = 0;
  size_t events_after_reset = 0;
};

TEST(ReaderReset, FromInsideAnEventEndsThePushAndReadingGoesOnWithTheNextChunk) {
  const LogCapture quiet;
  for (const Stream& stream : Streams()) {
    const Bytes bytes = ReadFile(stream.path);
    ReaderClient plain(stream.format);
    if (!stream.candidates.empty()) {
      ASSERT_EQ(plain.api->SetParamPair(plain.reader, SR_PARAM_VIDEO_CANDIDATES, ToParam(stream.candidates.data()),
                                        stream.candidates.size()),
                kOk);
    }
    plain.PutAll(bytes, 4096);
    ASSERT_GE(plain.units.size(), 4U) << stream.name;

    for (const size_t chunk_size : {bytes.size(), size_t{4096}, size_t{1000}, size_t{7}}) {
      for (const uint32_t reset_event : {SR_EVENT_SYNC_FOUND, SR_EVENT_FORMAT_CHANGED, SR_EVENT_HAVE_DATA}) {
        for (const size_t number : {1, 2}) {
          SCOPED_TRACE(std::string(stream.name) + ", chunks of " + std::to_string(chunk_size) + ", reset in event " +
                       std::to_string(reset_event) + " number " + std::to_string(number));
          ResettingClient client(stream, reset_event, number);
          ForEachChunk(bytes, chunk_size, [&](ByteSpan piece) {
            EXPECT_EQ(client.Put(piece), kOk);
            ++client.chunk;
          });
          client.End();
          if (client.reset_chunk == SIZE_MAX) continue;  // No such event.
          // Whatever the reader reads on from, it finds units again in the chunks after the reset.
          if (chunk_size <= 1000) {
            EXPECT_GT(client.units.size(), client.units_before_reset);
          }
          if (stream.rest == Stream::Rest::kRead) continue;
          EXPECT_EQ(client.events_after_reset, 0U);
          if (stream.rest == Stream::Rest::kSilent) continue;
          for (size_t i = client.units_before_reset; i < client.units.size(); ++i) {
            EXPECT_NE(std::ranges::find(plain.units, client.units[i]), plain.units.end()) << "unit " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace test

/*
 * Sends PCM through ffmpeg's ST 302 encoder and MPEG-TS muxer, reads the stream back with TsClient
 * and expects the source samples again. The other tests build their units with helpers of this
 * project; here an independent encoder sets the bit layout. Ffprobe supplies the packet times that
 * the delivered units must carry.
 */
#include <gtest/gtest.h>

#include <string>

#include "bitstream/aes3/st302_parser.h"
#include "bitstream/ts_reader/ts_client.h"

namespace test {
namespace {

using namespace bitstream;

/// Noise over a tone of its own on each channel, as signed little-endian PCM of 16 or 32 bits.
std::string SourcePcm(size_t channels, bool wide) {
  // The tones run from 440 Hz on the first channel to 1210 Hz on the eighth, so exchanged channels
  // do not compare equal. The peak is 0.5 + 0.2 = 0.7, below full scale, so nothing clips.
  std::string expression;
  for (size_t channel = 0; channel < channels; ++channel) {
    // aevalsrc takes one expression per channel, separated by '|'.
    if (channel) expression += '|';
    expression += "0.5*sin(2*PI*" + std::to_string(440 + 110 * channel) + "*t)+0.4*(random(0)-0.5)";
  }
  return Ffmpeg("st302_source.raw", "-f lavfi -i " + Quote("aevalsrc=" + expression + ":s=48000:d=0.1") +
                                        (wide ? " -f s32le" : " -f s16le"));
}

/// What a decoder should give of that PCM: the top `bits` of each sample, in 2 or 3 bytes.
Bytes Expected(ByteSpan source, unsigned bits) {
  if (bits == 16) return Bytes(source.begin(), source.end());
  Bytes pcm;
  for (size_t offset = 0; offset + 4 <= source.size(); offset += 4) {
    const uint32_t sample =
        source[offset] | source[offset + 1] << 8 | source[offset + 2] << 16 | uint32_t{source[offset + 3]} << 24;
    // With 20 bits, 0x12345678 becomes 0x12345 and is stored as 45 23 01. The shift is unsigned,
    // so the spare top four bits are 0 for negative samples too.
    const uint32_t top = sample >> (32 - bits);
    for (int byte = 0; byte < 3; ++byte) pcm.push_back(static_cast<uint8_t>(top >> 8 * byte));
  }
  return pcm;
}

TEST(ST302Ffmpeg, TransportStreamOfFfmpegsEncoderDecodesToTheSourcePcm) {
  for (const unsigned bits : {16, 20, 24}) {
    for (const size_t channels : {2, 4, 6, 8}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
      const std::string source = SourcePcm(channels, bits > 16);
      // The encoder takes 16-bit or 32-bit samples; for the latter, bits_per_raw_sample chooses
      // between 20 and 24. It is marked experimental, hence -strict -2.
      const std::string ts =
          Ffmpeg("st302.ts", std::string(bits > 16 ? "-f s32le" : "-f s16le") + " -ar 48000 -ac " +
                                 std::to_string(channels) + " -i " + Quote(source) +
                                 " -c:a s302m -strict -2 -bits_per_raw_sample " + std::to_string(bits) + " -f mpegts");

      TsClient client;
      std::vector<uint32_t> format;
      client.on_event = [&](uint32_t event) {
        if (event == SR_EVENT_FORMAT_CHANGED) {
          // Read inside the event and replaced at each change, so the check below sees the last
          // format.
          format = {*client.I32(SR_PARAM_FORMAT), *client.I32(SR_PARAM_AUDIO_SAMPLE_RATE),
                    *client.I32(SR_PARAM_AUDIO_CHANNELS)};
        }
        if (event != SR_EVENT_TS_PMT_STREAM) return 0;
        // The format for the PID is set before the answer that attaches the stream.
        client.Set(SR_PARAM_TS_PID_FORMAT, FORMAT_ST302);
        return SR_RESULT_ATTACH_STREAM;
      };
      client.PutAll(ReadFile(ts));

      EXPECT_EQ(format, (std::vector<uint32_t>{FORMAT_ST302, 48000, static_cast<uint32_t>(channels)}));
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0u);
      EXPECT_EQ(client.Count(SR_EVENT_AES3_CHANNEL_STATUS), 0u);  // ffmpeg sends no channel status.
      Bytes pcm;
      std::vector<int64_t> times;
      for (const auto& unit : client.units) {
        Append(pcm, unit.bytes);
        times.push_back(unit.time);
      }
      ASSERT_EQ(pcm.size(), 4800 * channels * (bits > 16 ? 3 : 2));  // 0.1 s
      // EXPECT_TRUE keeps a mismatch from printing both buffers, up to 115200 bytes each.
      EXPECT_TRUE(pcm == Expected(ReadFile(source), bits));

      std::vector<int64_t> pts;
      for (const Record& packet : Ffprobe(ts, "-show_packets")) pts.push_back(packet.Number("pts"));
      EXPECT_EQ(times, pts);
    }
  }
}

}  // namespace
}  // namespace test

/*
 * Drives the ST 302 parser directly through ParserClient and through the reader table with
 * ReaderClient, and checks the events, their order and the delivered PCM. A piece with a time, or
 * with the unit start flag, begins a unit; pieces without either continue it or, if nothing has
 * begun, are ignored. A unit leads to kFound if the parser is not in sync, then to reports of
 * changed channel status, kFormat if the format changed, and kData if it has a whole frame. The
 * data must be fetched during kData, and the handler's answers can stop a delivery.
 */
#include "bitstream/aes3/st302_parser.h"

#include <gtest/gtest.h>

#include "bitstream/readers/reader_registry.h"
#include "bitstream/support/events.h"
#include "bitstream/support/reader_client.h"
#include "st302_units.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;

constexpr uint32_t kStatus = SR_EVENT_AES3_CHANNEL_STATUS;
constexpr int64_t kNoTime = ReaderClient::kNoTime;

/// Drives the parser itself, as the transport-stream reader does, and keeps what it delivers.
struct ParserClient : Parser::Handler {
  struct Unit {
    Bytes pcm;
    int64_t time;
    MediaFormat format;
    bool operator==(const Unit&) const = default;
  };

  // The parser is declared first, so it is built before and destroyed after the members that
  // OnEvent uses. This relies on it raising no event at either time.
  ParserClient() : parser(CreatePrivateDataParser(FORMAT_ST302, this, {.no_time = kNoTime})) {}

  int32_t OnEvent(Parser* from, uint32_t event, uint32_t value) override {
    events.push_back(event);
    ParserUnit unit;
    // The bytes are copied while the event lasts, and before on_event runs, so a test's handler
    // already finds the current unit in units.
    if (event == kData && from->GetData(&unit, value) == kOk) {
      units.push_back({Bytes(unit.data, unit.data + unit.size), unit.time, unit.format});
    }
    return on_event ? on_event(event) : 0;
  }

  /// In pieces of a transport packet's payload, the first with the time.
  Result Put(ByteSpan bytes, int64_t time = kNoTime) {
    Result result = kOk;
    ForEachChunk(bytes, 184, [&](ByteSpan chunk) {
      // The exchange leaves kNoTime behind, so only the first piece starts a unit; a time on the
      // later ones would start a new unit every 184 bytes.
      const ParserUnit unit{.time = std::exchange(time, kNoTime), .data = chunk.data(), .size = chunk.size()};
      // Results are joined with |, so an error from one piece is still seen after later pieces
      // succeed.
      result |= parser->PutData(&unit, 0);
    });
    return result;
  }
  uint32_t I32(uint32_t id) {
    uint32_t value = 0;
    // 0xDEAD stands for a failed query, so that it cannot pass for a real 0.
    return parser->GetParamI32(id, value) == kOk ? value : 0xDEAD;
  }

  const std::unique_ptr<Parser> parser;
  std::function<int32_t(uint32_t)> on_event;
  Events events;
  std::vector<Unit> units;
};

/// Little-endian, interleaved, in whole bytes.
Bytes Pcm(const Channels& channels, unsigned bits) {
  Bytes pcm;
  // Takes the length of the first channel for all of them, so there must be at least one channel
  // and none may be shorter.
  for (size_t frame = 0; frame < channels[0].size(); ++frame) {
    for (const auto& channel : channels) {
      // Rounds up to whole bytes: 2 for 16 bits, 3 for both 20 and 24.
      for (unsigned byte = 0; byte < (bits + 7) / 8; ++byte)
        pcm.push_back(static_cast<uint8_t>(channel[frame] >> 8 * byte));
    }
  }
  return pcm;
}

TEST(ST302Parser, DeliversEachUnitAsInterleavedPcm) {
  for (const auto& [bits, format, size] :
       {std::tuple{24u, FORMAT_PCM_S24, 1536u}, {20u, FORMAT_PCM_S20, 1536u}, {16u, FORMAT_PCM_S16, 1024u}}) {
    const Channels first = Noise(2, 256, bits, 1), second = Noise(2, 256, bits, 2);
    ParserClient client;
    EXPECT_EQ(client.Put(AccessUnit(bits, first)), kOk);  // Nothing has started.
    EXPECT_EQ(client.Put(AccessUnit(bits, first), 100) | client.Put(AccessUnit(bits, second), 200), kOk);
    EXPECT_EQ(client.events, (Events{kFound, kFormat, kData, kData}));
    ASSERT_EQ(client.units.size(), 2u);
    EXPECT_EQ(client.units[0], (ParserClient::Unit{Pcm(first, bits), 100, format}));
    EXPECT_EQ(client.units[1], (ParserClient::Unit{Pcm(second, bits), 200, format}));
    // 256 frames of two channels give 256 * 2 * 3 = 1536 bytes, or 1024 with two bytes per sample.
    EXPECT_EQ(client.units[1].pcm.size(), size);
  }
}

TEST(ST302Parser, AnswersItsParametersThroughTheReaderTable) {
  ReaderClient client(FORMAT_ST302);
  client.on_event = [&](uint32_t event) {
    if (event != kFormat) return 0;
    const StreamReaderChunk* chunk = nullptr;
    // The format is announced before its data, so there is nothing to fetch yet.
    EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_SAMPLE_RATE), 48000u);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_CHANNELS), 2u);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_FRAME_SAMPLES), 192u);
    // 48000 frames of 7 bytes: 48000 * 56 bits. The header is not counted.
    EXPECT_EQ(client.I64(SR_PARAM_STREAM_BITRATE), 2'688'000u);
    // The position set before the Put; the 2000 set afterwards must not show here.
    EXPECT_EQ(client.I64(SR_PARAM_POSITION), 1000u);
    return 0;
  };
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_ST302);
  EXPECT_EQ(client.I32(SR_PARAM_PID), 0u);
  EXPECT_EQ(client.I32(SR_PARAM_HRD_CBR), 1u);
  EXPECT_EQ(client.I64(SR_PARAM_STREAM_BITRATE), 0u);
  EXPECT_EQ(client.I32(SR_PARAM_PASSTHROUGH), std::nullopt);
  // The channel status parameters have an answer during a kStatus event, and none has been raised
  // yet.
  EXPECT_EQ(client.I32(SR_PARAM_AES3_CS_PAIR), std::nullopt);
  EXPECT_EQ(client.I32(SR_PARAM_AES3_CS_CHANNEL), std::nullopt);
  EXPECT_EQ(client.Object<AES3Professional>(SR_PARAM_AES3_CS_BLOCK), nullptr);
  // They start at 9 to show that a failed query sets its outputs to 0.
  uint32_t value = 9;
  uint64_t first = 9, second = 9;
  EXPECT_EQ(client.api->GetParamI32(client.reader, 999, &value), kUnknownParam);
  EXPECT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_HEADERS, &first, &second), kUnknownParam);
  EXPECT_EQ(value + first + second, 0u);

  client.api->SetParamI32(client.reader, SR_PARAM_PID, 0x1234);
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1000);
  client.Put(AccessUnit(24, Noise(2, 10, 24)), 5);
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 2000);
  EXPECT_EQ(client.I32(SR_PARAM_PID), 0x1234u);
  EXPECT_EQ(client.events, (Events{kFound, kFormat, kData}));
  EXPECT_EQ(client.units.at(0).time, 5);
}

TEST(ST302Parser, ReportsChannelStatusAndTakesTheFirstChannelsRate) {
  const Block at_96k = Professional({{0, 0x81}, {4, 4 << 1}}), at_44k = Professional({{0, 0x82}});
  const Block no_rate = Professional({{1, 0x40}});
  ReaderClient client(FORMAT_ST302);
  // A kStatus event is noted as pair, channel and rate, a kFormat event as the new rate and two
  // zeros, so one list shows their order.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> reports;
  client.on_event = [&](uint32_t event) {
    if (event == kStatus) {
      reports.emplace_back(*client.I32(SR_PARAM_AES3_CS_PAIR), *client.I32(SR_PARAM_AES3_CS_CHANNEL),
                           client.Object<AES3Professional>(SR_PARAM_AES3_CS_BLOCK)->derived_sample_rate);
    }
    if (event == kFormat) reports.emplace_back(*client.I32(SR_PARAM_AUDIO_SAMPLE_RATE), 0, 0);
    return 0;
  };
  const auto put = [&](const std::vector<Block>& blocks) {
    client.events.clear();
    client.Put(AccessUnit(16, Noise(4, 200, 16), CarryBlocks(blocks)), 0);
    return std::exchange(reports, {});
  };
  using Reports = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
  // The format follows the status reports because its rate comes from the block of pair 0, channel
  // 0. The 44.1 kHz of the other channels has no effect on it.
  EXPECT_EQ(put({at_96k, at_44k, at_44k, at_96k}),
            (Reports{{0, 0, 96000}, {0, 1, 44100}, {1, 0, 44100}, {1, 1, 96000}, {96000, 0, 0}}));
  EXPECT_EQ(client.events, (Events{kFound, kStatus, kStatus, kStatus, kStatus, kFormat, kData}));
  EXPECT_EQ(put({at_96k, at_44k, at_44k, at_96k}), Reports{});
  EXPECT_EQ(client.events, (Events{kData}));
  // A block that gives no rate keeps the one before, and one that cannot be decoded leaves 48 kHz; neither stops
  // the audio.
  EXPECT_EQ(put({no_rate, at_44k, at_44k, at_96k}), (Reports{{0, 0, 96000}}));
  EXPECT_EQ(put({at_96k, at_44k, at_44k, at_96k}), (Reports{{0, 0, 96000}}));
  const LogCapture quiet;
  // The all-zero block is refused as consumer use, so no status is reported, and the format falls
  // back from 96 kHz to the default.
  EXPECT_EQ(put({Block{}, at_44k, at_44k, at_96k}), (Reports{{48000, 0, 0}}));
  EXPECT_EQ(client.events, (Events{kFormat, kData}));
  EXPECT_EQ(client.units.size(), 5u);
}

// A unit may hold fewer frames than a block, which then spans several.
TEST(ST302Parser, ReadsTheChannelStatusOfUnitsShorterThanABlock) {
  const SideBits carry = CarryBlocks({Professional({{0, 0x82}}), Professional({{0, 0x82}})});
  ParserClient client;
  for (const size_t first_frame : {0, 100, 200, 300}) {
    // The time is first_frame + 1, a different one for each unit, and its presence is what starts
    // the unit.
    EXPECT_EQ(client.Put(AccessUnit(16, Noise(2, 100, 16), carry, first_frame), first_frame + 1), kOk);
  }
  // One report for each of the two channels, when the block of frames 0 to 191 ends in the second
  // unit. The block after it is the same.
  EXPECT_EQ(std::ranges::count(client.events, kStatus), 2);
  EXPECT_EQ(client.I32(SR_PARAM_AUDIO_SAMPLE_RATE), 44100u);
  EXPECT_EQ(client.units.size(), 4u);
}

TEST(ST302Parser, DropsWhatNoUnitStartBegins) {
  const LogCapture quiet;
  const Channels samples = Noise(2, 20, 16);
  const Bytes unit = AccessUnit(16, samples);
  ParserClient client;
  EXPECT_EQ(client.Put(unit), kOk);
  EXPECT_EQ(client.events, Events{});
  EXPECT_EQ(client.Put(ByteSpan(unit).first(50), 1), kOk);  // Half a unit, which the next start drops.
  EXPECT_EQ(client.Put(unit, 2), kOk);
  // Four zero bytes are a whole header with audio_packet_size 0. Sync is lost, and the next Put,
  // which has no time, cannot regain it.
  EXPECT_EQ(client.Put(Bytes(4), 3), kBadData);
  EXPECT_EQ(client.Put(unit), kOk);
  // The unit takes 104 bytes, so with one more it still fits in one piece. The surplus is refused
  // before delivery, and no data with time 4 appears.
  EXPECT_EQ(client.Put(Join({unit, Bytes(1)}), 4), kBadData);
  EXPECT_EQ(client.Put(unit, 5), kOk);
  // kFound comes back after each kLost, but kFormat does not, as the format is still the same.
  EXPECT_EQ(client.events, (Events{kFound, kFormat, kData, kLost, kFound, kLost, kFound, kData}));
  EXPECT_EQ(client.units, (std::vector<ParserClient::Unit>{{Pcm(samples, 16), 2, FORMAT_PCM_S16},
                                                           {Pcm(samples, 16), 5, FORMAT_PCM_S16}}));

  client.Put(ByteSpan(unit).first(50), 6);
  // The flag alone starts a unit without a time; the delivered time must then be kNoTime and not
  // the 6 of the unfinished one.
  const ParserUnit flagged{.time = kNoTime, .data = unit.data(), .size = unit.size(), .flags = ParserUnit::kUnitStart};
  EXPECT_EQ(client.parser->PutData(&flagged, 0), kOk);
  EXPECT_EQ(client.units.back().time, kNoTime);  // Not that of the unit that it drops.
}

TEST(ST302Parser, FlushDeliversTheWholeFramesJustDecoded) {
  const Channels samples = Noise(2, 10, 24);
  const Bytes unit = AccessUnit(24, samples);
  ParserClient client;
  // The header, seven frames of 7 bytes and 3 bytes of the eighth, which Flush leaves out.
  client.Put(ByteSpan(unit).first(4 + 7 * 7 + 3), 1);
  EXPECT_EQ(client.parser->Flush(), kOk);
  client.Put(unit, 2);
  client.Put(ByteSpan(unit).first(3), 3);  // Too short for a header: the unit before is not repeated.
  EXPECT_EQ(client.parser->Flush(), kOk);
  Channels seven = samples;
  for (auto& channel : seven) channel.resize(7);
  EXPECT_EQ(client.units, (std::vector<ParserClient::Unit>{{Pcm(seven, 24), 1, FORMAT_PCM_S24},
                                                           {Pcm(samples, 24), 2, FORMAT_PCM_S24}}));

  // A refused unit stays, and is delivered again as it was.
  client.units.clear();
  // OnEvent stores the unit first, so a size of 1 means the first delivery: that one is refused
  // with 9 and the repeat accepted.
  client.on_event = [&](uint32_t event) { return event == kData && client.units.size() == 1 ? 9 : 0; };
  EXPECT_EQ(client.Put(unit, 4), 9u);
  EXPECT_EQ(client.parser->Flush(), kOk);
  EXPECT_EQ(client.units, (std::vector<ParserClient::Unit>{{Pcm(samples, 24), 4, FORMAT_PCM_S24},
                                                           {Pcm(samples, 24), 4, FORMAT_PCM_S24}}));
  // Once accepted, the unit is gone, and a further Flush delivers nothing.
  EXPECT_EQ(client.parser->Flush(), kOk);
  EXPECT_EQ(client.units.size(), 2u);
}

TEST(ST302Parser, ReportsTheFormatOfAUnitTooShortForAFrame) {
  const Bytes whole = AccessUnit(24, Noise(2, 10, 24));
  // Complete by its size of 3 bytes, yet with no whole frame: the header alone gives the format.
  const Bytes no_frame = AccessUnit(24, Channels(2), {}, 0, Bytes(3));  // A frame of two 24-bit channels takes 7.
  ParserClient complete;
  EXPECT_EQ(complete.Put(no_frame, 1), kOk);
  EXPECT_EQ(complete.events, (Events{kFound, kFormat}));
  ParserClient flushed;
  // The same 3 bytes of audio, but from a unit cut short, so it takes the Flush to report the
  // format.
  flushed.Put(ByteSpan(whole).first(4 + 3), 1);
  EXPECT_EQ(flushed.parser->Flush(), kOk);
  EXPECT_EQ(flushed.events, (Events{kFound, kFormat}));
  for (ParserClient* client : {&complete, &flushed}) {
    EXPECT_EQ(client->Put(whole, 2), kOk);
    EXPECT_EQ(client->events.back(), kData);
    // The format was already announced by the empty unit and is not repeated with the first data.
    EXPECT_EQ(std::ranges::count(client->events, kFormat), 1);
    EXPECT_EQ(client->units.size(), 1u);
  }
}

TEST(ST302Parser, HandlerMayRefuseOrResetAtAnyEvent) {
  // 200 frames are enough for one whole block per channel, so that kStatus is raised as well.
  const Bytes unit = AccessUnit(16, Noise(2, 200, 16), CarryBlocks({Professional({}), Professional({})}));
  for (const uint32_t when : {kFound, kStatus, kFormat, kData}) {
    SCOPED_TRACE(when);
    ParserClient resetting;
    resetting.on_event = [&](uint32_t event) { return event == when ? resetting.parser->Reset() : 0; };
    EXPECT_EQ(resetting.Put(unit, 0) | resetting.Put(unit, 1), kOk);
    // A reset at kFound or kStatus discards the unit at hand, both times. At kFormat it costs one
    // unit, as the format is not announced again for the other. At kData both were copied before
    // the reset.
    EXPECT_EQ(resetting.units.size(), when == kFormat ? 1u : when == kData ? 2u : 0u);

    ParserClient refusing;
    refusing.on_event = [&](uint32_t event) { return event == when ? 9 : 0; };
    const Result answer = refusing.Put(unit, 0);
    // Answers to kFound and kStatus are ignored; those to kFormat and kData become the result of
    // Put.
    EXPECT_EQ(answer, when == kFormat || when == kData ? 9u : kOk);
    // Refusing the format stops the unit before kData, whereas a refused kData has already been
    // stored by OnEvent.
    EXPECT_EQ(refusing.units.size(), when == kFormat ? 0u : 1u);
  }
}

TEST(ST302Parser, WorksWithoutAHandler) {
  const StreamReaderApi& api = *GetStreamReaderApi(FORMAT_ST302);
  StreamReader* reader = api.Create(nullptr, nullptr, kNoTime);
  const Bytes unit = AccessUnit(16, Noise(2, 20, 16));
  // One byte is held back, so the unit is still incomplete when the null chunk arrives.
  const StreamReaderChunk chunk{unit.data(), unit.size() - 1, 7};
  EXPECT_EQ(api.PutData(reader, &chunk), kOk);
  EXPECT_EQ(api.PutData(reader, nullptr), kOk);
  const StreamReaderChunk* out = nullptr;
  // Outside a kData event there is nothing to fetch, with or without a handler.
  EXPECT_EQ(api.GetData(reader, &out), kNotAvailable);
  uint32_t rate = 0;
  EXPECT_EQ(api.GetParamI32(reader, SR_PARAM_AUDIO_SAMPLE_RATE, &rate), kOk);
  EXPECT_EQ(rate, 48000u);
  api.Destroy(reader);
}

}  // namespace
}  // namespace test

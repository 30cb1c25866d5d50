/*
 * Exercises the function table through which a client drives a reader, and checks the result code
 * of each call. Small parsers and adapters defined here echo their input, refuse to be built or
 * throw, so the first tests see the adapter without a codec; the last two tests push JPEG XS
 * frames through the real reader. Units are looked at from inside the event callback, because
 * after the push GetData has nothing to give.
 */
#include "bitstream/readers/parser_adapter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bitstream/jpegxs/frames.h"
#include "bitstream/readers/jxes_reader.h"
#include "bitstream/support/reader_client.h"

namespace bitstream {
namespace {

/// Delivers what it is given, and runs out of memory at the end of the stream.
class EchoParser final : public ParserBase {
 public:
  EchoParser(Handler* handler, const ParserSettings& settings) : ParserBase(FORMAT_UTF8, handler, settings) {}
  // The first test expects this to reach the client as kOutOfMemory from End(), not as an
  // exception.
  Result Flush() override { throw std::bad_alloc(); }
  Result Reset() override { return kOk; }

 private:
  Result Put(const ParserUnit& unit) override {
    // Latched before the delivery, so that the position belongs to the unit by the time the
    // handler is told of it.
    if (StartsUnit(unit)) LatchPosition();
    // The parser hands over itself as the object of the unit, which is what the first test asks
    // for under SR_PARAM_HEADERS.
    return Deliver(unit, this);
  }
};

const StreamReaderApi* EchoApi() { return ApiOf<StreamSeaderPIMPL<EchoParser>>(); }

TEST(ReaderTable, OffersAUnitOnlyWhileItsEventIsHandled) {
  test::ReaderClient client(EchoApi());
  // Answers 7 if the object can be had during the event. Put() returning 7 then proves two things:
  // the object was there, and the callback's own result comes back unchanged.
  client.on_event = [&](uint32_t) { return client.Object<EchoParser>(SR_PARAM_HEADERS) ? 7 : 0; };
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 188);
  EXPECT_EQ(client.Put(test::Hex("01 02"), 90), 7u);
  EXPECT_EQ(client.units, (std::vector<test::ReaderClient::Unit>{{test::Hex("01 02"), 90}}));
  EXPECT_EQ(client.I64(SR_PARAM_POSITION), 188u);

  // The same two questions asked after the push get nothing, since the unit was withdrawn when its
  // event ended.
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
  EXPECT_EQ(client.Object<EchoParser>(SR_PARAM_HEADERS), nullptr);
  EXPECT_EQ(client.End(), kOutOfMemory);
}

TEST(ReaderTable, TellsBadArgumentsUnknownIdsAndUnsetValuesApart) {
  const StreamReaderApi& api = *EchoApi();
  StreamReader* reader = api.Create(nullptr, nullptr, -1);
  uint32_t value = 9;
  uint64_t first = 0;
  EXPECT_EQ(api.Reset(nullptr), kNullArgument);
  // Both outputs are required here, unlike in the JPEG XS reader below, which accepts a null
  // second one.
  EXPECT_EQ(api.GetParamPair(reader, SR_PARAM_PASSTHROUGH, &first, nullptr), kNullArgument);
  // A failed 32-bit query still writes its output: the 9 becomes 0.
  EXPECT_EQ(api.GetParamI32(reader, 999, &value), kUnknownParam);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(api.SetParamI64(reader, SR_PARAM_PASSTHROUGH, 5), kOk);
  // The id is known, so the answer differs from that for 999, although the value just set under it
  // was a 64-bit one.
  EXPECT_EQ(api.GetParamI32(reader, SR_PARAM_PASSTHROUGH, &value), kNotAvailable);
  const StreamReaderChunk empty;
  EXPECT_EQ(api.PutData(reader, &empty), kOk);
  api.Destroy(reader);
  api.Destroy(nullptr);
  EXPECT_EQ(GetStreamReaderApi(FORMAT_DVB_T2MI), nullptr);
}

/// Fails to be built.
class RefusedReader final : public ParserAdapter {
 public:
  // The base is complete before the body throws, so it is destroyed again while the exception
  // leaves.
  explicit RefusedReader(const Client& client) : ParserAdapter(client, MakeParser<EchoParser>, 0) {
    throw std::invalid_argument("refused");
  }
};

/// Fails in every way that a library call can.
class FailingReader final : public ParserAdapter {
 public:
  explicit FailingReader(const Client& client) : ParserAdapter(client, MakeParser<EchoParser>, 0) {}
  Result PutData(std::span<const uint8_t>, int64_t) override { throw std::length_error("too long"); }
  Result Reset() override { throw std::out_of_range("no such entry"); }
};

// Create() has no result code to give and answers null. Elsewhere the type of the exception
// decides: std::length_error counts as lack of memory, std::out_of_range as bad data.
TEST(ReaderTable, LetsOnlyResultCodesOut) {
  EXPECT_EQ(ApiOf<RefusedReader>()->Create(nullptr, nullptr, 0), nullptr);

  test::ReaderClient client(ApiOf<FailingReader>());
  EXPECT_EQ(client.Put(test::Hex("01"), 0), kOutOfMemory);
  EXPECT_EQ(client.api->Reset(client.reader), kBadData);
}

TEST(JxesReader, KeepsItsLastUnitAndLeavesPairsToTheParser) {
  const test::Bytes frame = test::Join({test::XsHeader(), test::XsCodestream().Pack()});
  test::ReaderClient client(FORMAT_JXES);
  EXPECT_EQ(client.api, ApiOf<JxesImpl>());
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_JXES);
  const StreamReaderChunk* kept = nullptr;
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) client.api->GetData(client.reader, &kept);
    return 0;
  };
  client.Put(frame, 40);
  client.Put(frame, 80);
  ASSERT_NE(kept, nullptr);
  // A copy to compare with after the refused GetData() call, which must leave the chunk that the
  // client still points to as it was.
  const StreamReaderChunk delivered = *kept;
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
  EXPECT_EQ(chunk, nullptr);
  // After pushes at 40 and 80, the last unit announced bears the time of the first.
  EXPECT_EQ(kept->time, 40);
  EXPECT_EQ(kept->size, delivered.size);

  // Only the first value comes back when the second has nowhere to go.
  uint64_t first = 1;
  EXPECT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_PASSTHROUGH, 5, 6), kOk);
  EXPECT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_PASSTHROUGH, &first, nullptr), kOk);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_PASSTHROUGH, nullptr, &first), kNullArgument);
  uint64_t second = 9;
  // An unknown id leaves both outputs alone here: 5 and 9 survive.
  EXPECT_EQ(client.api->GetParamPair(client.reader, 999, &first, &second), kUnknownParam);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(second, 9u);
}

TEST(JxesReader, ParsesWithoutACallbackButOffersNothing) {
  const test::Bytes frame = test::Join({test::XsHeader(), test::XsCodestream().Pack()});
  const StreamReaderApi& api = *ApiOf<JxesImpl>();
  StreamReader* reader = api.Create(nullptr, nullptr, -1);
  const StreamReaderChunk chunk{frame.data(), frame.size(), 0};
  uint32_t width = 0;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(api.PutData(reader, &chunk), kOk);
    const StreamReaderChunk* out = nullptr;
    EXPECT_EQ(api.GetData(reader, &out), kNotAvailable);  // A unit is there only while it is announced.
  }
  // Parsing does not depend on a callback, so the width is known although no unit was ever
  // offered.
  EXPECT_EQ(api.GetParamI32(reader, SR_PARAM_VIDEO_WIDTH, &width), kOk);
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(api.PutData(reader, nullptr), kOk);
  api.Destroy(reader);
}

}  // namespace
}  // namespace bitstream

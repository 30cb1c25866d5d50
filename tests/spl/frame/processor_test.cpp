/*
 * Runs a toy start-code format through a direct and a queued processor and checks which units the
 * stream sees, at which positions, and what becomes of the bytes between them. Parser finds places
 * that look like headers, Consumer parses them into a Unit or asks for more data, and Stream
 * records the events and answers with the length to skip. Inputs are cut at many sizes, since the
 * results must not depend on where a cut falls.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/big_endian.h"
#include "spl/frame/queued_processor.h"
#include "spl/frame/start_code_parser.h"
#include "spl/frame/stream.h"
#include "spl/support/pusher.h"

namespace SPL {
namespace {

using test::Bytes;
using test::Hex;
using Offsets = std::vector<uint64_t>;

// A toy format: 00 00 01, a kind, and the unit's length in three bytes.
enum Kind : uint8_t { kPlain = 0x10, kBroken, kThrowing, kNeverComplete };

struct Unit {
  uint8_t kind = 0;
  uint32_t length = 0;
  // Reads seven bytes without looking at the size. Parser's second argument, 6, covers this: a
  // header is offered only with more than six bytes left from its start.
  bool Parse(const uint8_t* data, uint32_t /*size*/) {
    *this = {data[3], platform::LoadBe24(data + 4)};
    return kind == kPlain || kind == kThrowing;
  }
};

/// Filled with false headers, which a skip that falls short would find.
Bytes MakeUnit(Kind kind, uint32_t length) {
  // The three fields take 7 bytes. Length 30 is filled to 31 in steps of four and cut back to 30;
  // length 0 still leaves the whole header.
  Bytes unit = test::BitPacker().Bits(24, 1).Bits(8, kind).Bits(24, length).bytes();
  while (unit.size() < length) test::Append(unit, Hex("00000110"));
  unit.resize(std::max(length, 7U));
  return unit;
}

struct Parser : StartCodeParser {
  Parser() : StartCodeParser(4, 6) {}
};

struct Consumer : SingleHeaderConsumer<Unit> {
  BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    needs_more_data_ = header[3] == kNeverComplete;
    return SingleHeaderConsumer::OnSyntaxUnit(position, header, available);
  }
};

struct Stream : CodecStream<int> {
  bool OnEvent(BaseEvent* event, SkipInfo* skip) override { return DispatchEvent(this, event, skip, &Stream::OnUnit); }
  bool OnUnit(BaseEventParser<Unit>* event, SkipInfo* skip) {
    positions.push_back(event->GetPosition());
    es_positions.push_back(event->GetESPosition());
    breaks += event->IsDiscontinuity() ? 'x' : '-';
    if (event->GetHeader()->kind == kThrowing) throw std::runtime_error("unit");
    return Report(0, event, skip, event->GetHeader()->length);
  }
  bool OnUnparsedData(uint64_t, const uint8_t*, uint32_t size) override {
    unparsed += size;
    return true;
  }

  Offsets positions;
  Offsets es_positions;
  std::string breaks;
  size_t unparsed = 0;
};

using Direct = ParserProcessor<Parser, Consumer, Stream>;
using Queued = ParserProcessorInPlace<Parser, Consumer, Stream>;

void Process(ParserProcessorBase& processor, uint64_t position, test::ByteSpan bytes, bool discontinuity = false) {
  processor.Process(position, bytes.data(), static_cast<int32_t>(bytes.size()), discontinuity, false);
}

TEST(StartCodeParsers, TheFastScansAgreeWithTheHeaderTest) {
  Bytes bytes = test::RandomBytes(3000);
  for (uint8_t& byte : bytes) byte = byte % 5 / 3;
  StartCodeParser three(1, 4);
  AnnexBParser four(1, 4);
  for (BaseParserSimple* parser : std::initializer_list<BaseParserSimple*>{&three, &four}) {
    for (uint32_t size = 2950; size <= bytes.size(); ++size) {
      parser->SetBuffer(bytes.data(), size);
      for (uint32_t i = 0; i + 4 < size; ++i) {
        // IsHeaderAt() is the reference: a place it accepts must be the next one that the scan
        // returns, so neither a missed nor an invented header passes.
        if (!parser->IsHeaderAt(&bytes[i])) continue;
        ASSERT_EQ(parser->FindNextHeader(), &bytes[i]);
        ASSERT_EQ(parser->GetBytesFromHeader(), static_cast<int32_t>(size - i));
      }
      ASSERT_EQ(parser->FindNextHeader(), nullptr);
      ASSERT_EQ(parser->GetPosition(), size - 4);
    }
  }
}

TEST(Events, ACopyOfThePlainPartCarriesNoHeader) {
  BaseEventParser<Unit> event;
  BaseEventParser<Unit> copy = event;
  // Slicing drops the typed part, so asking this copy for a Unit has to give null.
  BaseEvent plain = event;
  EXPECT_EQ(copy.As<Unit>(), &copy);
  EXPECT_EQ(event.As<int>(), nullptr);
  EXPECT_EQ(plain.As<Unit>(), nullptr);
}

TEST(ParserProcessor, ReportsEachHeaderOnceHoweverTheInputIsCut) {
  const Bytes junk(50, 0xEE);
  const Bytes bytes = test::Join(
      {junk, MakeUnit(kPlain, 0), junk, MakeUnit(kBroken, 0), MakeUnit(kThrowing, 0), MakeUnit(kPlain, 0), junk});
  for (const size_t chunk_size : {1, 5, 60, 1000}) {
    Direct processor;
    test::Pusher(processor).Push(bytes, chunk_size);
    // Junk from 0, plain at 50, junk, broken at 107, throwing at 114, plain at 121: the broken one
    // is missing, and the throw does not stop the search.
    EXPECT_EQ(processor.GetStream().positions, (Offsets{50, 114, 121})) << chunk_size;
  }
}

TEST(ParserProcessor, DrainsTheJunkBehindAnyHeader) {
  for (const Kind kind : {kPlain, kBroken, kNeverComplete}) {
    Direct processor;
    test::Pusher pusher(processor);
    pusher.Push(test::Join({MakeUnit(kind, 0), Bytes(5000, 0xEE)}), 100);
    // Six bytes are one short of a header and may begin one, so they stay. A header that keeps
    // asking for more must not hold back the junk behind it.
    EXPECT_EQ(pusher.kept(), 6U);
    EXPECT_GE(processor.GetStream().unparsed, 5000U - 6);
  }
}

TEST(ParserProcessor, MarksOnlyTheFirstEventOfADiscontinuousInput) {
  Direct processor;
  Process(processor, 0, test::Join({MakeUnit(kBroken, 0), MakeUnit(kPlain, 40), MakeUnit(kPlain, 40)}), true);
  // The broken unit at 0 makes no event, so the mark passes to the unit at 7; the one at 47 ends
  // at 87.
  EXPECT_EQ(processor.GetStream().breaks, "x-");
  EXPECT_EQ(processor.GetOffset(), 87U);
}

TEST(QueuedProcessor, SkipsUnitsAcrossInputsOfAnySizeAndKeepsBothPositions) {
  constexpr uint64_t kGap = 1000;  // of the container, before each input
  const Bytes bytes = test::Join({MakeUnit(kPlain, 30), MakeUnit(kPlain, 1'100'000), MakeUnit(kPlain, 11),
                                  MakeUnit(kPlain, 1'000'000), MakeUnit(kPlain, 7)});
  const Offsets starts = {0, 30, 1'100'030, 1'100'041, 2'100'041};
  for (const size_t chunk_size : {10, 30, 184, 3'000'000}) {
    Queued processor;
    uint64_t position = 0;
    test::ForEachChunk(bytes, chunk_size, [&](test::ByteSpan chunk) {
      Process(processor, position + kGap, chunk);
      position += kGap + chunk.size();
    });
    Offsets expected;
    // One gap lies before each input that has begun by then. With inputs of 30 bytes, the unit at
    // 30 is in the second one: 30 + 2 * 1000 = 2030.
    for (const uint64_t start : starts) expected.push_back(start + (start / chunk_size + 1) * kGap);
    EXPECT_EQ(processor.GetStream().es_positions, starts) << chunk_size;
    EXPECT_EQ(processor.GetStream().positions, expected) << chunk_size;
  }
}

TEST(QueuedProcessor, GivesUpAHeaderThatFillsTheQueue) {
  Queued processor;
  Process(processor, 0, test::Join({MakeUnit(kNeverComplete, 0), MakeUnit(kPlain, 0)}));
  EXPECT_TRUE(processor.GetStream().positions.empty());
  // The header at 0 waits for more data until the queue is full; then it is dropped and the one at
  // 7 is found.
  Process(processor, 14, Bytes(Queued::kQueueCapacity, 0xEE));
  EXPECT_EQ(processor.GetStream().positions, Offsets{7});
}

TEST(QueuedProcessor, StartsAfreshAfterAResetAndAfterReleasingItsQueue) {
  Queued processor;
  // Leaves 480 bytes still to be skipped, which would swallow the unit at 100 if Reset() kept the
  // count.
  Process(processor, 0, test::ByteSpan(MakeUnit(kPlain, 500)).first(20));
  processor.Reset();
  Process(processor, 100, test::Join({MakeUnit(kPlain, 8), Hex("000001")}));
  processor.ReleaseBuffers();
  Process(processor, 200, MakeUnit(kPlain, 8));
  EXPECT_EQ(processor.GetStream().positions, (Offsets{0, 100, 200}));
}

}  // namespace
}  // namespace SPL

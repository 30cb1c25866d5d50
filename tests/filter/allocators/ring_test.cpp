/*
 * Drives two ring allocators, the unit allocator that wraps ring bytes in media samples, and the
 * queue that limits how much time is held downstream. The fixture commits five buffers of 100
 * bytes. Bytes enter through `AddData` or through a buffer that is filled and added, show up in
 * the contiguous window of `GetValid`, are wrapped in units, and leave the window with `Advance`.
 * Whether a buffer is free then depends on the window and on the units still out, so the tests
 * drop units in chosen orders, threads and batches and compare free counts and bytes.
 */
#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dshow/output_queue.h"
#include "dshow/sample_returns.h"
#include "dshow/support/test_filters.h"
#include "filter/allocators/allocator_blocked.h"
#include "filter/allocators/sequential_allocator.h"
#include "filter/allocators/sub_allocator.h"
#include "filter/position_time_queue.h"
#include "spl/frame/reference_time.h"
#include "support/log_capture.h"

namespace DMX {
namespace {

using dshow::ComPtr;
using dshow::MakeCom;
using test::Bytes;
using test::RandomBytes;

constexpr size_t kBufferSize = 100;
constexpr uint32_t kBufferCount = 5;

Bytes Copy(test::ByteSpan bytes) { return {bytes.begin(), bytes.end()}; }

/// Starts a call that must block, and checks that it does.
std::future<HRESULT> StartBlocked(auto call) {
  // The future of `std::async` joins its thread when destroyed, so a caller has to unblock the
  // call, by dropping a unit, decommitting or aborting, before the future goes out of scope.
  // Otherwise the test hangs instead of failing.
  auto result = std::async(std::launch::async, call);
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  return result;
}

template <class Allocator>
class RingTest : public test::ComTest {
 protected:
  RingTest() { EXPECT_EQ(test::CommitBuffers(*ring, kBufferCount, kBufferSize), S_OK); }
  ~RingTest() override {
    // Runs after the members of a derived fixture are gone, and calls through `ring` without a
    // null check, so a test that gives up its ring has to put another one in its place.
    ring->Clear();
    ring->Decommit();
  }

  Bytes Window() { return Copy(ring->GetValid().bytes); }
  uint32_t Free() { return ring->GetFreeCount().free; }
  // The offset counts from the start of the current window, not of the ring, so the same offset
  // names other bytes after an `Advance`.
  ComPtr<IMediaSample> Unit(size_t offset, size_t size) {
    return units->GetSample(ring->GetValid().bytes.subspan(offset, size));
  }
  /// A unit as the filter passes it on: the delivery that sent it has ended, so it alone holds its bytes.
  ComPtr<IMediaSample> Sent(size_t offset, size_t size) {
    auto unit = Unit(offset, size);
    // Opened after the unit exists and closed on return, when the result has already been handed
    // to the caller. The unit therefore outlives its delivery instead of being given back within
    // it.
    const CSubAllocator::Delivery delivery(*units);
    return unit;
  }
  // Without the no-wait flag a missing buffer would block the test thread; with it the call
  // returns `VFW_E_TIMEOUT`.
  HRESULT Take(ComPtr<IMediaSample>& sample) { return ring->GetBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT); }

  /// Adds bytes through `GetBuffer` and `AddSample`.
  void Produce(test::ByteSpan bytes) {
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(Take(sample), S_OK);
    test::Fill(*sample, bytes);
    ASSERT_EQ(ring->AddSample(*sample), std::ssize(bytes));
  }

  /// Runs several laps in which the reader always leaves a few bytes.
  void ExpectWholeBuffersToFormOneStream() {
    // 23 chunks go through 5 buffers, so the writer passes the ring's end four times. The first
    // window has 100 bytes, of which 93 are read; each later one has the 7 left over plus 100 new
    // bytes. The last 7 are collected after the loop.
    const Bytes stream = RandomBytes(23 * kBufferSize);
    Bytes read;
    test::ForEachChunk(stream, kBufferSize, [&](auto chunk) {
      Produce(chunk);
      const Bytes window = Window();
      test::Append(read, std::span(window).first(window.size() - 7));
      ASSERT_EQ(ring->Advance(window.size() - 7), S_OK);
    });
    test::Append(read, Window());
    EXPECT_EQ(read, stream);
  }

  // Declared before `units`, whose initializer takes `ring.get()`; members are initialized in the
  // order of their declaration.
  ComPtr<Allocator> ring = MakeCom<Allocator>(0);
  static constexpr size_t kPacket = 188;

  /// Pushes `stream` into a ring of 8 buffers of 4,096 bytes in pieces of random size, up to twice the ring's at
  /// once, as the filter does transport packets: the whole packets of each piece become units, which `push` takes
  /// with the offset of the window in the ring.
  void PushPackets(test::ByteSpan stream,
                   const std::function<void(size_t offset, std::vector<ComPtr<IMediaSample>>&)>& push) {
    ring->Decommit();
    ASSERT_EQ(test::CommitBuffers(*ring, 8, 4096), S_OK);
    const uint8_t* const start = ring->GetValid().bytes.data();
    // Default-seeded, so the sequence of draws is the same on every run and a failure can be
    // repeated.
    std::mt19937 random;
    for (test::ByteSpan rest = stream; !rest.empty();) {
      // The shift is drawn first, which favours small pieces: a shift of 0 allows 1 or 2 bytes, a
      // shift of 15 up to 65,536 while the ring holds 32,768. `NextPieceSize` then cuts the piece
      // to what the ring can take, and the loop goes on with the rest.
      const size_t piece =
          ring->NextPieceSize(std::min<size_t>(rest.size(), size_t{1} + random() % (2 << random() % 16)));
      ASSERT_EQ(ring->AddData(rest.first(piece)), S_OK);
      rest = rest.subspan(piece);
      const ValidBytes valid = ring->GetValid();
      std::vector<ComPtr<IMediaSample>> pushed;
      size_t used = 0;
      // A tail of fewer than 188 bytes gets no unit and is not counted in `used`, so it stays in
      // the window and the next piece completes the packet.
      for (; used + kPacket <= valid.bytes.size(); used += kPacket) {
        pushed.push_back(units->GetSample(valid.bytes.subspan(used, kPacket)));
      }
      push(static_cast<size_t>(valid.bytes.data() - start), pushed);
      ring->Advance(used);
    }
  }

  ComPtr<CSubAllocator> units = MakeCom<CSubAllocator>(ring.get());
};

using BlockedRing = RingTest<CAllocatorBlocked>;
using SequentialRing = RingTest<CSequentialAllocator>;

TEST_F(BlockedRing, HoldsTheBuffersThatTheWindowReaches) {
  const uint8_t* const start = ring->GetValid().bytes.data();
  ring->AddData(RandomBytes(10));
  // Asking for more than the window holds consumes nothing: all 10 bytes are still there for the
  // next call. The window is then empty but stands at byte 10, inside the first buffer, which is
  // why only 4 buffers are free until `Clear`.
  EXPECT_EQ(ring->Advance(11), S_FALSE);
  EXPECT_EQ(ring->Advance(10), S_OK);
  EXPECT_EQ(Free(), 4u);
  ring->Clear();
  EXPECT_EQ(Free(), 5u);
  ring->AddData(RandomBytes(200));
  EXPECT_EQ(Free(), 3u);
  EXPECT_EQ(ring->GetValid().bytes.data(), start);

  const test::LogCapture log;
  // One past the end still has an index, 500 / 100 = 5, though no sample exists for it; one byte
  // further gives -1.
  EXPECT_EQ(ring->BufferIndex(start + 500), 5);
  EXPECT_EQ(ring->BufferIndex(start + 501), -1);
  EXPECT_EQ(ring->GetSample(start + 500), nullptr);
  // Zero is refused just like 3, and each refusal logs two messages, so the order of this list
  // fixes the order of the expected log.
  for (const LONG alignment : {3, 0}) {
    ALLOCATOR_PROPERTIES properties{5, 100, alignment, 0};
    EXPECT_EQ(ring->SetProperties(&properties, &properties), VFW_E_BADALIGN);
  }
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"iPos 5 > m_lCount 5", "Alignment requested 0x3 not a power of 2!",
                                      "Invalid alignment 0x3 requested - granularity = 0x10000",
                                      "Alignment requested 0x0 not a power of 2!",
                                      "Invalid alignment 0x0 requested - granularity = 0x10000"}));
}

TEST_F(BlockedRing, RewindsAWindowOntoItselfAndRefusesWhatCannotFit) {
  const Bytes stream = RandomBytes(550);
  ring->AddData(std::span(stream).first(450));
  ring->Advance(50);
  // The window holds 450 - 50 = 400 bytes, which leaves 100 of the ring's 500. Only 50 of those
  // lie behind the window, so the next `AddData` has to move the 400 bytes from offset 50 to 0,
  // over themselves.
  EXPECT_EQ(ring->NextPieceSize(1000), 100u);
  EXPECT_EQ(ring->AddData(std::span(stream).subspan(450)), S_OK);
  EXPECT_EQ(Window(), Copy(std::span(stream).subspan(50)));
  // All 500 bytes now belong to the window. No returning unit could make room, so the call has to
  // fail rather than wait.
  EXPECT_EQ(ring->AddData(std::span(stream).first(ring->NextPieceSize(1))), VFW_E_BUFFER_OVERFLOW);
}

TEST_F(BlockedRing, GoesBackToItsStartOnceEveryUnitIsBackWhereTheNewBytesFitBeforeTheWindow) {
  const uint8_t* const start = ring->GetValid().bytes.data();
  struct Case {
    const char* name;
    // `filled` bytes are added from the ring's start and `consumed` of them are read, so the
    // window begins at `consumed` when `added` more arrive. In the first case 10 + 50 bytes go to
    // offset 0. In the one that just fits, 10 + 190 = 200 bytes end where the window's own buffer
    // begins. In the last, 10 + 100 = 110 bytes need the second buffer, where the window lies at
    // 140, so it stays there.
    size_t filled, consumed, added;
    std::optional<size_t> held;  ///< A unit of 10 bytes at this offset, kept by downstream.
    size_t expected_offset;
  };
  const Case cases[] = {
      {"nothing held", 250, 240, 50, {}, 0},
      {"nothing held and the window empty", 250, 250, 50, {}, 0},
      {"nothing held and the new bytes just fit", 250, 240, 190, {}, 0},
      {"a unit in the buffer that the start needs", 250, 240, 50, 10, 240},
      // Gone back, the window would wait for that unit before it has used the rest of the ring.
      {"a unit between the start and the window", 250, 240, 50, 100, 240},
      // A sink that keeps its latest units would otherwise find the window back at them after a few buffers.
      {"a unit in the window's buffer", 250, 240, 50, 240, 240},
      {"the window's own buffer in the way", 150, 140, 100, {}, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = RandomBytes(c.filled + c.added);
    ring->AddData(std::span(stream).first(c.filled));
    // Taken before `Advance`, while the window still begins at the ring's start, so that `held` is
    // an offset in the ring as well.
    ComPtr<IMediaSample> unit = c.held ? Sent(*c.held, 10) : nullptr;
    const Bytes unit_bytes = unit ? Copy(test::BytesOf(*unit)) : Bytes();
    ring->Advance(c.consumed);
    // Runs on another thread so that a window which wrongly waits for the held unit ends as a
    // failed assertion after 5 seconds and not as a hang.
    auto adding = std::async(std::launch::async, [&] { return ring->AddData(std::span(stream).subspan(c.filled)); });
    if (adding.wait_for(std::chrono::seconds(5)) != std::future_status::ready) ring->Decommit();  // ends the wait
    ASSERT_EQ(adding.get(), S_OK);
    EXPECT_EQ(ring->GetValid().bytes.data(), start + c.expected_offset);
    EXPECT_EQ(Window(), Copy(std::span(stream).subspan(c.consumed)));
    if (unit) {
      EXPECT_EQ(Copy(test::BytesOf(*unit)), unit_bytes);
    }
    unit.Reset();
    // Each case counts its offsets from the ring's start, so the unit has to be gone and the
    // window back there before the next one.
    ring->Clear();
    ASSERT_EQ(ring->Rewind(), S_OK);
    ASSERT_EQ(Free(), kBufferCount);
  }
}

TEST_F(BlockedRing, UnitHoldsEveryBufferThatItSpans) {
  ring->AddData(RandomBytes(250));
  // Bytes 90 to 209 touch the first three buffers. Once the window is cleared, the unit alone
  // keeps those three, and 2 are free.
  auto unit = Unit(90, 120);
  EXPECT_EQ(test::BytesOf(*unit).data(), ring->GetValid().bytes.data() + 90);
  const Bytes expected = Copy(test::BytesOf(*unit));
  ring->Clear();
  EXPECT_EQ(Free(), 2u);

  // Blocks although two buffers are free: the window would begin in the first one, which the unit
  // still holds.
  auto adding = StartBlocked([&] { return ring->AddData(RandomBytes(50, 2)); });
  EXPECT_EQ(Copy(test::BytesOf(*unit)), expected);
  IMediaSample* const recycled = unit.get();
  {
    // The units of one delivery share a hold, which goes with the last of them once the delivery has ended.
    const CSubAllocator::Delivery delivery(*units);
    unit.Reset();
  }
  EXPECT_EQ(adding.get(), S_OK);
  EXPECT_EQ(Unit(0, 1), recycled);
}

TEST_F(BlockedRing, UnitFromOutsideIsCopiedAndStillStallsTheInput) {
  ring->AddData(RandomBytes(500));
  Bytes section = test::Hex("00 B0 0D");
  const auto unit = units->GetSample(section);
  section.assign(3, 0xFF);
  EXPECT_EQ(Copy(test::BytesOf(*unit)), test::Hex("00 B0 0D"));

  ring->Advance(500);
  // The window has been consumed to its end, so the copied unit is all that can hold this call up.
  // Decommitting ends the wait with an error while the unit is still out.
  auto adding = StartBlocked([&] { return ring->AddData(section); });
  ring->Decommit();
  EXPECT_EQ(adding.get(), VFW_E_NOT_COMMITTED);
  units->SetParent(nullptr);
  EXPECT_FALSE(units->GetSample(section));
}

TEST_F(BlockedRing, BytesBeingParsedSurviveADecommit) {
  const Bytes stream = RandomBytes(300);
  ring->AddData(stream);
  ValidBytes valid = ring->GetValid();
  ring->Decommit();
  // `valid` keeps the old memory in use after the decommit, so new buffers are refused until it is
  // emptied below. The unit made from it in the next check is a temporary and is gone by then.
  EXPECT_EQ(test::CommitBuffers(*ring, 9, kBufferSize), VFW_E_BUFFERS_OUTSTANDING);
  EXPECT_EQ(Copy(test::BytesOf(*units->GetSample(valid.bytes))), stream);
  EXPECT_EQ(ring->Advance(300), VFW_E_NOT_COMMITTED);
  valid = {};
  EXPECT_EQ(test::CommitBuffers(*ring, 2, kBufferSize), S_OK);
  EXPECT_EQ(ring->AddData(RandomBytes(200)), S_OK);
}

TEST_F(BlockedRing, UnitOutlivesItsRingAndItsAllocator) {
  const Bytes stream = RandomBytes(150);
  ring->AddData(stream);
  const auto unit = Unit(0, 150);
  ring->Decommit();
  // A fresh allocator rather than null, because the fixture's destructor calls `ring->Clear()`.
  ring = MakeCom<CAllocatorBlocked>(0);
  units.Reset();
  EXPECT_EQ(Copy(test::BytesOf(*unit)), stream);
}

TEST_F(BlockedRing, KeepsFewSpareUnitsAfterASinkReturnsABacklogAtOnce) {
  ring->AddData(RandomBytes(kBufferSize));
  const int before = dshow::CUnknown::ObjectsActive();
  std::vector<ComPtr<IMediaSample>> backlog;
  for (size_t i = 0; i < 3 * CSubAllocator::kMostSpares; ++i) backlog.push_back(Unit(i % kBufferSize, 1));
  backlog.clear();
  const auto next = Unit(0, 1);
  // `next` is still out and counts towards the limit, as do the spares left after it was taken.
  EXPECT_LE(dshow::CUnknown::ObjectsActive() - before, static_cast<int>(CSubAllocator::kMostSpares));
  // The spares serve as before.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Copy(test::BytesOf(*Unit(i, 2))), Copy(ring->GetValid().bytes.subspan(i, 2)));
}

TEST_F(BlockedRing, TrimsSparesThatCameBackWhileOthersWereLeft) {
  ring->AddData(RandomBytes(kBufferSize));
  const int before = dshow::CUnknown::ObjectsActive();
  std::vector<ComPtr<IMediaSample>> backlog;
  for (size_t i = 0; i < 3 * CSubAllocator::kMostSpares; ++i) backlog.push_back(Unit(i % kBufferSize, 1));
  // A few come back and are taken as spares; then the rest come back behind them, as when a queue is dropped.
  backlog.erase(backlog.begin(), backlog.begin() + 10);
  const auto next = Unit(0, 1);
  backlog.clear();
  // No further unit is requested after the backlog has come back, so the trimming is asked for
  // directly. The limit below is one higher because `next` is out besides the spares.
  units->TrimSpares();
  EXPECT_LE(dshow::CUnknown::ObjectsActive() - before, static_cast<int>(CSubAllocator::kMostSpares) + 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Copy(test::BytesOf(*Unit(i, 2))), Copy(ring->GetValid().bytes.subspan(i, 2)));
}

TEST_F(BlockedRing, UnitDroppedWhileItsThreadDeliversIsHandedOutNext) {
  ring->AddData(RandomBytes(kBufferSize));
  ComPtr<IMediaSample> delivered = Unit(0, 1);
  ComPtr<IMediaSample> elsewhere = Unit(1, 1);
  IMediaSample* const first = delivered.get();
  {
    const CSubAllocator::Delivery delivery(*units);
    delivered.Reset();
  }
  // Waiting here makes this the later of the two returns. If the last unit back were simply the
  // first one out, `elsewhere` would come next and the check would fail.
  std::async(std::launch::async, [&] { elsewhere.Reset(); }).wait();
  // Ahead of the one that another thread gave back.
  EXPECT_EQ(Unit(2, 1).get(), first);
}

TEST_F(BlockedRing, UnitsDroppedInABatchComeBackTogetherWhenItCloses) {
  ring->AddData(RandomBytes(kBufferSize));
  std::vector<ComPtr<IMediaSample>> sent;
  for (size_t i = 0; i < 10; ++i) sent.push_back(Unit(i, 1));
  // The addresses serve purely as identities, to tell whether a unit handed out later is one of
  // these ten.
  std::set<IMediaSample*> sent_samples;
  for (const auto& unit : sent) sent_samples.insert(unit.get());
  std::promise<void> dropped, closing;
  auto sender = std::async(std::launch::async, [&] {
    const dshow::SampleReturns batch;
    sent.clear();
    dropped.set_value();
    closing.get_future().wait();
  });
  dropped.get_future().wait();
  // The sender has dropped all ten but its batch is still open, so this has to be another object.
  // It is kept to the end and cannot turn up among the ten requested after the batch closes.
  const auto meanwhile = Unit(0, 1);
  EXPECT_FALSE(sent_samples.contains(meanwhile.get()));
  closing.set_value();
  sender.wait();
  std::vector<ComPtr<IMediaSample>> again;
  for (size_t i = 0; i < 10; ++i) again.push_back(Unit(i, 1));
  EXPECT_TRUE(std::ranges::all_of(again, [&](const auto& unit) { return sent_samples.contains(unit.get()); }));
}

TEST_F(BlockedRing, BatchThatKeepsUnitsKeepsTheirAllocatorUntilItCloses) {
  ring->AddData(RandomBytes(kBufferSize));
  // Counts the unit allocator itself. Inside the batch the count is therefore one higher, as the
  // unit and its allocator both survive their last references here, and after it one lower, as
  // both are gone.
  const int before = dshow::CUnknown::ObjectsActive();
  ComPtr<IMediaSample> unit = Unit(0, 1);
  std::async(std::launch::async, [&] {
    const dshow::SampleReturns batch;
    unit.Reset();
    units.Reset();
    EXPECT_EQ(dshow::CUnknown::ObjectsActive(), before + 1);
  }).wait();
  // The allocator went with its last sample.
  EXPECT_EQ(dshow::CUnknown::ObjectsActive(), before - 1);
}

TEST_F(BlockedRing, UnitKeptPastItsDeliveryKeepsItsBytesAloneUntilItComesBack) {
  const std::vector<std::pair<const char*, std::function<void(ComPtr<IMediaSample>&)>>> releases = {
      {"on another thread", [](auto& unit) { std::async(std::launch::async, [&] { unit.Reset(); }).wait(); }},
      {"in a batch on another thread",
       [](auto& unit) {
         std::async(std::launch::async, [&] {
           const dshow::SampleReturns batch;
           unit.Reset();
         }).wait();
       }},
      {"in a later delivery",
       [&](auto& unit) {
         const CSubAllocator::Delivery delivery(*units);
         unit.Reset();
       }},
      {"between deliveries", [](auto& unit) { unit.Reset(); }},
  };
  for (const auto& [name, release] : releases) {
    SCOPED_TRACE(name);
    const Bytes stream = RandomBytes(kBufferCount * kBufferSize);
    ring->AddData(stream);
    std::vector<ComPtr<IMediaSample>> sent;
    // Ten units of 50 bytes, two to a buffer; `sent[3]` covers bytes 150 to 199.
    for (size_t offset = 0; offset < stream.size(); offset += 50) sent.push_back(Unit(offset, 50));
    // The sink keeps one unit of the second buffer and drops the rest as they come.
    ComPtr<IMediaSample> kept = sent[3];
    {
      const CSubAllocator::Delivery delivery(*units);
      sent.clear();
    }
    ring->Advance(stream.size());
    EXPECT_EQ(Free(), kBufferCount - 1);
    // The input goes on around the kept unit's buffer.
    ring->AddData(RandomBytes(kBufferSize, 2));
    EXPECT_EQ(Copy(test::BytesOf(*kept)), Copy(std::span(stream).subspan(150, 50)));
    release(kept);
    // The next round adds 500 bytes, the whole ring, and would block if this way of releasing had
    // left any buffer held.
    ring->Clear();
    EXPECT_EQ(Free(), kBufferCount);
  }
}

TEST_F(BlockedRing, UnitsOfSeveralDeliveriesDroppedInOneBatchFreeTheirBuffersOnlyOnceAllAreBack) {
  struct Case {
    const char* dropped;  ///< In this order, in one batch on another thread: a delivery's letter and a unit's digit.
    const char* kept;     ///< Dropped after the batch, or null.
  };
  // Three deliveries of two units each, one delivery to each of the first three buffers.
  const std::vector<Case> cases = {{"A0 A1 B0 B1 C0 C1", nullptr}, {"A0 B0 A1 C0 B1 C1", nullptr},
                                   {"C1 C0 B1 B0 A1 A0", nullptr}, {"A0 A1 B0 C0 C1", "B1"},
                                   {"B0 A0 C0 A1 C1", "B1"},       {"A0 B0 B1 C0 C1", "A1"}};
  for (const auto& [dropped, kept_name] : cases) {
    SCOPED_TRACE(dropped);
    const Bytes stream = RandomBytes(3 * kBufferSize);
    ring->AddData(stream);
    std::map<std::string, ComPtr<IMediaSample>> sent;
    for (const char delivery : {'A', 'B', 'C'}) {
      for (const char unit : {'0', '1'}) {
        // The letter picks the buffer and the digit its half: B1 starts at 1 * 100 + 1 * 50 = 150.
        const size_t offset = (delivery - 'A') * kBufferSize + (unit - '0') * kBufferSize / 2;
        sent[{delivery, unit}] = Unit(offset, kBufferSize / 2);
      }
      // Opened and closed in each round of the outer loop, which ends the delivery of the two
      // units just made before those of the next letter exist.
      const CSubAllocator::Delivery delivery_ends(*units);
    }
    ring->Advance(stream.size());
    ComPtr<IMediaSample> kept = kept_name ? sent[kept_name] : nullptr;
    std::async(std::launch::async, [&] {
      const dshow::SampleReturns batch;
      std::istringstream names(dropped);
      for (std::string name; names >> name;) sent.at(name).Reset();
    }).wait();
    // The map still refers to the kept unit, which the batch did not drop; after this `kept` is
    // its sole owner.
    sent.clear();
    EXPECT_EQ(Free(), kBufferCount - (kept ? 1 : 0));
    if (kept) {
      // The input goes on in the free buffers and leaves the kept unit's alone.
      ASSERT_EQ(ring->AddData(RandomBytes(2 * kBufferSize, 2)), S_OK);
      const size_t offset = (kept_name[0] - 'A') * kBufferSize + (kept_name[1] - '0') * kBufferSize / 2;
      EXPECT_EQ(Copy(test::BytesOf(*kept)), Copy(std::span(stream).subspan(offset, kBufferSize / 2)));
      kept.Reset();
    }
    ring->Clear();
    EXPECT_EQ(Free(), kBufferCount);
  }
}

TEST_F(BlockedRing, UnitKeptPastItsDeliveryHoldsOnlyTheBuffersThatItSpans) {
  struct Part {
    size_t offset, size;
    std::set<size_t> buffers;
  };
  // Each of one delivery, in stream order; some lie across a boundary of the 100-byte buffers.
  const std::vector<Part> delivered = {{0, 50, {0}},       {50, 60, {0, 1}}, {120, 30, {1}},
                                       {150, 100, {1, 2}}, {250, 40, {2}},   {290, 10, {2}}};
  for (const Part& kept_unit : delivered) {
    SCOPED_TRACE(kept_unit.offset);
    const Bytes stream = RandomBytes(300);
    ring->AddData(stream);
    std::vector<ComPtr<IMediaSample>> sent;
    for (const auto& [offset, size, _] : delivered) sent.push_back(Unit(offset, size));
    // The index comes from the distance between addresses, so `kept_unit` has to be a reference
    // into `delivered` and not a copy.
    ComPtr<IMediaSample> kept = sent[&kept_unit - delivered.data()];
    {
      const CSubAllocator::Delivery delivery(*units);
      sent.clear();
    }
    ring->Advance(stream.size());
    // Any other buffer is free for the input to lap it.
    EXPECT_EQ(Free(), kBufferCount - kept_unit.buffers.size());
    ASSERT_EQ(ring->AddData(RandomBytes(2 * kBufferSize, 2)), S_OK);
    EXPECT_EQ(Copy(test::BytesOf(*kept)), Copy(std::span(stream).subspan(kept_unit.offset, kept_unit.size)));
    kept.Reset();
    ring->Clear();
    EXPECT_EQ(Free(), kBufferCount);
  }
}

TEST_F(BlockedRing, HandsOutBuffersThatContinueTheWindow) {
  ring->AddData(test::Hex("01 02 03"));
  Produce(test::Hex("04 05"));
  EXPECT_EQ(Window(), test::Hex("01 02 03 04 05"));
  // Leftover bytes would show up at the front of what the helper reads, and its comparison with
  // its own stream would fail.
  ring->Advance(5);
  ExpectWholeBuffersToFormOneStream();
}

TEST_F(BlockedRing, SinkThatKeepsItsLatestSamplesSeesNoCorruptionOverManyLaps) {
  const auto sink = MakeCom<test::SinkFilter>();
  std::deque<ComPtr<IMediaSample>> kept;
  Bytes read_late;
  sink->pin.on_sample = [&](IMediaSample& sample) {
    kept.emplace_back(&sample);
    // A sample's bytes are copied when three newer ones have arrived, not on arrival. If the ring
    // had reused the buffer of a kept sample, the late copy would differ from the stream.
    for (; kept.size() > 3; kept.pop_front()) test::Append(read_late, test::BytesOf(*kept.front()));
    return S_OK;
  };
  sink->Pause();
  // Declared after everything that the callback uses, so it is destroyed first.
  dshow::COutputQueue queue(sink->pin);

  const Bytes stream = RandomBytes(kPacket * 20'000);
  PushPackets(stream, [&](size_t, std::vector<ComPtr<IMediaSample>>& pushed) {
    for (ComPtr<IMediaSample>& unit : pushed) queue.Receive(std::move(unit));
  });
  queue.EOS();
  ASSERT_TRUE(sink->pin.AwaitEnd());
  // The callback also changes `kept` and `read_late`, so the last three samples are read only
  // after the end of the stream has arrived.
  for (const auto& sample : kept) test::Append(read_late, test::BytesOf(*sample));
  EXPECT_TRUE(read_late == stream);
}

TEST_F(BlockedRing, SinkThatKeepsNothingReadsTheWholeStreamWhileTheRingGoesBackToItsStart) {
  const Bytes stream = RandomBytes(kPacket * 20'000);
  Bytes read;
  int returns = 0;
  PushPackets(stream, [&](size_t offset, std::vector<ComPtr<IMediaSample>>& pushed) {
    // Counts the pushes whose window begins at the ring's first byte.
    returns += offset == 0;
    // As the filter delivers: the units of one push, given back within their delivery.
    const CSubAllocator::Delivery delivery(*units);
    for (ComPtr<IMediaSample>& unit : pushed) {
      test::Append(read, test::BytesOf(*unit));
      unit.Reset();
    }
  });
  EXPECT_TRUE(read == stream);
  // Were it to walk on, the window would begin at the start once a lap: 135 times for this stream.
  EXPECT_GT(returns, 400) << returns;
}

// At each wrap from the fifth buffer to the first, the 7 unread bytes have to stand directly
// before the new chunk.
TEST_F(SequentialRing, KeepsTheStreamContiguousAcrossTheRingsEnd) { ExpectWholeBuffersToFormOneStream(); }

TEST_F(SequentialRing, NeverHandsOutABufferOutOfOrder) {
  ComPtr<IMediaSample> first, other;
  ASSERT_EQ(Take(first), S_OK);
  for (uint32_t index = 1; index < kBufferCount; ++index) ASSERT_EQ(Take(other), S_OK);
  other.Reset();
  // The first buffer is next in turn and still out, so the request times out and the free count is
  // 0 although the other four are back. Returning it frees all five at once.
  EXPECT_EQ(Take(other), VFW_E_TIMEOUT);
  EXPECT_EQ(Free(), 0u);
  first.Reset();
  EXPECT_EQ(Free(), 5u);

  Produce(RandomBytes(30));
  const uint8_t* const start = ring->GetValid().bytes.data();
  EXPECT_EQ(ring->Advance(30), S_OK);
  EXPECT_EQ(Free(), 5u);
  // Consuming 30 bytes moves the window to the next buffer; the unused 70 bytes of this one are
  // skipped.
  EXPECT_EQ(ring->GetValid().bytes.data(), start + kBufferSize);
}

/// Four buffers of one second each have been passed on; the sink still has a unit in each.
class Pacing : public BlockedRing {
 protected:
  static constexpr int64_t kSecond = 10'000'000;
  static constexpr int64_t kPosition = 400;

  Pacing() {
    for (int64_t second = 1; second <= 4; ++second) {
      ring->AddData(RandomBytes(kBufferSize));
      downstream.push_back(Sent(0, kBufferSize));
      ring->Advance(kBufferSize);
      // Each entry pairs the position where a buffer ends with its time, from 100 at 1 s to 400 at
      // 4 s. The depth is the newest time less the oldest one kept, here 4 - 1 = 3 s.
      queue.Record(second * kBufferSize, second * kSecond);
    }
  }

  std::deque<ComPtr<IMediaSample>> downstream;
  PositionTimeQueue queue;
};

TEST_F(Pacing, WaitsUntilTheHeldTimeIsBelowTheDepth) {
  EXPECT_EQ(queue.Record(kPosition, SPL::kNoTime), S_FALSE);
  EXPECT_EQ(queue.GetDepth(), 3 * kSecond);
  EXPECT_EQ(queue.Wait(*ring, kPosition, 3 * kSecond + 1), S_OK);
  downstream.pop_front();
  // With one buffer back the depth is 4 - 2 = 2 s, and the wait needs less than the given depth,
  // so it blocks. The second buffer brings it to 1 s.
  auto waiting = StartBlocked([&] { return queue.Wait(*ring, kPosition, 2 * kSecond); });
  downstream.pop_front();
  EXPECT_EQ(waiting.get(), S_OK);
  EXPECT_EQ(queue.GetDepth(), kSecond);
}

TEST_F(Pacing, PruneKeepsTheEntryThatCoversTheOldestHeldByte) {
  queue.Prune(*ring, kPosition);
  EXPECT_EQ(queue.GetDepth(), 3 * kSecond);
  downstream.erase(downstream.begin(), downstream.begin() + 2);
  queue.Prune(*ring, kPosition);
  // After the same two returns `Wait` leaves 1 s. `Prune` also keeps the entry at position 200,
  // exactly where the held bytes begin, so the depth is 4 - 2 = 2 s.
  EXPECT_EQ(queue.GetDepth(), 2 * kSecond);
}

TEST_F(Pacing, RecordAndPruneStoresAsRecordAndPrunesAsPrune) {
  queue.RecordAndPrune(*ring, kPosition, SPL::kNoTime);
  EXPECT_EQ(queue.GetDepth(), 3 * kSecond);
  downstream.erase(downstream.begin(), downstream.begin() + 2);
  queue.RecordAndPrune(*ring, kPosition + kBufferSize, 5 * kSecond);
  // Two buffers are out, so the held bytes begin at 500 - 200 = 300, whose entry says 3 s: 5 - 3 =
  // 2 s.
  EXPECT_EQ(queue.GetDepth(), 2 * kSecond);
}

TEST_F(Pacing, DoesNotWaitForThePartlyReadBufferOnceNoSampleIsOut) {
  ring->AddData(RandomBytes(50));
  downstream = {Sent(0, 50)};
  ring->Advance(50);
  queue.Record(kPosition + 50, 5 * kSecond);
  // A depth can't fall below 0, so this waits while any sample is out. After the last one returns,
  // the window still stands in the middle of its buffer, and `S_FALSE` reports that the wait ended
  // without reaching the depth.
  auto waiting = StartBlocked([&] { return queue.Wait(*ring, kPosition + 50, 0); });
  downstream.clear();
  EXPECT_EQ(waiting.get(), S_FALSE);
}

TEST_F(Pacing, AbortReleasesAWaitEvenWhenRearmedAtOnce) {
  auto waiting = StartBlocked([&] { return queue.Wait(*ring, kPosition, 0); });
  queue.Abort();
  // Follows `Abort` directly, perhaps before the waiting thread has woken, so the abort has to
  // reach that wait even though the queue is armed again.
  queue.Rearm();
  EXPECT_TRUE(SUCCEEDED(waiting.get()));
  EXPECT_EQ(queue.GetDepth(), SPL::kNoTime);
  queue.Abort();
  queue.Record(kPosition, kSecond);
  // Not rearmed this time: the abort still stands, and the call returns at once with all four
  // units out.
  EXPECT_EQ(queue.Wait(*ring, kPosition, 0), S_OK);
}

}  // namespace
}  // namespace DMX

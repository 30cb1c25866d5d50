// The carousel decoder, on a broadcast and on carousels packed by hand.
#include <gtest/gtest.h>

#define ZLIB_CONST
#include <zlib.h>

#include <set>

#include "bitstream/dsmcc/carousel_decoder.h"
#include "bitstream/registry/section_factory.h"
#include "carousel_builder.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using test::Binding;
using test::Bytes;
using test::CarouselModule;
using test::DirectoryObject;
using test::FileObject;
using test::Join;
using Key = HbbtvCarouselDecoder::ObjectKey;
using Files = std::map<std::string, std::string>;

// Feeds wires to a decoder and keeps what comes back, with streams and events reduced to fixed
// words so that they compare like files.
struct Receiver final : HbbtvCarouselDecoder::Callback {
  void OnFile(HbbtvCarouselDecoder&, const Key& key, const Bytes& content) override {
    objects[key].assign(content.begin(), content.end());
  }
  void OnStream(HbbtvCarouselDecoder&, const Key& key, std::shared_ptr<HbbtvBiopStreamMessage>) override {
    objects[key] = "a stream";
  }
  void OnStreamEvent(HbbtvCarouselDecoder&, const Key& key, std::shared_ptr<HbbtvBiopStreamEventMessage>) override {
    objects[key] = "events";
  }
  // Takes the content recorded so far under the key. If none came, operator[] makes an empty one,
  // so a path whose object could not be had shows as an empty file.
  void OnObjectPath(HbbtvCarouselDecoder&, const Key& key, const char* path) override { files[path] = objects[key]; }
  void OnCompleted(HbbtvCarouselDecoder&) override { ++completed; }

  // Returns this section's result even if the set already had it, since insert then points to the
  // equal element. A wire from which no section is made gives kBadData without entering `results`,
  // but is kept in `sent`.
  Result Send(const Bytes& wire) {
    test::Append(sent, wire);
    BitstreamContext context = ReadContext(wire);
    const std::shared_ptr<Section> section = CreateSection(context);
    return section ? *results.insert(decoder.ProcessSection(section)).first : kBadData;
  }

  /// The gateway is object 1 of module 1. Each block is sent as often as `copies` says for its place in the cycle.
  void Cycle(
      const std::vector<CarouselModule>& modules, size_t block_size = 4000,
      int (*copies)(size_t) = [](size_t) { return 1; }) {
    // The order matters: the first message names the gateway, the second lists the modules, and
    // the blocks that follow refer to that list.
    Send(test::DsiSection(test::Ior(1, 1)));
    Send(test::DiiSection(modules));
    // Counts on across modules, while `number` starts again at 0 in each.
    size_t place = 0;
    for (const CarouselModule& module : modules) {
      uint16_t number = 0;
      test::ForEachChunk(module.data, block_size, [&](test::ByteSpan block) {
        for (int i = copies(place++); i > 0; --i) Send(test::DdbSection(module.id, number, block));
        ++number;
      });
    }
  }

  HbbtvCarouselDecoder decoder{this};
  std::map<Key, std::string> objects;
  Files files;
  // Without repeats and in ascending order, so the last element is the greatest code seen.
  std::set<Result> results;
  int completed = 0;
  Bytes sent;  ///< Every section, in order.
};

// The non-zero original_size makes DiiSection add the descriptor that marks the module as
// compressed.
CarouselModule Compressed(uint16_t id, const Bytes& data) {
  Bytes packed(compressBound(data.size()));
  // Goes in as the room available and comes back as the length written. compressBound gives enough
  // room for any input of that size.
  uLongf size = packed.size();
  compress(packed.data(), &size, data.data(), data.size());
  packed.resize(size);
  return {id, packed, static_cast<uint32_t>(data.size())};
}

TEST(Carousel, GivesTheSameFilesWhateverBefallsItsBlocks) {
  // An empty description, a duration of two 32-bit zeros and three zero flags: 1 + 8 + 3 bytes.
  const Bytes stream_info(12, 0);
  // With its header, this file fills the decoder's window exactly twice.
  const std::string big(8192 - FileObject(0, "").size(), 'x');
  // Modules 2 and 3 each have a directory with key 2.
  const std::vector<CarouselModule> modules = {
      {1,
       Join({FileObject(10, "first"), DirectoryObject("srg", 1,
                                                      {Binding("a", "fil", 1, 10), Binding("b", "dir", 2, 2),
                                                       Binding("tv", "str", 3, 13), Binding("cues", "ste", 3, 14)})})},
      Compressed(2, Join({DirectoryObject("dir", 2, {Binding("c", "dir", 3, 2), Binding("d", "fil", 2, 11)}),
                          test::BiopObject("odd", 9, {}, {}), FileObject(11, "second")})),
      {3, Join({DirectoryObject("dir", 2, {Binding("e", "fil", 4, 12)}), test::BiopObject("str", 13, stream_info, {0}),
                test::BiopObject("ste", 14, stream_info, {0, 0})})},
      Compressed(4, FileObject(12, big))};
  // "/b/c/e" runs through both directories with key 2, so it comes out right just if objects are
  // told apart by module as well as by key. The object of kind "odd" is passed over and must not
  // stop the "second" file behind it.
  const Files expected = {
      {"/a", "first"}, {"/b/d", "second"}, {"/b/c/e", big}, {"/tv", "a stream"}, {"/cues", "events"}};
  // One byte at a time splits every header and length field across blocks. At 4000 each of these
  // modules fits into one block.
  for (const size_t block_size : {1, 7, 4000}) {
    SCOPED_TRACE(block_size);
    Receiver receiver;
    // Gives 1, 2, 0, 1, 2, 0 and so on: one block in three is repeated and one in three is lost.
    // At 4000 bytes it is module 3 that is lost, hence no completion yet.
    receiver.Cycle(modules, block_size, [](size_t place) { return static_cast<int>((place + 1) % 3); });
    EXPECT_EQ(receiver.completed, 0);
    // No list names module 99, so its block must change nothing.
    receiver.Send(test::DdbSection(99, 0, Bytes(5)));
    // The list gives module 3 version 1. These zero bytes of version 2 would spoil its data if
    // they were taken.
    for (uint16_t number = 0; number < 3; ++number) receiver.Send(test::DdbSection(3, number, Bytes(block_size), 2));
    // The first cycle brings what was lost. The second repeats everything and must not complete
    // the carousel again.
    for (int cycle = 0; cycle < 2; ++cycle) receiver.Cycle(modules, block_size);
    EXPECT_EQ(receiver.files, expected);
    EXPECT_EQ(receiver.completed, 1);
  }

  // Whole carousels, for the fuzz target to start from: as sections, and as the data of one module.
  Receiver seed;
  seed.Cycle(modules);
  test::Store("carousel.sections", seed.sent);
  // These are modules 1 and 3, the two whose data are plain objects and not compressed.
  test::Store("carousel.module", Join({modules[0].data, modules[2].data}));
}

TEST(Carousel, TakesABlockThatFillsTheWindowExactly) {
  // The first block inflates to the decoder's 4096-byte window and ends there, so zlib then finds no input left.
  const Bytes file = FileObject(10, std::string(6000, 'x'));
  // compressBound reckons with a single pass, so the extra bytes make room for what the flush
  // adds.
  Bytes packed(compressBound(file.size()) + 16);
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  // The pointer to const fits because ZLIB_CONST is defined before zlib.h is included.
  stream.next_in = file.data();
  stream.avail_in = 4096;
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  // The flush puts out all that the first 4096 bytes yield and ends on a byte boundary, so the
  // stream can be cut there.
  ASSERT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
  const size_t first_block = stream.total_out;
  // next_in has already moved on by 4096, so just the count is set anew: 6041 - 4096 = 1945 bytes.
  stream.avail_in = static_cast<uInt>(file.size() - 4096);
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);

  Receiver receiver;
  // The blocks have exactly the length of the flushed part, so the first one of module 2 ends
  // where the flush did. Module 1 is sent with the same block size.
  receiver.Cycle(
      {{1, DirectoryObject("srg", 1, {Binding("f", "fil", 2, 10)})}, {2, packed, static_cast<uint32_t>(file.size())}},
      first_block);
  EXPECT_EQ(receiver.files, (Files{{"/f", std::string(6000, 'x')}}));
  EXPECT_EQ(receiver.completed, 1);
}

// "self" and "up" lead back to the gateway, and the other odd names would leave their directory or
// add a level. Their targets exist, so it is the name or the loop that keeps a path from being
// given, not a missing object. Directory 2 is still reached through "sub".
TEST(Carousel, PathsStayInsideAndEnd) {
  Receiver receiver;
  receiver.Cycle({{1, Join({FileObject(10, "f"),
                            DirectoryObject("srg", 1,
                                            {Binding("self", "dir", 1, 1), Binding("..", "dir", 1, 2),
                                             Binding(".", "dir", 1, 2), Binding("x/y", "fil", 1, 10),
                                             Binding("x\\y", "fil", 1, 10), Binding("sub", "dir", 1, 2)}),
                            DirectoryObject("dir", 2, {Binding("up", "dir", 1, 1), Binding("f", "fil", 1, 10)})})}});
  EXPECT_EQ(receiver.files, (Files{{"/sub/f", "f"}}));

  // Each directory binds the next one twice (2^40 paths), or once in a chain deeper than the walk goes.
  for (const auto& [levels, ways] : {std::pair(40, 2), std::pair(100, 1)}) {
    Bytes chain;
    // The last directory binds a key that no object has.
    for (uint8_t key = 1; key <= levels; ++key) {
      const std::vector<Bytes> bindings(ways, Binding("n", "dir", 1, key + 1));
      test::Append(chain, DirectoryObject(key == 1 ? "srg" : "dir", key, bindings));
    }
    Receiver walker;
    walker.Cycle({{1, chain}});
    // The walk gives up with an error instead of running on, and the carousel does not count as
    // completed.
    EXPECT_TRUE(walker.results.contains(kBadData)) << levels;
    EXPECT_EQ(walker.completed, 0) << levels;
  }
}

TEST(Carousel, ModulesAreHeldToTheirSizes) {
  const CarouselModule gateway{1, DirectoryObject("srg", 1, {Binding("f", "fil", 2, 10)})};
  // The largest content whose object, with its 41 bytes of header, still fits into a module.
  const size_t most = HbbtvCarouselDecoder::kMaxModuleSize - FileObject(0, "").size();
  // Inflates to 10,006,041 bytes, while the list will promise 5000. That is less even than the
  // 6041 bytes of its file, so the file cannot come out whole.
  CarouselModule bomb = Compressed(2, Join({FileObject(10, std::string(6000, 'x')), Bytes(10'000'000)}));
  bomb.original_size = 5000;
  const struct {
    CarouselModule module;
    Result result;
    size_t file_size;
  } cases[] = {{{2, FileObject(10, std::string(most, 'x'))}, kOk, most},
               {{2, FileObject(10, std::string(most + 1, 'x'))}, kNotImplemented, 0},
               {bomb, kBadData, 0}};
  for (const auto& [module, result, file_size] : cases) {
    Receiver receiver;
    receiver.Cycle({gateway, module});
    // This is the greatest code that any section of the cycle gave. Even the module that fits
    // leaves kNotEnoughData there, so kOk can't be expected.
    EXPECT_EQ(*receiver.results.rbegin(), result == kOk ? kNotEnoughData : result);
    // The path is reported for refused modules too, with no content; `at` would throw if it were
    // missing.
    EXPECT_EQ(receiver.files.at("/f").size(), file_size);
  }
}

TEST(Carousel, NeedsItsGateway) {
  Receiver receiver;
  EXPECT_EQ(receiver.Send(test::Pat({})), kUnknownTag);
  // The same reference with a tap use other than 0x16 is not accepted.
  EXPECT_EQ(receiver.Send(test::DsiSection(test::Ior(1, 1, 0x17))), kBadData);
  EXPECT_EQ(receiver.Send(test::DsiSection(test::Ior(1, 1))), kOk);
  const Bytes file = FileObject(10, "f");
  // The gateway was placed in module 1, which this list lacks. The refusal does not keep the next
  // list from being taken.
  EXPECT_EQ(receiver.Send(test::DiiSection({{2, {}}})), kBadData);
  EXPECT_EQ(receiver.Send(test::DiiSection({{1, file}})), kOk);
  // Module 1 arrives whole but holds just a file with key 10, not the object with key 1 that the
  // reference names.
  EXPECT_EQ(receiver.Send(test::DdbSection(1, 0, file)), HbbtvCarouselDecoder::kGatewayMissing);
}

TEST(Carousel, FollowsItsModuleLists) {
  const Bytes gateway = DirectoryObject("srg", 1, {});
  const Bytes initiate = test::DsiSection(test::Ior(1, 1));
  const struct {
    const char* what;
    std::vector<std::pair<Bytes, Result>> steps;
    int completed;
  } cases[] = {
      {"no module at all, so none holds the gateway", {{initiate, kOk}, {test::DiiSection({}), kBadData}}, 1},
      {"a gateway module too large to collect",
       {{initiate, kOk},
        {test::DiiSection({{1, Bytes(HbbtvCarouselDecoder::kMaxModuleSize + 1)}}), kOk},
        {test::DdbSection(1, 0, gateway), kBadData}},
       0},
      // The module of an unreadable info is entered all the same, and judged by its module_size.
      {"a later list passes over a module already entered",
       {{initiate, kOk},
        {test::DiiSection({{3, Bytes(HbbtvCarouselDecoder::kMaxModuleSize + 1), 0, Bytes{0xFF}}}), kNotEnoughData},
        {test::DiiSection({{3, {}}, {1, gateway}}), kOk},
        {test::DdbSection(1, 0, gateway), kOk},
        {test::DdbSection(3, 0, Bytes(5)), kNotImplemented}},
       0},
  };
  // In the last case module 3 still gives kNotImplemented at the end: the size of the first list
  // holds, not the 0 of the second. In the first case the empty list is an error and yet completes
  // the carousel, as nothing is left to wait for.
  for (const auto& [what, steps, completed] : cases) {
    SCOPED_TRACE(what);
    Receiver receiver;
    for (const auto& [wire, result] : steps) EXPECT_EQ(receiver.Send(wire), result);
    EXPECT_EQ(receiver.completed, completed);
  }
}

TEST(CarouselCorpus, GivesTheBroadcastsFiles) {
  SKIP_WITHOUT_CORPUS();
  Receiver receiver;
  const std::vector<Bytes> sections =
      test::CarriedSections(test::ReadFile(test::CorpusPath("streams/carousel.ts")), 0x76A);
  // Blocks are taken in order, and each cycle of the capture has lost some, so it is played three times.
  for (int round = 0; round < 3; ++round) {
    for (const Bytes& wire : sections) receiver.Send(wire);
  }
  // The later rounds repeat what is already there and must not complete it again.
  EXPECT_EQ(receiver.completed, 1);
  EXPECT_TRUE(receiver.results.contains(kNotImplemented));
  // The file is named in its directory, but its content never came, so OnObjectPath recorded an
  // empty string.
  EXPECT_EQ(receiver.files.at("/deja.ttf"), "");

  const Bytes list = test::ReadFile(test::CorpusPath("expected/carousel.sha256"));
  const std::string digests(list.begin(), list.end());
  for (const std::string name : {"index.html", "rj45.gif"}) {
    const std::string path = test::Store(name, test::Ascii(receiver.files.at("/" + name)));
    // sha256sum prints 64 hexadecimal digits first. Reading from standard input keeps the stored
    // path out of its output, and the name is joined on as the list has it, behind two spaces.
    EXPECT_NE(digests.find(test::Shell("sha256sum <" + test::Quote(path)).substr(0, 64) + "  " + name), digests.npos)
        << name;
  }
}

}  // namespace
}  // namespace bitstream

/*
 * Checks how a sequence of teletext units becomes the text of one selected page. Field turns units
 * into a parsed data field, and Decode feeds such fields to a DvbTeletextDecoder and collects the
 * texts that it hands out. The decoder keeps state from one field to the next: the selected page,
 * its rows and the list of output pages. The order of the units therefore matters, and the
 * expected lists count repeated texts as well as new ones.
 */
#include <gtest/gtest.h>

#include "bitstream/dvb_teletext/page_decoder.h"
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "support/log_capture.h"
#include "teletext_units.h"

namespace test {
namespace {

using namespace bitstream;
using Texts = std::vector<std::string>;

// Read gives kOk even when it drops a unit, so the sizes are compared to make sure that the
// decoder gets them all.
PES_data_field Field(const std::vector<Bytes>& units) {
  const Bytes bytes = DataField(units);
  BitstreamContext context = ReadContext(bytes);
  PES_data_field field;
  EXPECT_EQ(field.Read(context), kOk);
  EXPECT_EQ(field.data_units.size(), units.size());
  return field;
}

/// Decodes each group of units as one data field, and gives the texts handed out.
Texts Decode(DvbTeletextDecoder& decoder, const std::vector<std::vector<Bytes>>& fields) {
  Texts texts;
  for (const auto& units : fields) {
    decoder.Process(Field(units));
    for (TeletextPage& page : decoder.output_pages()) texts.push_back(page.UpdateText());
    // Process adds to this list without emptying it. Without the clear, the next round would
    // collect the same pages again.
    decoder.output_pages().clear();
  }
  return texts;
}

const TeletextUnits m1(1);
const TeletextUnits m8(0);

TEST(TeletextPageDecoder, WithoutADescriptorTheFirstSubtitleHeaderChoosesThePage) {
  DvbTeletextDecoder decoder;
  // Page 0x00 is not marked as subtitles and is passed by. Once 0x88 of magazine 1 is chosen, the
  // same number in magazine 0 does not displace it. Rows come out by number, not by arrival: 20
  // before 22.
  const Texts texts =
      Decode(decoder, {
                          {m1.Header(0x00), m1.Row(1, "index")},
                          {m1.Header(0x88, {.subtitle = true}), m1.Row(22, "  one "), m1.Row(20, "two")},
                          {m8.Header(0x88, {.subtitle = true}), m8.Row(3, "other magazine")},
                          {m1.Header(0x01)},
                      });
  EXPECT_TRUE(decoder.page_selected());
  EXPECT_EQ(decoder.selected_magazine(), 1);
  EXPECT_EQ(decoder.selected_page(), 0x88);
  // Handed out after each field while it has changed, and twice by the header of another page.
  EXPECT_EQ(texts, (Texts{"two\none", "two\none", "two\none", "two\none"}));
}

TEST(TeletextPageDecoder, ADescriptorChoosesThePageAndTheLanguage) {
  DvbTeletextDecoder decoder;
  EXPECT_EQ(decoder.ApplyDescriptor(nullptr), kNullArgument);
  TeletextDescriptor descriptor;
  // No page gets selected, yet a language still sets the character set.
  descriptor.entries = {{0x657374, 0x01, 1, 0x00}, {0x646575, 0x05, 1, 0x77}};  // "est", "deu": no subtitle page
  ASSERT_EQ(decoder.ApplyDescriptor(&descriptor), kOk);
  EXPECT_FALSE(decoder.page_selected());
  EXPECT_EQ(decoder.charset(), (TeletextCharset{kLatinG0, kGerman}));

  // The first subtitle entry wins over the second. Magazine 0 is spoken as 8, hence page 850.
  descriptor.entries = {{0x656E67, 0x02, 0, 0x50}, {0x667261, 0x02, 1, 0x51}};  // "eng" on page 850
  ASSERT_EQ(decoder.ApplyDescriptor(&descriptor), kOk);
  EXPECT_EQ(decoder.charset(), (TeletextCharset{kLatinG0, kEnglish}));
  // The header has no subtitle flag, so the descriptor alone makes this the page. In the English
  // set # turns into £ and _ into #. Header 0x51 ends the page.
  const Texts texts = Decode(decoder, {{m8.Header(0x50), m8.Row(1, "#5 or _"), m8.Header(0x51)}});
  EXPECT_EQ(texts, (Texts{"£5 or #", "£5 or #"}));

  // A VBI data descriptor chooses nothing.
  VbiDataDescriptor data;
  EXPECT_EQ(decoder.ApplyDescriptor(&data), kOk);
  EXPECT_FALSE(DvbTeletextDecoder::ChoosesPages(data));
  EXPECT_EQ(decoder.selected_page(), 0x50);
}

TEST(TeletextPageDecoder, AnErasedPageIsHandedOutWithItsTextAndThenEmpty) {
  DvbTeletextDecoder decoder;
  // The fields give 1 + 2 + 3 texts. A repeated header without erase hands out the old text once
  // and keeps the rows, so row 22 adds to them; one with erase hands out the old text and then the
  // emptied page.
  const Texts texts = Decode(decoder, {
                                          {m1.Header(0x88, {.subtitle = true}), m1.Row(21, "first")},
                                          {m1.Header(0x88, {.subtitle = true}), m1.Row(22, "kept")},
                                          {m1.Header(0x88, {.erase = true, .subtitle = true}), m1.Row(21, "second")},
                                      });
  EXPECT_EQ(texts, (Texts{"first", "first", "first\nkept", "first\nkept", "", "second"}));
}

TEST(TeletextPageDecoder, ABlankRowClearsItsLineButADamagedOneDoesNot) {
  DvbTeletextDecoder decoder;
  // If this row counted as blank, the last text would be empty. The later fields have no header:
  // the page stays open across fields.
  Bytes damaged = m1.Row(22, "");
  damaged[6 + 5] ^= 0x01;  // A parity error among spaces.
  const Texts texts =
      Decode(decoder, {
                          {m1.Header(0x88, {.subtitle = true}), m1.Row(21, "going"), m1.Row(22, "staying")},
                          {m1.Row(21, "\x07\x0D   ")},  // Attributes only: blank.
                          {damaged},
                      });
  EXPECT_EQ(texts, (Texts{"going\nstaying", "staying", "staying"}));
}

TEST(TeletextPageDecoder, SkipsAUnitWithADamagedAddressAndFinishesTheField) {
  const LogCapture quiet;
  DvbTeletextDecoder decoder;
  Bytes damaged = m1.Row(22, "lost");
  // Two wrong bits in one Hamming byte are noticed but cannot be corrected, so the row's address
  // is unknown and the row is left out.
  damaged[4] ^= 0x03;
  EXPECT_EQ(decoder.Process(Field({m1.Header(0x88, {.subtitle = true}), m1.Row(1, "a"), damaged, m1.Row(3, "c")})),
            kInconsistent);
  ASSERT_EQ(decoder.output_pages().size(), 1u);
  EXPECT_EQ(decoder.output_pages().front().UpdateText(), "a\nc");

  // One error in each address byte is corrected.
  Bytes corrected = m1.Row(2, "b");
  corrected[4] ^= 0x10;
  corrected[5] ^= 0x01;
  // The first text is left over from the Process call above, whose output was not cleared.
  EXPECT_EQ(Decode(decoder, {{corrected}}), (Texts{"a\nc", "a\nb\nc"}));
}

TEST(TeletextPageDecoder, OnlyRowsOneToTwentyThreeMakeTheText) {
  DvbTeletextDecoder decoder;
  // Row 23 arrives before row 1, which tests the sorting and both limits at once.
  const Texts texts = Decode(decoder, {{m1.Header(0x88, {.subtitle = true}, "header"), m1.Row(24, "status"),
                                        m1.Row(25, "hidden"), m1.Row(23, "last"), m1.Row(1, "first")}});
  EXPECT_EQ(texts, Texts{"first\nlast"});
}

TEST(TeletextPageDecoder, ATimeFillingHeaderEndsThePage) {
  DvbTeletextDecoder decoder;
  Decode(decoder, {{m1.Header(0x88, {.subtitle = true}), m1.Row(1, "shown")}});
  // Header 0xFF leaves no page open in magazine 1, so row 2 is dropped, and so is row 3 in the
  // field after it.
  EXPECT_EQ(Decode(decoder, {{m1.Header(0xFF), m1.Row(2, "ignored")}}), (Texts{"shown", "shown"}));
  EXPECT_EQ(Decode(decoder, {{m1.Row(3, "ignored")}}), Texts{});
}

TEST(TeletextPageDecoder, PacketX28SetsTheCharacterSetOfLaterRows) {
  const LogCapture quiet;
  DvbTeletextDecoder decoder;
  const uint32_t polish = 1 << 10;  // Group 1, option 0.
  // A set applies to rows that arrive after it; stored rows are not converted again. Rows 1 and 2
  // keep their brackets, while [ and ] become Ƶ and Ł in row 3, Ћ and Ђ in row 4.
  const Texts texts =
      Decode(decoder, {{m1.Header(0x88, {.subtitle = true}), m1.Row(1, "[before]"),
                        m1.Triplets(28, 0, {polish | 1}),  // Page function 1: no designation.
                        m1.Triplets(28, 1, {polish}),      // Designation code 1: no designation.
                        m1.Triplets(26, 0, {polish}), m1.Row(2, "[second]"), m1.CharsetDesignation(1, 0),
                        m1.Row(3, "[third]"), m1.CharsetDesignation(4, 0), m1.Row(4, "[Cyrillic]")}});
  EXPECT_EQ(texts, Texts{"[before]\n[second]\nƵthirdŁ\nЋЦњриллицЂ"});

  // An X/28 whose triplet cannot be corrected is logged and changes nothing.
  Bytes damaged = m1.CharsetDesignation(4, 4);
  // Byte 6 holds the designation code, so both errors fall into the first triplet.
  damaged[6 + 1] ^= 0x03;
  // Unlike a damaged address, this leaves the result at kOk. The plain brackets of row 5 show that
  // the new header has ended the Cyrillic set of the field before, while the old rows stayed.
  EXPECT_EQ(decoder.Process(Field({m1.Header(0x88, {.subtitle = true}), damaged, m1.Row(5, "[Latin]")})), kOk);
  EXPECT_EQ(decoder.output_pages().back().UpdateText(), "[before]\n[second]\nƵthirdŁ\nЋЦњриллицЂ\n[Latin]");
}

}  // namespace
}  // namespace test

/*
 * Routes each teletext unit by its packet address to a header, row or triplet handler, and lets
 * all three work on the page that is current in the packet's magazine. `Process` passes that page
 * as a reference to a pointer, so a header can open, replace or end it. Only the selected page
 * ever becomes current, so rows and triplets of other pages find none and are dropped. `EmitPage`
 * queues copies in `output_pages_`. The language and character sets of the decoder reach a page
 * only when its header arrives, and a designation packet affects only the rows decoded after it.
 */
#include "bitstream/dvb_teletext/page_decoder.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "logging/log.h"

namespace bitstream {
namespace {

constexpr uint8_t kFirstRow = 1;
// Rows above this are not stored, so slots 24 and 25 of a page stay null although `Row` accepts
// their numbers.
constexpr uint8_t kLastDisplayRow = 23;
constexpr uint8_t kLastTextRow = 25;
constexpr uint8_t kPacketX26 = 26;
constexpr uint8_t kPacketX28 = 28;
constexpr uint8_t kPacketM29 = 29;

/// teletext_type of a subtitle page (EN 300 468, table 94).
constexpr uint8_t kSubtitlePage = 0x02;

/// Triplet 1 of X/28 format 1 and M/29 format 1 (EN 300 706, 9.4.2 and 9.5.1): a page function of 0 with
/// designation codes 0 and 4, the only ones that carry the character set designations.
bool DesignatesCharsets(const Packet_X26_X28_M29& packet) {
  const bool format1 = packet.designation_code == 0 || packet.designation_code == 4;
  // Callers pass only packets 26, 28 and 29, so excluding 26 leaves the two that can carry a
  // designation. The low 4 bits of triplet 1 are the page function.
  return packet.packet_number != kPacketX26 && format1 && (packet.triplets[0] & 0xF) == 0;
}

/// Bit `n` of a triplet, counted from 1 as EN 300 706 does.
constexpr uint32_t TripletBits(uint32_t triplet, unsigned first, unsigned count) {
  // With `first` 11 and `count` 4, 0x2C00 is shifted by 10 and masked with 0xF, which gives 11.
  return triplet >> (first - 1) & ((1u << count) - 1);
}

}  // namespace

// The range check keeps the cast valid: slots 1 to 25 hold nothing but `Packet_X1_X25`, while 26,
// 28 and 29 hold triplet packets.
const Packet_X1_X25* TeletextPage::Row(unsigned packet_number) const {
  if (packet_number < kFirstRow || packet_number > kLastTextRow) return nullptr;
  return static_cast<const Packet_X1_X25*>(packets[packet_number].get());
}

const std::string& TeletextPage::UpdateText() {
  text.clear();
  for (unsigned number = kFirstRow; number <= kLastTextRow; ++number) {
    const Packet_X1_X25* row = Row(number);
    if (!row || row->text.empty()) continue;
    // The separator goes in only between rows with text: "A" in row 20 and "B" in row 22 give
    // "A\nB", with no blank line for row 21.
    if (!text.empty()) text += '\n';
    text += row->text;
  }
  return text;
}

Result DvbTeletextDecoder::Process(const PES_data_field& field) {
  Result result = kOk;
  for (const auto& unit : field.data_units) {
    const TxtDataField* teletext = unit ? unit->AsTeletext() : nullptr;
    if (!teletext || teletext->framing_code != TxtDataField::kFramingCode) continue;
    TeletextPacket prefix;
    if (DecodePacketAddress(*teletext, prefix.magazine, prefix.packet_number) != kOk) {
      // Remembered rather than returned, so that the units after it are still decoded.
      result = kInconsistent;
      continue;
    }
    // A failure here is logged but does not change the result of `Process`.
    if (const Result failed = DecodeTeletextDataField(*teletext, prefix, current_page_[prefix.magazine])) {
      QLOG_AT(logging::kError, 0, "", log_sources::kTeletextHeaders, "Process", "DecodeTeletextDataField failed, ec %d",
              static_cast<int32_t>(failed));
    }
  }
  const TeletextPage* selected = page_selected_ ? current_page_[selected_magazine_] : nullptr;
  if (selected && selected->changed) EmitPage(*selected);
  return result;
}

Result DvbTeletextDecoder::DecodeTeletextDataField(const TxtDataField& unit, const TeletextPacket& prefix,
                                                   TeletextPage*& current) {
  if (prefix.packet_number == 0) return DecodeHeader(unit, prefix, current);
  // Without a header there is no page to own the packet; this is normal after joining a stream
  // midway or between pages.
  if (!current || !current->has_header) return kOk;
  if (prefix.packet_number <= kLastDisplayRow) {
    DecodeRow(unit, prefix, *current);
    return kOk;
  }
  const uint8_t number = prefix.packet_number;
  return number == kPacketX26 || number == kPacketX28 || number == kPacketM29 ? DecodeTriplets(unit, prefix, *current)
                                                                              : kOk;
}

Result DvbTeletextDecoder::DecodeHeader(const TxtDataField& unit, const TeletextPacket& prefix,
                                        TeletextPage*& current) {
  PageHeader header;
  static_cast<TeletextPacket&>(header) = prefix;
  // Must come before any change of state, so that a damaged header neither ends the current page
  // nor selects one.
  if (const Result result = DecodePageHeader(unit, header)) return result;

  // A header ends the page of its magazine that came before it (EN 300 706, A.1).
  TeletextPage* previous = current;
  if (previous) {
    if (previous->changed) EmitPage(*previous);
    if (previous->page_number != header.page_number) {
      EmitPage(*previous);
      current = nullptr;
    }
  }
  // Checked only after the previous page was ended, since ending it is all that this header does.
  if (header.page_number == kTimeFillingPage) return kOk;
  if (!page_selected_) {
    if (!header.subtitle) return kOk;
    selected_magazine_ = prefix.magazine;
    selected_page_ = header.page_number;
    page_selected_ = true;
  }
  if (prefix.magazine != selected_magazine_ || header.page_number != selected_page_) return kOk;

  std::shared_ptr<TeletextPage>& slot = pages_[prefix.magazine][header.page_number];
  // Without the erase flag a page sent again keeps its stored rows, and new rows replace them one
  // by one.
  if (header.erase_page || !slot) {
    if (previous && !previous->UpdateText().empty()) {
      // Drops only this page's pointers; copies already queued share the packets and keep them.
      // The copy queued next still has the old `text`, so its reader must call `UpdateText` to get
      // the empty one.
      previous->packets = {};
      EmitPage(*previous);
      current = nullptr;
    }
    slot = std::make_shared<TeletextPage>();  // May release `previous`.
  }
  TeletextPage& page = *slot;
  page.header = header;
  page.has_header = true;
  page.page_number = header.page_number;
  // Each header puts the decoder's defaults back, so a designation from X/28 or M/29 lasts until
  // the next header of the page.
  page.g0_set = g0_set_;
  page.second_g0_set = second_g0_set_;
  page.national_subset = national_subset_;
  page.second_national_subset = second_national_subset_;
  page.g2_set = g2_set_;
  current = &page;
  return kOk;
}

void DvbTeletextDecoder::DecodeRow(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage& page) {
  // A new object for each row, because queued copies share the stored ones and must not see them
  // change.
  auto row = std::make_shared<Packet_X1_X25>();
  static_cast<TeletextPacket&>(*row) = prefix;
  DecodePacketX1X25(unit, *row);
  // Converted once, with the sets in force now; a later designation does not convert the row
  // again.
  row->text = ConvertTeletextText(row->data, page.g0_set, page.national_subset);
  auto& stored = page.packets[prefix.packet_number];
  if (!row->text.empty()) {
    stored = std::move(row);
    page.changed = true;
  } else if (row->parity_errors == 0 && stored) {
    // A blank row clears the line; one with damaged characters may only have lost them.
    stored.reset();
    page.changed = true;
  }
}

Result DvbTeletextDecoder::DecodeTriplets(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage& page) {
  auto packet = std::make_shared<Packet_X26_X28_M29>();
  static_cast<TeletextPacket&>(*packet) = prefix;
  if (const Result result = DecodePacketX26X28M29(unit, *packet)) return result;
  if (DesignatesCharsets(*packet)) {
    // The default G0 designation's group is in bits 11 to 14; its option is the header's C12 to C14.
    const uint32_t first = packet->triplets[0];
    const TeletextCharset g0 =
        MapCharsetDesignation(static_cast<uint8_t>(TripletBits(first, 11, 4)), page.header.NationalOption());
    page.g0_set = g0.set;
    page.national_subset = g0.subset;
    // The second designation has 7 bits across two triplets: 4 low bits from triplet 1 and 3 high
    // bits from triplet 2. Parts 5 and 2 give 5 | 2 << 4 = 37, which splits into group 4 and
    // option 5.
    const auto second = static_cast<uint8_t>(TripletBits(first, 15, 4) | TripletBits(packet->triplets[1], 1, 3) << 4);
    const TeletextCharset g0_second = MapCharsetDesignation(second >> 3, second & 7);
    page.second_g0_set = g0_second.set;
    page.second_national_subset = g0_second.subset;
  }
  // There is one slot per packet number, so a packet replaces the last one of its number whatever
  // its designation code.
  page.packets[prefix.packet_number] = std::move(packet);
  return kOk;
}

bool DvbTeletextDecoder::ChoosesPages(const Descriptor& descriptor) {
  return descriptor.descriptor_tag == TAG_teletext_descriptor ||
         descriptor.descriptor_tag == TAG_vbi_teletext_descriptor;
}

Result DvbTeletextDecoder::ApplyDescriptor(const Descriptor* descriptor) {
  if (!descriptor) return kNullArgument;
  const std::vector<TeletextPageEntry>* entries = nullptr;
  if (const auto* teletext = dynamic_cast<const TeletextDescriptor*>(descriptor)) {
    entries = &teletext->entries;
  } else if (const auto* vbi = dynamic_cast<const VbiTeletextDescriptor*>(descriptor)) {
    entries = &vbi->teletexts;
  } else {
    return kOk;
  }
  for (const TeletextPageEntry& entry : *entries) {
    // Set for each entry up to the first subtitle page, whose language therefore stays. If there
    // is none, the last entry's language stays and the selection is left as it was.
    SetLanguage(entry.ISO_639_language_code);
    if (entry.teletext_type != kSubtitlePage) continue;
    // `Process` uses this as an index into `current_page_`, so it must be 0 to 7, numbered as in a
    // packet address.
    selected_magazine_ = entry.teletext_magazine_number;
    selected_page_ = entry.teletext_page_number;
    page_selected_ = true;
    break;
  }
  return kOk;
}

// Sets both the first and the second set; a page already open keeps its own until its next header.
Result DvbTeletextDecoder::SetLanguage(uint32_t language_code) {
  const TeletextCharset charset = CharsetOfLanguage(language_code);
  g0_set_ = second_g0_set_ = charset.set;
  national_subset_ = second_national_subset_ = charset.subset;
  return kOk;
}

}  // namespace bitstream

// Assembles one teletext page, normally a subtitle page, from the EBU teletext data units of PES data fields
// (EN 300 472) and hands out a copy of it as UTF-8 text whenever it changes, ends or is erased (EN 300 706).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "bitstream/dvb_teletext/character_sets.h"
#include "bitstream/dvb_teletext/data_units.h"
#include "bitstream/dvb_teletext/packets.h"

namespace bitstream {

struct Descriptor;

inline constexpr unsigned kTeletextMagazines = 8;
inline constexpr unsigned kTeletextPacketNumbers = 32;
/// A header with this page number only ends the page before it (EN 300 706, A.1).
inline constexpr uint8_t kTimeFillingPage = 0xFF;

/// One page: its last header, its rows and its triplet packets. A copy shares the packets, which never change.
struct TeletextPage {
  PageHeader header;
  bool has_header = false;
  /// By packet number: rows 1 to 23 as `Packet_X1_X25`, 26, 28 and 29 as `Packet_X26_X28_M29`.
  std::array<std::shared_ptr<const TeletextPacket>, kTeletextPacketNumbers> packets;
  std::string text;  ///< As `UpdateText` built it last.
  uint8_t page_number = 0;
  bool changed = false;  ///< A row was stored or removed since the page was made.
  uint32_t g0_set = kLatinG0;
  uint32_t second_g0_set = kLatinG0;  ///< Kept; rows are converted with `g0_set`.
  uint32_t national_subset = kNoSubset;
  uint32_t second_national_subset = kNoSubset;
  uint32_t g2_set = kLatinG2;

  virtual ~TeletextPage() = default;

  /// The row of a number from 1 to 25, or null.
  const Packet_X1_X25* Row(unsigned packet_number) const;
  /// Rebuilds `text` from the rows 1 to 25 that have text, one line each, and returns it.
  const std::string& UpdateText();
};

/// Decodes the pages of all eight magazines but keeps only the selected page, which a descriptor or the first
/// subtitle header chooses. Completed copies wait in `output_pages`, oldest first, for the caller to take.
class DvbTeletextDecoder {
 public:
  DvbTeletextDecoder() = default;
  DvbTeletextDecoder(const DvbTeletextDecoder&) = delete;
  DvbTeletextDecoder& operator=(const DvbTeletextDecoder&) = delete;
  virtual ~DvbTeletextDecoder() = default;

  /// Decodes every teletext unit of the field, then hands out the selected page if it has changed. A unit whose
  /// packet address cannot be corrected is skipped, and makes the result `kInconsistent`.
  Result Process(const PES_data_field& field);
  /// Takes the language and the subtitle page from a teletext or VBI teletext descriptor; ignores other kinds.
  Result ApplyDescriptor(const Descriptor* descriptor);
  /// Whether `ApplyDescriptor` takes anything from it: a teletext or VBI teletext descriptor.
  static bool ChoosesPages(const Descriptor& descriptor);
  /// The character set that new pages start with.
  Result SetLanguage(uint32_t language_code);

  std::deque<TeletextPage>& output_pages() { return output_pages_; }
  bool page_selected() const { return page_selected_; }
  uint8_t selected_magazine() const { return selected_magazine_; }
  uint8_t selected_page() const { return selected_page_; }
  TeletextCharset charset() const { return {g0_set_, national_subset_}; }

 private:
  /// A packet whose magazine and number are known. Gives the failure of its decoding, if any.
  Result DecodeTeletextDataField(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage*& current);
  Result DecodeHeader(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage*& current);
  void DecodeRow(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage& page);
  Result DecodeTriplets(const TxtDataField& unit, const TeletextPacket& prefix, TeletextPage& page);
  void EmitPage(const TeletextPage& page) { output_pages_.push_back(page); }

  std::array<TeletextPage*, kTeletextMagazines> current_page_{};
  std::deque<TeletextPage> output_pages_;
  /// By magazine and page number; empty until the page is first assembled.
  std::array<std::array<std::shared_ptr<TeletextPage>, 256>, kTeletextMagazines> pages_;
  uint8_t selected_magazine_ = 0;
  bool page_selected_ = false;
  uint8_t selected_page_ = 0;
  uint32_t g0_set_ = kLatinG0;
  uint32_t second_g0_set_ = kLatinG0;
  uint32_t national_subset_ = kNoSubset;
  uint32_t second_national_subset_ = kNoSubset;
  uint32_t g2_set_ = kLatinG2;
};

}  // namespace bitstream

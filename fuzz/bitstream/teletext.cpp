// Teletext PES payloads: as a data field of any bytes, and as pages whose Hamming codes mostly hold, through the
// parser in both output formats and with and without announced lengths.
#include "bitstream/dvb_teletext/teletext_parser.h"
#include "bitstream/readers/reader_registry.h"
#include "exercise.h"
#include "logging/log.h"

namespace {

using namespace bitstream;

// EN 300 706, 8.2: the Hamming 8/4 code of each nibble, its first transmitted bit lowest.
constexpr uint8_t kHamming84[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                    0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// The reversal puts the first transmitted bit highest: nibble 0 is 0x15 in the table and 0xA8
// here. The mask keeps the index inside the table, as callers also pass whole bytes, of which only
// the low four bits count.
uint8_t Hamming84(unsigned nibble) { return ReverseBits(kHamming84[nibble & 0xF]); }

/// EN 300 706, 8.3, with parity bits at the positions that are powers of two and the last.
uint32_t Hamming2418(uint32_t data) {
  uint32_t word = 0;
  // The 18 data bits fill the positions from 1 to 23 that are not powers of two, lowest bit first.
  // Position 1 is bit 0 of the word.
  for (unsigned position = 1, bit = 0; position <= 23; ++position) {
    if ((position & (position - 1)) != 0) word |= (data >> bit++ & 1) << (position - 1);
  }
  // Each parity bit makes the number of ones odd among the positions whose number contains that
  // power of two. Data 0 sets all five and gives 0x808B, whose five ones are odd already, so the
  // last bit stays clear.
  for (unsigned parity = 1; parity <= 16; parity <<= 1) {
    unsigned ones = 0;
    for (unsigned position = 1; position <= 23; ++position) ones += position & parity ? word >> (position - 1) & 1 : 0;
    if (ones % 2 == 0) word |= 1u << (parity - 1);
  }
  return std::popcount(word) % 2 == 0 ? word | 1u << 23 : word;
}

/// One unit for each 41 bytes: the first gives magazine and packet, the others the packet's content.
std::vector<uint8_t> Pages(std::span<const uint8_t> input) {
  std::vector<uint8_t> field = {0x10};
  for (; input.size() >= 41; input = input.subspan(41)) {
    // A first byte of 0xD1 gives magazine 1 and packet 26. The two address codes below then carry
    // 1 and 13, since the packet's lowest bit travels above the magazine.
    const unsigned magazine = input[0] & 7, packet = input[0] >> 3;
    const std::span<const uint8_t> content = input.subspan(1, 40);
    // 0x2C is 44: the four bytes after it and 40 of content. Every branch below must therefore add
    // exactly 40, as 8 + 32, 1 + 13 * 3 or 40 do.
    field.insert(field.end(),
                 {0x03, 0x2C, 0xF5, 0xE4, Hamming84(magazine | (packet & 1) << 3), Hamming84(packet >> 1)});
    if (packet == 0) {
      for (size_t i = 0; i < 8; ++i) field.push_back(Hamming84(content[i]));
      field.insert(field.end(), content.begin() + 8, content.end());
    } else if (packet == 26 || packet == 28 || packet == 29) {
      field.push_back(Hamming84(content[0]));
      for (size_t k = 0; k < 13; ++k) {
        // Three content bytes give 18 bits, 8 + 8 + 2; the upper six bits of the third are
        // dropped. The last round reads up to content[39].
        const uint32_t word =
            Hamming2418(content[1 + 3 * k] | content[2 + 3 * k] << 8 | (content[3 + 3 * k] & 3) << 16);
        for (int b = 0; b < 3; ++b) field.push_back(ReverseBits(static_cast<uint8_t>(word >> 8 * b)));
      }
    } else {
      field.insert(field.end(), content.begin(), content.end());
    }
  }
  return field;
}

class Client : public Parser::Handler {
 public:
  int32_t OnEvent(Parser* parser, uint32_t event, uint32_t value) override {
    ParserUnit unit;
    if (parser->GetData(&unit, value) == kOk && unit.size > 0) sum += unit.data[unit.size - 1];
    uint64_t object = 0, count = 0;
    parser->GetParamPair(SR_PARAM_HEADERS, object, count);
    // Changes the format from inside the callback, while the parser is still delivering.
    if (event == SR_EVENT_HAVE_DATA && switch_format) parser->SetParamI32(SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
    return 0;
  }

  bool switch_format = false;
  unsigned sum = 0;
};

// Bit 0 of the variant asks for UTF-8 from the start, bit 1 announces the length, bit 2 switches
// to UTF-8 during delivery, and the rest ends the descriptor. So 0x0B sets the first two and ends
// it with 1.
void Parse(std::span<const uint8_t> field, unsigned variant) {
  Client client;
  client.switch_format = variant & 4;
  const auto parser = CreatePrivateDataParser(FORMAT_DVB_TTX, &client, {});
  if (variant & 1) parser->SetParamI32(SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
  const uint8_t descriptor[] = {0x56, 0x05, 0x66, 0x72, 0x61, 0x10, static_cast<uint8_t>(variant >> 3)};
  parser->SetParamPair(SR_PARAM_CODEC_CONFIG, ToParam(descriptor), sizeof descriptor);
  for (int repeat = 0; repeat < 2; ++repeat) {
    const size_t cut = field.size() / 3;
    // A field of 100 bytes goes in as 33 and 67, but the announced length is 100 for both.
    for (const auto& [offset, size] : {std::pair<size_t, size_t>{0, cut}, {cut, field.size() - cut}}) {
      if (variant & 2) parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(field.size()));
      const ParserUnit unit{.time = offset == 0 ? repeat : INT64_MAX, .data = field.data() + offset, .size = size};
      parser->PutData(&unit, 0);
    }
  }
  parser->Flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  const std::span<const uint8_t> input(data, size);
  PES_data_field field;
  BitstreamContext context = ReadContext(input);
  field.Read(context);
  fuzz::Exercise(field);

  const unsigned variant = size > 0 ? data[0] : 0;
  Parse(input, variant);
  // The first byte has served as the variant, so the pages start at the second. The minimum keeps
  // the offset within an empty input.
  const std::vector<uint8_t> pages = Pages(input.subspan(std::min<size_t>(size, 1)));
  Parse(pages, variant);
  Parse(pages, variant ^ 1);
  return 0;
}

/*
 * Parses AES3 channel-status blocks and turns the professional form into a channel count, a sample
 * rate and a word length. Its Read keeps the raw bytes, has the fields filled through Syntax, and
 * then calls Decode. Decode takes the level and the expected CRCC from the bytes but the values
 * from the fields, so both must come from the same block. Derived values live on from block to
 * block, while `decoded` speaks of the latest one alone. The consumer form has its fields parsed
 * and no more.
 */
#include "bitstream/aes3/channel_status.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"
#include "logging/log.h"
#include "platform/text.h"

namespace bitstream {
namespace {

// Entry n is the CRC of the single byte n, worked out at compile time. For 1, seven shifts give
// 0x80, and the eighth pushes that bit out and leaves the polynomial, 0x1D.
constexpr std::array<uint8_t, 256> kCrc8Table = [] {
  constexpr uint8_t kPolynomial = 0x1D;  // x^8 + x^4 + x^3 + x^2 + 1
  std::array<uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    // The mask drops the bit shifted out, which is the x^8 term, so the constant need not contain
    // it.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80 ? crc << 1 ^ kPolynomial : crc << 1) & 0xFF;
    table[byte] = static_cast<uint8_t>(crc);
  }
  return table;
}();

using Code = std::pair<uint8_t, uint32_t>;

// Empty for a code that the table lacks, which lets Decode keep an earlier value instead of
// storing a 0.
std::optional<uint32_t> Lookup(std::span<const Code> codes, uint8_t code) {
  const auto found = std::ranges::find(codes, code, &Code::first);
  return found == codes.end() ? std::nullopt : std::optional(found->second);
}

// AES3-2-2009, byte 0 bits 6 and 7.
constexpr Code kSamplingFrequencies[] = {{1, 48000}, {2, 44100}, {3, 32000}};
// Byte 4 bits 3 to 6, which replace the above at the enhanced level.
constexpr Code kEnhancedSamplingFrequencies[] = {{4, 96000}, {5, 88200},   {8, 24000},
                                                 {9, 22050}, {12, 192000}, {13, 176400}};
// Byte 1 bits 0 to 3: two channels, one, or one at twice the sampling frequency.
constexpr Code kChannelModes[] = {{0, 2}, {1, 2}, {2, 1}, {3, 2}, {4, 2}, {7, 1}, {8, 1}, {9, 1}};
// Compared only after kChannelModes has supplied a count, so of the modes from here up just 7, 8
// and 9 matter.
constexpr uint8_t kFirstDoubleRateMode = 7;
// Byte 2 bits 3 to 5, for a maximum word length of 24 bits (use_of_auxiliary_sample_bits 1) and of 20.
constexpr Code kWordLengths24[] = {{1, 23}, {2, 22}, {3, 21}, {4, 20}, {5, 24}};
constexpr Code kWordLengths20[] = {{1, 19}, {2, 18}, {3, 17}, {4, 16}, {5, 20}};
constexpr uint8_t kAuxiliaryBitsForAudio = 1;
constexpr uint8_t kAuxiliaryBitsForCoordination = 2;

constexpr uint8_t kProfessionalOnly = 0x80;
constexpr size_t kCrccByte = 23;

// Byte 23 is left out of both tests, so a CRCC alone does not raise the level. 0x80 followed by
// zeros is minimum, something in byte 1 or 2 makes it standard, and something in bytes 3 to 22
// makes it enhanced.
AES3ImplementationLevel LevelOf(const AES3ChannelStatus::Block& block) {
  const auto nonzero = [&](size_t from) {
    return std::any_of(block.begin() + from, block.begin() + kCrccByte, [](uint8_t byte) { return byte != 0; });
  };
  if (block[0] == kProfessionalOnly && !nonzero(1)) return kAes3Minimum;
  return nonzero(3) ? kAes3Enhanced : kAes3Standard;
}

/// JSON has the four in one array; text names each of them `entry_name`.
void Characters(Pass& s, const char* name, std::array<uint8_t, 4>& characters, const char* entry_name) {
  const NodeGuard array = s.Node(name, NodeKind::kFlatArray);
  for (uint8_t& character : characters) s.Bits(8, entry_name, character);
}

}  // namespace

uint8_t crc8_aes3(std::span<const uint8_t, 24> block) {
  uint8_t crc = 0xFF;
  for (const uint8_t byte : block.first<kCrccByte>()) crc = kCrc8Table[crc ^ byte];
  return crc;
}

const char* AES3ImplementationLevelName(uint32_t level) {
  constexpr const char* kNames[] = {"Minimum", "Standard", "Enhanced"};
  return level < std::size(kNames) ? kNames[level] : "";
}

Result AES3ChannelStatus::Read(BitstreamContext& context) {
  // A read that fails midway must not leave the verdict on an earlier block standing.
  decoded = false;
  return SyntaxObject::Read(context);
}

void AES3ChannelStatus::Syntax(Pass& s) {
  s.LogAs(log_sources::kAes3Headers);
  s.Bits(1, FIELD(use_of_channel_status_block));
  s.Bits(1, FIELD(linear_PCM_identification));
}

Result AES3Professional::Read(BitstreamContext& context) {
  // The bytes are taken through a copy, so that `context` still stands at the first bit when the
  // fields are read from it.
  BitstreamContext ahead = context;
  // The context may have been made from `block` itself, as in ST302AccessUnit, so the bytes are
  // gathered apart and stored when all are there.
  Block bytes{};
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(PeekBits(ahead, 8));
    SkipBits(ahead, 8);
  }
  block = bytes;
  const Result result = AES3ChannelStatus::Read(context);
  // If the fields fail, Decode does not run: `block` is new by then, but the level and the derived
  // values are still those of before.
  return result == kOk ? Decode() : result;
}

// The widths add up to 192 bits. A change to one of them moves all later fields, and CRCC would no
// longer be byte 23.
void AES3Professional::Syntax(Pass& s) {
  AES3ChannelStatus::Syntax(s);
  s.RequireEq(FIELD(use_of_channel_status_block), "1", 1);
  s.Bits(3, FIELD(encoded_audio_signal_pre_emphasis));
  s.Bits(1, FIELD(lock_indication));
  s.Bits(2, FIELD(sampling_frequency));
  s.Bits(4, FIELD(channel_mode));
  s.Bits(4, FIELD(user_bits_management));
  s.Bits(3, FIELD(use_of_auxiliary_sample_bits));
  s.Bits(3, FIELD(audio_sample_word_length));
  s.Bits(2, FIELD(indication_of_alignment_level));
  s.Bits(1, FIELD(multichannel_mode));
  // Both branches take 7 bits, 3 + 4 or 7, so byte 4 starts at the same place either way.
  if (multichannel_mode) {
    s.Bits(3, FIELD(multichannel_mode_number));
    s.Bits(4, FIELD(channel_number_defined));
  } else {
    s.Bits(7, FIELD(channel_number_undefined));
  }
  s.Bits(2, FIELD(digital_audio_reference_signal));
  s.Reserved(1, 0);
  s.Bits(4, FIELD(sampling_frequency_enhanced));
  s.Bits(1, FIELD(sampling_frequency_scaling_flag));
  s.Reserved(8, 0);
  Characters(s, FIELD(alphanumeric_channel_origin_data), "alphanumeric_channel_origin_data[n]");
  Characters(s, FIELD(alphanumeric_channel_destination_data), "alphanumeric_channel_destination_data[n]");
  s.Bits(32, FIELD(local_sample_address_code));
  s.Bits(32, FIELD(time_of_day_sample_address_code));
  s.Bits(8, FIELD(reliability_flags));
  s.Bits(8, FIELD(CRCC));
}

// A value that the block does not give keeps the one that an earlier block gave.
Result AES3Professional::Decode() {
  // Cleared here too, since Decode can be called without Read.
  decoded = false;
  implementation_level = LevelOf(block);
  if (implementation_level == kAes3Minimum) {
    // A minimum implementation sends nothing but the first bit: two channels at 48 kHz are meant.
    derived_channels = 2;
    // The word length keeps its earlier value, as this level says nothing of it.
    derived_sample_rate = 48000;
    decoded = true;
    return kOk;
  }

  // When the sender flags these bytes as unreliable, all three derived values stay as they were;
  // the CRCC is still checked.
  if (!(reliability_flags & kBytes0To5Unreliable)) {
    const std::optional<uint32_t> rate = Lookup(kSamplingFrequencies, sampling_frequency);
    if (rate) derived_sample_rate = *rate;
    // With sampling_frequency 1 and channel_mode 7, the rate is first 48000, and then one channel
    // at 96000 comes out.
    if (const std::optional<uint32_t> channels = Lookup(kChannelModes, channel_mode)) {
      derived_channels = *channels;
      // Only a rate of this block: one kept from before may have been doubled already.
      if (rate && channel_mode >= kFirstDoubleRateMode) derived_sample_rate *= 2;
    }
    // The same code means 4 bits more or less depending on the auxiliary bits: 5 is 24 bits when
    // they carry audio, and 20 otherwise. Other uses of them leave this empty, and the earlier
    // length stays.
    std::optional<uint32_t> word_length;
    if (use_of_auxiliary_sample_bits == kAuxiliaryBitsForAudio) {
      word_length = Lookup(kWordLengths24, audio_sample_word_length);
    } else if (use_of_auxiliary_sample_bits == 0 || use_of_auxiliary_sample_bits == kAuxiliaryBitsForCoordination) {
      word_length = Lookup(kWordLengths20, audio_sample_word_length);
    }
    if (word_length) derived_word_length = *word_length;
    // Must follow the doubling: a rate from byte 4 replaces the result above and is not doubled
    // itself. A code missing from the table, such as 0, leaves that result in place.
    if (implementation_level == kAes3Enhanced) {
      if (const std::optional<uint32_t> rate = Lookup(kEnhancedSamplingFrequencies, sampling_frequency_enhanced)) {
        derived_sample_rate = *rate;
      }
    }
  }

  // The values have been derived by now, so the result and `decoded` are what tell a block that
  // fails from one that passes.
  const uint8_t expected = crc8_aes3(block);
  if (CRCC != expected) {
    QLOG_AT(logging::kError, 0, "", log_sources::kAes3Headers, "Decode", "CRCC(%u) == crc8_aes3(data)(%u)", CRCC,
            expected);
    return kBadData;
  }
  decoded = true;
  return kOk;
}

std::string AES3Professional::ToText(const std::string& prefix) const {
  std::string text;
  for (const uint8_t byte : block) text += platform::Format("%02X ", byte);
  // The prefix goes behind the line break because the caller has already begun the first line.
  text += "(normal)\n" + prefix;
  // Shows the first bit to arrive as the least significant: a byte held as 80 is printed as 01.
  for (const uint8_t byte : block) text += platform::Format("%02X ", kReversedBitOrder[byte]);
  text += "(reverse)\n";

  const auto line = [&](const char* name, uint32_t value) {
    text += platform::Format("%s%s %u\n", prefix.c_str(), name, value);
  };
  // The level is the one that Decode stored, so this is meant to follow a Read.
  if (implementation_level == kAes3Minimum) return text;
  line("use_of_channel_status_block", use_of_channel_status_block);
  line("linear_PCM_identification", linear_PCM_identification);
  line("encoded_audio_signal_pre_emphasis", encoded_audio_signal_pre_emphasis);
  line("lock_indication", lock_indication);
  line("sampling_frequency", sampling_frequency);
  line("channel_mode", channel_mode);
  line("user_bits_management", user_bits_management);
  line("use_of_auxiliary_sample_bits", use_of_auxiliary_sample_bits);
  line("audio_sample_word_length", audio_sample_word_length);
  line("indication_of_alignment_level", indication_of_alignment_level);
  if (implementation_level != kAes3Enhanced) return text;
  line("multichannel_mode", multichannel_mode);
  if (multichannel_mode) {
    line("multichannel_mode_number", multichannel_mode_number);
    line("channel_number_defined", channel_number_defined);
  } else {
    line("channel_number_undefined", channel_number_undefined);
  }
  line("digital_audio_reference_signal", digital_audio_reference_signal);
  line("sampling_frequency_enhanced", sampling_frequency_enhanced);
  line("sampling_frequency_scaling_flag", sampling_frequency_scaling_flag);
  for (const uint8_t character : alphanumeric_channel_origin_data) line("alphanumeric_channel_origin_data", character);
  for (const uint8_t character : alphanumeric_channel_destination_data) {
    line("alphanumeric_channel_destination_data", character);
  }
  line("local_sample_address_code", local_sample_address_code);
  line("time_of_day_sample_address_code", time_of_day_sample_address_code);
  line("reliability_flags", reliability_flags);
  line("CRCC", CRCC);
  return text;
}

// Five bytes in all. Read is the base's, so it neither fills `block` nor sets `decoded`, even when
// it succeeds.
void AES3Consumer::Syntax(Pass& s) {
  AES3ChannelStatus::Syntax(s);
  s.RequireEq(FIELD(use_of_channel_status_block), "0", 0);
  s.Bits(1, FIELD(copyright));
  s.Bits(3, FIELD(linear_pcm_audio_mode));
  uint8_t channel_status_mode = 0;  // The only mode that IEC 60958-3 defines.
  s.Bits(2, FIELD(channel_status_mode));
  s.Bits(8, FIELD(category_code));
  s.Bits(4, FIELD(source_number));
  s.Bits(4, FIELD(channel_number));
  s.Bits(4, FIELD(sampling_frequency));
  s.Bits(4, FIELD(clock_accuracy));
  s.Bits(4, FIELD(word_length));
  s.Bits(4, FIELD(original_sampling_frequency));
}

}  // namespace bitstream

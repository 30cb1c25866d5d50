// One SMPTE ST 302M access unit, the payload of one PES packet: the AES3 data header, then frames of sample pairs
// that carry each sample with its V, U, C and F bits. It unpacks the samples and assembles the channel-status
// blocks that the C bits form.
// Twin of spl/aes3/header.h: that one reads the data header alone, for the stream's format and duration, this one
// the whole access unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/aes3/channel_status.h"
#include "bitstream/common/parser.h"

namespace bitstream {

/// The AES3 data header that opens each access unit.
struct ST302DataHeader : SyntaxObject {
  static constexpr size_t kSize = 4;
  static constexpr uint8_t kReservedBitsPerSample = 3;

  uint16_t audio_packet_size{};  ///< The bytes of frames behind the header.
  uint8_t number_channels{};     ///< 0 to 3 for 2, 4, 6 or 8 channels.
  uint8_t channel_identification{};
  uint8_t bits_per_sample{};  ///< 0 to 2 for 16, 20 or 24 bits.

  // What Read derives.
  uint32_t channel_count{};
  uint32_t sample_bits{};
  uint32_t frame_bytes{};  ///< 5, 6 or 7 for each pair of channels.

  void Syntax(Pass& s) override;
  bool operator==(const ST302DataHeader&) const = default;
};

/// Collects the bytes of one access unit, and decodes them once they are complete. Channel-status blocks are
/// assembled from the first frame whose first channel has its F bit set, across the units that follow one another
/// whole, since a unit may hold fewer than the 192 frames of a block; a unit that loses bytes, or a reset, loses
/// the block under way. Those that change are read and, if they pass, reported to the handler. One that fails its
/// checks is logged once, and the audio goes on.
class ST302AccessUnit {
 public:
  /// More bytes than this give `kBadData`.
  static constexpr size_t kMaxSize = 65535;
  static constexpr size_t kMaxPairs = 4;

  class Handler {
   public:
    virtual ~Handler() = default;
    /// A channel's block has changed and passed its checks. The answer is not used.
    virtual int32_t OnChannelStatus(int32_t pair, int32_t channel) = 0;
  };

  /// The handler may be null.
  explicit ST302AccessUnit(Handler* handler) : handler_(handler) {}

  /// Appends the unit's bytes, and decodes them if they complete the access unit.
  Result PutData(const ParserUnit& unit);
  /// Unpacks the whole frames held, without changing them, so it may be called again. `samples` is empty until a
  /// header has been read.
  Result Decode();
  bool IsComplete() const;
  /// Drops the bytes and stops the assembly of blocks; the channel status that was read stays.
  void Reset();
  /// Drops the bytes, to take those of the next access unit. The blocks under way go on in it if the bytes held
  /// were a whole unit, or none, and stop otherwise.
  void NextUnit();

  size_t size() const { return buffer_.size(); }
  /// Whether the bytes held begin with a header that has been read.
  bool has_header() const { return has_header_; }
  /// Valid once bytes have been decoded.
  const ST302DataHeader& header() const { return header_; }
  /// One array for each channel, each sample in its low `sample_bits`, as `Decode` left them.
  std::span<const std::vector<uint32_t>> samples() const { return samples_; }
  const AES3Professional& channel_status(size_t pair, size_t channel) const { return pairs_[pair].status[channel]; }

 private:
  /// How far the block under way has come.
  struct Assembly {
    bool collecting = false;
    uint32_t bit_index = 0;  ///< Of the next C bit in the block.
  };

  struct ChannelPair {
    std::array<AES3Professional, 2> status;
    Assembly assembly;  ///< After the frames decoded last.
    Assembly at_start;  ///< Before the first frame of the unit held, where each `Decode` starts.
  };

  /// Takes the C bits of one frame of a pair. Returns false if the handler has reset the unit.
  bool CollectChannelStatus(size_t pair, uint8_t first_bits, uint8_t second_bits);
  /// A block is complete. Returns false if the handler has reset the unit.
  bool CompleteBlock(size_t pair, size_t channel);

  Handler* const handler_;
  ST302DataHeader header_;
  bool has_header_ = false;
  std::vector<uint8_t> buffer_;
  std::vector<std::vector<uint32_t>> samples_;
  std::array<ChannelPair, kMaxPairs> pairs_;
};

}  // namespace bitstream

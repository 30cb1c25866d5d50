// The payload of T2-MI packet type 0x21: functions addressed to single transmitters of a network (ETSI TS 102 773).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitstream/common/stream.h"

namespace bitstream {

enum T2MI_function_tag : uint8_t {
  T2MI_TX_TIME_OFFSET = 0x00,
  T2MI_TX_FREQUENCY_OFFSET = 0x01,
  T2MI_TX_POWER = 0x02,
  T2MI_PRIVATE_DATA = 0x03,
  T2MI_CELL_ID = 0x04,
  T2MI_ENABLE = 0x05,
  T2MI_BANDWIDTH = 0x06,
  T2MI_TX_PAPR = 0x10,
  T2MI_TX_MISO = 0x11,
};

/// One function record. `function_length` counts the whole record, its tag and length bytes included, so Read
/// refuses a value below 2 and steps over whatever a body leaves of it.
struct T2MI_function : TaggedObject {
  static constexpr uint8_t kHeaderSize = 2;

  uint8_t function_tag{};
  uint8_t function_length{};

  void Walk(Pass& s) final;
  bool operator==(const T2MI_function&) const = default;
};

template <class Derived, uint8_t kTag>
struct FunctionOf : Concrete<Derived, T2MI_function> {
  static constexpr uint8_t kFunctionTag = kTag;

  FunctionOf() { this->function_tag = kTag; }
  bool operator==(const FunctionOf&) const = default;
};

struct tx_time_offset_function : FunctionOf<tx_time_offset_function, T2MI_TX_TIME_OFFSET> {
  uint16_t time_offset{};

  void Syntax(Pass& s) override;
  bool operator==(const tx_time_offset_function&) const = default;
};

struct tx_frequency_offset_function : FunctionOf<tx_frequency_offset_function, T2MI_TX_FREQUENCY_OFFSET> {
  uint32_t frequency_offset{};  ///< 24 bits.

  void Syntax(Pass& s) override;
  bool operator==(const tx_frequency_offset_function&) const = default;
};

struct tx_power_function : FunctionOf<tx_power_function, T2MI_TX_POWER> {
  uint16_t tx_power{};

  void Syntax(Pass& s) override;
  bool operator==(const tx_power_function&) const = default;
};

struct private_data_function : FunctionOf<private_data_function, T2MI_PRIVATE_DATA> {
  std::vector<uint8_t> private_data;  ///< The rest of the record.

  void Syntax(Pass& s) override;
  bool operator==(const private_data_function&) const = default;
};

struct cell_id_function : FunctionOf<cell_id_function, T2MI_CELL_ID> {
  uint16_t cell_id{};
  uint8_t wait_for_enable_flag{};

  void Syntax(Pass& s) override;
  bool operator==(const cell_id_function&) const = default;
};

struct enable_function : FunctionOf<enable_function, T2MI_ENABLE> {
  std::vector<uint8_t> enabled_function_tag;  ///< The rest of the record.

  void Syntax(Pass& s) override;
  bool operator==(const enable_function&) const = default;
};

struct bandwidth_function : FunctionOf<bandwidth_function, T2MI_BANDWIDTH> {
  uint8_t ch_bandwidth{};  ///< 7 bits.
  uint8_t wait_for_enable_flag{};

  void Syntax(Pass& s) override;
  bool operator==(const bandwidth_function&) const = default;
};

struct tx_PAPR_function : FunctionOf<tx_PAPR_function, T2MI_TX_PAPR> {
  uint8_t ACE_gain{};                ///< 5 bits.
  uint8_t ACE_maximal_extension{};   ///< 3 bits.
  uint8_t ACE_clipping_threshold{};  ///< 7 bits.

  void Syntax(Pass& s) override;
  bool operator==(const tx_PAPR_function&) const = default;
};

struct tx_MISO_function : FunctionOf<tx_MISO_function, T2MI_TX_MISO> {
  uint8_t MISO_group{};  ///< 1 bit.

  void Syntax(Pass& s) override;
  bool operator==(const tx_MISO_function&) const = default;
};

/// A default function of the tag's class; null for a tag without one.
std::shared_ptr<T2MI_function> CreateT2miFunction(uint8_t function_tag);

/// The functions for one transmitter. Those with a tag without a class are stepped over and not kept.
struct IndividualAdressingData : SyntaxObject {
  uint16_t tx_identifier{};
  uint8_t function_loop_length{};  ///< The bytes of `function`.
  std::vector<Shared<T2MI_function>> function;

  void Syntax(Pass& s) override;
  bool operator==(const IndividualAdressingData&) const = default;
};

/// Packet type 0x21.
struct IndividualAddressing : SyntaxObject {
  uint8_t individual_addressing_length{};  ///< The bytes of `individual_addressing_data`.
  std::vector<IndividualAdressingData> individual_addressing_data;

  void Syntax(Pass& s) override;
  bool operator==(const IndividualAddressing&) const = default;
};

}  // namespace bitstream

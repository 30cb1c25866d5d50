#include "bitstream/common/codec_pass.h"

#include <cstdio>

namespace bitstream {

Result CodecPass::result() const { return ok() && writing() && context_.overflow ? kNoRoom : result_; }

uint32_t CodecPass::Code(unsigned bits, uint32_t value) {
  if (!Ensure(bits <= 32)) return value;
  if (reading() && syntax_.bounded && !Ensure(bits <= BitsLeft(context_), kNotEnoughData)) return value;
  if (reading()) return syntax_.escaped ? rbsp_read_bits(context_, bits) : raw_read_bits(context_, bits);
  if (measuring()) {
    (syntax_.escaped ? rbsp_size_bits : raw_size_bits)(context_, bits, value);
  } else {
    (syntax_.escaped ? rbsp_write_bits : raw_write_bits)(context_, bits, value);
  }
  return value;
}

uint32_t CodecPass::CodeUe(uint32_t value) {
  if (!ok()) return value;
  if (reading()) {
    const std::optional<uint32_t> code = syntax_.escaped ? rbsp_read_ue(context_) : raw_read_ue(context_);
    return Ensure(code.has_value()) ? *code : value;
  }
  if (measuring()) {
    Fail((syntax_.escaped ? rbsp_size_ue : raw_size_ue)(context_, value));
  } else {
    Fail((syntax_.escaped ? rbsp_write_ue : raw_write_ue)(context_, value));
  }
  return value;
}

void CodecPass::Show(const char* name, int64_t value) const {
  if (observer_ && ok()) observer_->OnField(name, value);
}

int64_t CodecPass::CodeBits(unsigned bits, const char* name, int64_t value, bool is_signed) {
  const uint32_t coded = Code(bits, static_cast<uint32_t>(value));
  if (checking()) {
    const bool negative = is_signed && bits > 0 && coded >> (bits - 1);
    value = negative ? coded - (int64_t{1} << bits) : coded;
  }
  Show(name, value);
  return value;
}

void CodecPass::Ue(const char* name, uint32_t& value) {
  value = CodeUe(value);
  Show(name, value);
}

// H.264 9.1.1: 0, 1, -1, 2, -2 ... are the codes 0, 1, 2, 3, 4 ...
void CodecPass::Se(const char* name, int32_t& value) {
  const int64_t wide = reading() ? 0 : value;
  const int64_t mapped = wide > 0 ? 2 * wide - 1 : -2 * wide;
  Ensure(mapped <= kMaxUe);
  const int64_t code = CodeUe(static_cast<uint32_t>(mapped));
  if (checking()) value = static_cast<int32_t>(code % 2 ? (code + 1) / 2 : -code / 2);
  Show(name, value);
}

void CodecPass::Reserved(unsigned bits, uint32_t value) { Code(bits, value); }

void CodecPass::Align(uint32_t value) { Code(static_cast<unsigned>(-context_.bit_pos % 8), value); }

void CodecPass::TrailingBits() {
  Code(1, 1);
  Align(0);
}

void CodecPass::Bytes(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(Code(8, byte));
}

void CodecPass::Bytes(uint64_t count, std::vector<uint8_t>& bytes) {
  if (reading() && Ensure(count <= BytesLeft(context_))) bytes.resize(count);
  Bytes(bytes);
}

uint32_t CodecPass::Peek(unsigned bits) const {
  return syntax_.escaped ? rbsp_peek_bits(context_, bits) : static_cast<uint32_t>(PeekBits(context_, bits));
}

bool CodecPass::MoreRbspData() {
  if (!checking()) return false;
  // A loop that asks after each element must not cross the padding each time.
  if (std::exchange(stop_bit_end_, context_.end) != context_.end) stop_bit_ = FindStopBit(context_);
  return BitPosition{context_.cursor, context_.bit_pos} < stop_bit_;
}

std::array<char, 96> CodecPass::OperationName(std::string_view function) const {
  constexpr const char* kEndings[] = {"_READ", "_SIZE", "_WRITE"};
  if (scope_ && !function.ends_with("_OP")) function = scope_;
  std::array<char, 96> name{};
  std::snprintf(name.data(), name.size(), "%.*s%s", static_cast<int>(function.size()), function.data(),
                function.ends_with("_OP") ? kEndings[static_cast<int>(mode_)] : "");
  return name;
}

}  // namespace bitstream

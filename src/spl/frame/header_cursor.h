// Steps through the headers in a probe buffer, for the stream descriptors' detection.
#pragma once

#include <cstdint>

namespace SPL {

/// Stands on no header until a move has succeeded, and on none after one has failed.
template <class Parser>
class HeaderCursor {
 public:
  HeaderCursor(const uint8_t* data, uint32_t size) { parser_.SetBuffer(data, size); }

  /// Moves to the next place where a header may start.
  bool Next() { return (header_ = parser_.FindNextHeader()) != nullptr; }

  /// As `Next`, passing over the `length` bytes of the current frame.
  bool NextBehind(uint32_t length) {
    parser_.Skip(static_cast<int32_t>(length));
    return Next();
  }

  /// Parses the current header.
  template <class Hdr, class... Arguments>
  bool Parse(Hdr& header, const Arguments&... arguments) const {
    return header.Parse(header_, static_cast<uint32_t>(parser_.GetBytesFromHeader()), arguments...);
  }

  /// Moves on until a header parses.
  template <class Hdr, class... Arguments>
  bool Find(Hdr& header, const Arguments&... arguments) {
    while (Next()) {
      if (Parse(header, arguments...)) return true;
    }
    return false;
  }

  const uint8_t* GetHeader() const { return header_; }
  /// The bytes from an earlier header to the current one.
  uint32_t DistanceFrom(const uint8_t* earlier) const { return static_cast<uint32_t>(header_ - earlier); }
  uint32_t GetBytesFromHeader() const { return static_cast<uint32_t>(parser_.GetBytesFromHeader()); }
  /// Counted from behind the current header's sync bytes.
  uint32_t GetBytesLeft() const { return static_cast<uint32_t>(parser_.GetBytesLeft()); }

 private:
  Parser parser_;
  const uint8_t* header_ = nullptr;
};

}  // namespace SPL

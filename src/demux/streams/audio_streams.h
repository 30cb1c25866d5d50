// The audio streams over a container's unit stream `T`.
//
// They can sum up their frames' durations, but no container feeds them headers: audio packets are timed so densely
// that their own time stamps bridge a jump. So their payload is never scanned, and their running time stays 0.
#pragma once

#include <cstdint>

#include "spl/aac/adts_header.h"
#include "spl/ac3/header.h"
#include "spl/aes/header.h"
#include "spl/lpcm/headers.h"

namespace DMX::STREAMS {

template <class T, class FrameHdr>
class AudioFrameStream final : public T {
 public:
  using T::T;

  /// Nothing here calls it: a container that hands its audio streams their frame headers may, and none does (see the
  /// head of this file).
  void OnFrameHdr(const FrameHdr& header) { this->accumulated_pts_ += header.frame_duration; }
};

template <class T>
using DStreamAES = AudioFrameStream<T, SPL_AES::AESHdr>;
template <class T>
using DStreamAAC = AudioFrameStream<T, SPL_AAC::AACHdr>;
/// Also carries DTS.
template <class T>
using DStreamAC3 = AudioFrameStream<T, SPL_AC3::AC3Hdr>;
/// A LATM frame's header does not tell its duration.
template <class T>
using DStreamAACLATM = T;

template <class T>
class DStreamLPCM final : public T {
 public:
  using T::T;

  void ResetTime() { running_time_ = 0; }
  void Reset() override {
    ResetTime();
    T::Reset();
  }

  /// `data` begins with a DVD's LPCM header. Nothing here calls it: a container that passes the payload from that
  /// header on may, and none does (see the head of this file).
  void ParseLPCMPayload(uint64_t /*position*/, const uint8_t* data, uint32_t size) {
    SPL_LPCM::LPCMHdr header;
    if (!header.Parse(data, size)) return;
    running_time_ += header.duration;
    this->accumulated_pts_ = running_time_;
  }

 private:
  int64_t running_time_ = 0;  ///< In 100 ns.
};

}  // namespace DMX::STREAMS

// The streams for an input that is a bare elementary stream, and so its own only output.
#pragma once

#include <cstdint>
#include <utility>

#include "demux/dispatch.h"
#include "spl/aac/stream.h"
#include "spl/ac3/stream.h"
#include "spl/aes/stream.h"
#include "spl/h263/stream.h"
#include "spl/hevc/stream.h"
#include "spl/mpeg4/video_stream.h"

namespace DMX::STREAMS {

/// Delivers every byte from the first header on once. A unit begins at each header that the derived class hands on,
/// and ends at the next or with the input. `Codec` is the codec's stream.
template <class Codec, StreamCategory kCategory, OutputType kType>
class BareStream : public Codec {
 public:
  /// E_OUTOFMEMORY if the dispatcher gives no output; the units are then dropped.
  HRESULT Attach(IDataDispatcher& dispatcher, const wchar_t* name, const SPL::BaseStreamDescriptor& descriptor) {
    sink_ = dispatcher.CreateOutputStream(name, this->GetId(), &descriptor, {0, kCategory, kType});
    return sink_ ? S_OK : E_OUTOFMEMORY;
  }
  /// Starts afresh for another output, or for none.
  void SetSink(IDataDispatcherCallback* sink) {
    this->Reset();
    sink_ = sink;
  }
  IDataDispatcherCallback* GetSink() const { return sink_; }

  /// These two enclose the parsing of each input; `end` lies behind the bytes that are not offered again.
  void BeginInput(int64_t position, const uint8_t* data) {
    unit_.position = position;
    unit_.data = data;
  }
  void EndInput(const uint8_t* end) { SendUpTo(end); }
  /// The bytes of the last frame that lay beyond its input, and hold no header.
  uint32_t& FrameRemainder() { return frame_remainder_; }

  void Reset() override {
    Codec::Reset();
    started_ = false;
    frame_remainder_ = 0;
    pending_pts_ = 0;
  }

 protected:
  /// Ends the unit under way and begins one with the pending time.
  bool HandOn(const SPL::BaseEvent* event, const SPL::SkipInfo* skip) {
    SendUpTo(event->GetData());
    started_ = true;
    unit_.pts = std::exchange(pending_pts_, SPL::kNoTime);
    unit_.discontinuity = event->IsDiscontinuity();
    if (skip->skip > event->GetSize()) frame_remainder_ = skip->skip - event->GetSize();
    return true;
  }

  int64_t pending_pts_ = 0;  ///< For the unit that begins next.

 private:
  void SendUpTo(const uint8_t* end) {
    unit_.size = static_cast<uint32_t>(end - unit_.data);
    if (unit_.size == 0) return;
    if (started_ && sink_) sink_->OnData(this->GetId(), unit_);
    Unit next;
    next.position = unit_.position + unit_.size;
    next.data = end;
    unit_ = next;
  }

  IDataDispatcherCallback* sink_ = nullptr;
  Unit unit_;  // begins at the first byte of the input that is not delivered yet
  bool started_ = false;
  uint32_t frame_remainder_ = 0;
};

/// Every header begins a unit, and only the first unit has a time: 0.
template <class Codec, StreamCategory kCategory, OutputType kType>
class UntimedBareStream final : public BareStream<Codec, kCategory, kType> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return Codec::OnEvent(event, skip) && this->HandOn(event, skip);
  }
};

using DStreamAESOnly = UntimedBareStream<SPL_AES::AESStream, StreamCategory::kAudio, OutputType::kMpegAudio>;
using DStreamAC3Only = UntimedBareStream<SPL_AC3::AC3Stream, StreamCategory::kAudio, OutputType::kAc3>;
using DStreamAACOnly = UntimedBareStream<SPL_AAC::AACStream, StreamCategory::kAudio, OutputType::kAac>;
using DMPEG4Stream = UntimedBareStream<SPL_MPEG4::MPEG4Stream, StreamCategory::kVideo, OutputType::kMpeg4Video>;
using DStreamH263 = UntimedBareStream<SPL_H263::H263Stream, StreamCategory::kVideo, OutputType::kH263>;
using DStreamHEVC = UntimedBareStream<SPL_HEVC::HEVCStream, StreamCategory::kVideo, OutputType::kHevc>;

}  // namespace DMX::STREAMS

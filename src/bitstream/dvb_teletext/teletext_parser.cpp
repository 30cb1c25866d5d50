#include "bitstream/dvb_teletext/teletext_parser.h"

#include <utility>

#include "bitstream/registry/descriptor_factory.h"

namespace bitstream {

DvbTeletextParser::DvbTeletextParser(Handler* handler, const ParserSettings& settings)
    : ParserBase(FORMAT_DVB_TTX, handler, settings), packet_time_(settings.no_time) {
  client_.pid = 0;
}

DvbTeletextParser::~DvbTeletextParser() = default;

Result DvbTeletextParser::Put(const ParserUnit& unit) {
  const std::span<const uint8_t> bytes = unit.bytes();
  const uint64_t announced = std::exchange(announced_, 0);  // Each announcement is for the unit after it.
  Result result = kOk;
  if (StartsUnit(unit)) {
    if (expected_ == 0 && !packet_.empty()) result = Complete();  // Only now is its end known.
    if (!packet_.empty()) {
      // A packet without data units gives way to the next; one cut short of its length is lost.
      expected_ == 0 ? Drop() : Lose();
    }
    packet_time_ = unit.time;
    expected_ = announced;
    LatchPosition();
    if (!std::exchange(started_, true)) Raise(SR_EVENT_SYNC_FOUND);
  } else if (!started_) {
    return kOk;
  } else if (expected_ == 0) {
    // Without a packet begun, the bytes follow the end of one that was read whole: they belong to none.
    if (packet_.empty()) return kNotEnoughData;
    result = kNotEnoughData;
  }

  if (bytes.size() > kMaxPacketSize - packet_.size()) {
    Lose();
    return result;
  }
  packet_.insert(packet_.end(), bytes.begin(), bytes.end());
  if (expected_ != 0 && packet_.size() >= expected_) result = Complete();
  return result;
}

Result DvbTeletextParser::Complete() {
  data_field_ = {};
  BitstreamContext context = ReadContext(packet_);
  const Result result = data_field_.Read(context);
  if (IsFailure(result)) {
    Lose();
    return result;
  }
  if (result != kOk) return result;
  if (data_field_.data_units.empty()) {
    // Nothing to offer, and nothing lost: another data_identifier's packet, or one of units that all failed.
    Drop();
    return kOk;
  }

  if (decoder_) {
    decoder_->Process(data_field_);
    DeliverPages();
  } else {
    Deliver({.time = packet_time_, .format = FORMAT_DVB_TTX, .data = packet_.data(), .size = packet_.size()},
            &data_field_);
  }
  Drop();
  return kOk;
}

void DvbTeletextParser::DeliverPages() {
  delivering_ = true;
  DvbTeletextDecoder* const decoder = decoder_.get();
  std::deque<TeletextPage>& pages = decoder->output_pages();
  // The handler may switch the output format, and so replace the decoder, while it holds a page of it.
  while (decoder_.get() == decoder && !pages.empty()) {
    TeletextPage& page = pages.front();
    const std::string& text = page.UpdateText();
    Deliver({.time = packet_time_,
             .format = FORMAT_UTF8,
             .data = reinterpret_cast<const uint8_t*>(text.data()),
             .size = text.size()},
            &page);
    pages.pop_front();
  }
  delivering_ = false;
  retired_.reset();
}

void DvbTeletextParser::Lose() {
  Drop();
  started_ = false;
  LatchPosition();
  Raise(SR_EVENT_SYNC_LOST);
}

void DvbTeletextParser::Drop() {
  packet_.clear();
  expected_ = 0;
  packet_time_ = settings().no_time;
}

Result DvbTeletextParser::Flush() {
  Result result = kOk;
  if (!packet_.empty() && (expected_ == 0 || packet_.size() >= expected_)) {
    result = CatchOutOfMemory([&] { return Complete(); });
  }
  Reset();
  return IsFailure(result) ? result : kOk;
}

Result DvbTeletextParser::Reset() {
  Drop();
  started_ = false;
  announced_ = 0;
  return kOk;
}

Result DvbTeletextParser::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (id != SR_PARAM_CODEC_CONFIG) return ParserBase::SetParamPair(id, first, second);
  if (first == 0 || second == 0) return kNullArgument;
  return CatchOutOfMemory([&] {
    BitstreamContext context = ReadContext(BytesFromParam(first, second));
    std::shared_ptr<Descriptor> descriptor = ReadDescriptor(context, 0);
    // One that its class refuses comes back as its bytes.
    const bool refused =
        dynamic_cast<const UserPrivateDescriptor*>(descriptor.get()) && descriptor->descriptor_tag < kFirstPrivateTag;
    if (!descriptor || refused) return kBadData;
    // The VBI data descriptor that comes beside them must not push out the descriptor that names the pages.
    if (!DvbTeletextDecoder::ChoosesPages(*descriptor)) return kOk;
    descriptor_ = std::move(descriptor);
    return decoder_ ? decoder_->ApplyDescriptor(descriptor_.get()) : kOk;
  });
}

Result DvbTeletextParser::SetParamI32(uint32_t id, uint32_t value) {
  if (id == SR_PARAM_TS_PES_PAYLOAD_LENGTH) return Keep(announced_, value);
  if (id != SR_PARAM_OUTPUT_FORMAT) return ParserBase::SetParamI32(id, value);
  if (value != FORMAT_UTF8 && value != FORMAT_DVB_TTX) return kUnknownParam;
  return CatchOutOfMemory([&] {
    std::unique_ptr<DvbTeletextDecoder> fresh;
    if (value == FORMAT_UTF8) {
      fresh = std::make_unique<DvbTeletextDecoder>();
      if (descriptor_) fresh->ApplyDescriptor(descriptor_.get());
    }
    if (delivering_ && !retired_) retired_ = std::move(decoder_);
    decoder_ = std::move(fresh);
    return kOk;
  });
}

Result DvbTeletextParser::GetParamI32(uint32_t id, uint32_t& value) {
  if (id == SR_PARAM_OUTPUT_FORMAT) return Answer(value, decoder_ ? FORMAT_UTF8 : FORMAT_DVB_TTX);
  if (id == SR_PARAM_HRD_CBR) return Answer(value, 1);
  return ParserBase::GetParamI32(id, value);
}

}  // namespace bitstream

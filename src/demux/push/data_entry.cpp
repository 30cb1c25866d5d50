// The dispatcher's input side: the detection buffer, and when detection is tried on it.
#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "demux/log.h"
#include "demux/push/data_dispatcher.h"
#include "demux/push/id3_tag.h"
#include "logging/error_codes.h"

namespace DMX::PUSH {
namespace {

constexpr uint32_t kFirstDetectionCapacity = 0x100000;
constexpr uint32_t kLaterDetectionCapacity = 8'000'000;
/// A transport stream whose PAT or PMT has not come yet, or came spoilt by a bit error, waits for them, up to seconds
/// of PCR time that a multiplex of a few Mbit/s fills the first capacity with; the first pictures that the packets
/// before them hold are not sent again for a picture group. The buffer doubles for them, as far as this, which holds
/// about 3 s of 18 Mbit/s.
constexpr uint32_t kTableWaitCapacity = kLaterDetectionCapacity;
/// A smaller block never brings a detection attempt forward.
constexpr uint32_t kMinGrowth = 10'000;
/// The most that the start of streaming holds back to find the first time stamp of each stream: a multiplex carries
/// its streams' units far less than this apart. The bytes are copied, so that the host's buffer is not held up.
constexpr uint32_t kLookAheadCapacity = 0x100000;
/// And the longest, in system time. A live source sends in real time, so that at a low rate, or where a mapped stream
/// never comes and the others carry no times, the bytes would run short of the capacity for minutes while every output
/// waits. A multiplex that sends its streams' first units within a second of each other has shown them by then.
constexpr int64_t kLongestLookAhead = kUnitsPerSecond;

uint32_t CoreErrorCode(bitstream::Result result) {
  switch (result) {
    case bitstream::kNullArgument:
      return E_ERROR_BAD_ARG;
    case bitstream::kNotAvailable:
      return E_ERROR_INCORRECT_STATE;
    case bitstream::kOutOfMemory:
      return E_ERROR_MEMORY;
    case bitstream::kNotImplemented:
      return E_ERROR_NOT_IMPLEMENTED;
    default:
      return E_ERROR_UNDEFINED;
  }
}

}  // namespace

DataDispatcher::DataDispatcher(QConfigExt& settings, IDemuxerPushCallback& callback, StreamManager& streams,
                               SystemClock clock)
    : settings_(settings),
      callback_(callback),
      streams_(streams),
      log_context_(settings.m_dwInstance),
      clock_(std::move(clock), log_context_),
      time_(false, log_context_),
      service_information_(callback, log_context_),
      scte35_(log_context_),
      parser_(*this, log_context_),
      detection_buffer_(kFirstDetectionCapacity) {
  time_.SetOverwriteTeletextPts(settings.m_bOverwriteTeletextPts);
  if (settings.m_bEncoderNotify) scte35_.SetCallback(&callback);
}

void DataDispatcher::ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  if (!data) {
    *size = 0;
    if (!final) return;
  }
  parsed_since_start_ = true;
  push_time_ = kNoTime;
  uint32_t passed = 0;
  // Tested here, as the tags lead the input alone: the call costs each later push more than the test.
  if (!tags_passed_ && !PassLeadingTags(data, *size, final, passed)) {
    *size = passed;
  } else if (uint32_t rest = *size - passed; parser_.IsDetected()) {
    if (!carried_.empty()) [[unlikely]] {
      rest = ProcessCarried(position + passed, data + passed, rest, final);
    } else if (look_ahead_due_) [[unlikely]] {
      rest = LookAhead(position + passed, data + passed, rest, final);
    } else {
      parser_.ProcessData(position + passed, data + passed, &rest, final);
    }
    *size = passed + rest;
  } else {
    buffer_position_ += passed;  // the buffer is empty while tags are passed
    *size = passed + Detect(data + passed, rest, final);
  }
  next_position_ = position + *size;
}

uint32_t DataDispatcher::LookAhead(int64_t position, const uint8_t* data, uint32_t size, bool final) {
  SPL::BufferSequential& buffer = look_ahead_buffer_;
  if (buffer.GetDataSize() == 0 && (!IsTimeProcessingOn() || !time_.HasMediaStreams())) {
    look_ahead_due_ = false;
    parser_.ProcessData(position, data, &size, final);
    return size;
  }
  if (buffer.GetCapacity() == 0 && !buffer.Allocate(kLookAheadCapacity)) throw std::bad_alloc();
  if (buffer.GetDataSize() == 0) {
    look_ahead_position_ = position;
    look_ahead_parsed_ = 0;
    look_ahead_since_ = clock_.GetSystemTime();
    parser_.BeginLookAhead();
  }
  const uint32_t taken = std::min(size, buffer.GetFreeSpace());
  if (taken > 0) buffer.Write(data, taken);
  const bool ends = final && taken == size;
  const uint8_t* const bytes = buffer.GetReadPointer();
  const uint32_t buffered = buffer.GetDataSize();
  look_ahead_parsed_ += parser_.LookAhead(look_ahead_position_ + look_ahead_parsed_, bytes + look_ahead_parsed_,
                                          buffered - look_ahead_parsed_, ends);
  if (!ends && buffer.GetFreeSpace() > 0 && !time_.HasSeenStartsOfProgrammes() &&
      clock_.GetSystemTime() - look_ahead_since_ < kLongestLookAhead) {
    return taken;
  }

  LOG_PUSH(kDebug, "Time lines start after %u bytes looked ahead", buffered);
  look_ahead_due_ = false;
  parser_.EndLookAhead();
  uint32_t consumed = buffered;
  parser_.ProcessData(look_ahead_position_, bytes, &consumed, ends);
  const uint32_t taken_of_block = Carry(bytes, buffered, taken, consumed);
  buffer.Clear();
  return taken_of_block;
}

uint32_t DataDispatcher::Carry(const uint8_t* held, uint32_t held_size, uint32_t size, uint32_t consumed) {
  const uint32_t previous = held_size - size;
  consumed = std::min(consumed, held_size);
  if (consumed < previous) carried_.assign(held + consumed, held + previous);
  return std::max(consumed, previous) - previous;
}

uint32_t DataDispatcher::ProcessCarried(int64_t position, const uint8_t* data, uint32_t size, bool final) {
  std::vector<uint8_t> joined = std::exchange(carried_, {});
  const auto carried = static_cast<uint32_t>(joined.size());
  if (size > 0) joined.insert(joined.end(), data, data + size);
  auto consumed = static_cast<uint32_t>(joined.size());
  parser_.ProcessData(position - carried, joined.data(), &consumed, final);
  return Carry(joined.data(), static_cast<uint32_t>(joined.size()), size, consumed);
}

// A tag larger than the detection buffer is passed too, since tags are dropped as they come.
bool DataDispatcher::PassLeadingTags(const uint8_t* data, uint32_t size, bool final, uint32_t& passed) {
  while (!tags_passed_) {
    if (tag_bytes_left_ > 0) {
      const auto taken = static_cast<uint32_t>(std::min<uint64_t>(size - passed, tag_bytes_left_));
      tag_bytes_left_ -= taken;
      passed += taken;
      if (tag_bytes_left_ > 0) return false;
      continue;
    }
    const std::optional<uint64_t> tag = Id3TagSize(std::span(data + passed, size - passed));
    if (!tag && !final) return false;  // the caller offers the bytes again with more behind them
    tags_passed_ = !tag || *tag == 0;
    if (!tags_passed_) {
      LOG_PUSH(kInformation, "Passing an ID3 tag of %llu bytes", static_cast<unsigned long long>(*tag));
    }
    tag_bytes_left_ = tag.value_or(0);
  }
  return true;
}

void DataDispatcher::ProcessRemainingData(const uint8_t* data, uint32_t size) {
  ProcessData(next_position_, data, &size, true);
}

uint32_t DataDispatcher::Detect(const uint8_t* data, uint32_t size, bool final) {
  size = BufferForDetection(data, size);
  const uint8_t* const buffer = detection_buffer_.GetReadPointer();
  const uint32_t buffered = detection_buffer_.GetDataSize();
  const uint32_t previous = buffered - size;

  uint32_t consumed = buffered;
  HRESULT result = parser_.InitOnlyTS(buffer_position_, buffer, &consumed, final, BuildTsInitOptions());
  if (result == S_FALSE) {
    if (!IsDetectionDue(previous, final)) return size;
    consumed = buffered;
    result = parser_.Init(buffer_position_, buffer, &consumed, final);
  }

  // The caller offers the bytes behind `consumed` again, as far as they are of this block.
  const uint32_t kept = std::clamp(consumed, previous, buffered);
  if (parser_.IsDetected()) {
    const uint32_t taken = Carry(buffer, buffered, size, consumed);
    FinishDetection();
    return taken;
  }
  if (result == S_FALSE && IsDetectionBufferFull()) {
    if (parser_.GetStreamType() == E_STREAM_TYPE::kTransport) {
      // A stream that is still awaited, unrecognisable or with its parameter sets spoilt, must not cost those that
      // have settled their buffered packets.
      uint32_t replayed = buffered;
      if (parser_.EndStartUpWithSettledStreams(buffer_position_, buffer, &replayed) == S_OK) {
        const uint32_t taken = Carry(buffer, buffered, size, replayed);
        FinishDetection();
        return taken;
      }
      if (const uint32_t capacity = detection_buffer_.GetCapacity();
          capacity < kTableWaitCapacity && parser_.AwaitsTables()) {
        const uint32_t grown = std::min(2 * capacity, kTableWaitCapacity);
        if (detection_buffer_.Grow(grown)) {
          LOG_PUSH(kDebug, "Init buffer grown to %u bytes while tables are awaited", grown);
          return size;
        }
      }
      // The outputs will read what is left from its start, so the later packets are kept.
      const uint32_t dropped = kept / 2;
      detection_buffer_.Consume(static_cast<int32_t>(dropped));
      detection_buffer_.Compact();
      buffer_position_ += dropped;
      return size;
    }
    if (KeepsVideoAccessPoint()) return size;
    detection_buffer_.Clear();
    buffer_position_ += kept;
    return kept - previous;
  }
  return size;
}

// A bare video stream's intra picture may be larger than the window, so the parameter sets that lead it stay, with
// what follows them; the window slides on from there. Past them only the next picture group would have such sets.
bool DataDispatcher::KeepsVideoAccessPoint() {
  const std::optional<uint32_t> access_point = parser_.GetVideoAccessPoint();
  const uint32_t buffered = detection_buffer_.GetDataSize();
  if (!access_point || *access_point >= buffered) return false;
  const uint32_t left = buffered - *access_point;
  // The buffer is full at half its capacity: an eighth more must come before the probes read it all again, so that
  // they read each byte a bounded number of times however little a probe moves on.
  const auto fits = [left](uint32_t capacity) { return left <= capacity / 2 - capacity / 8; };
  uint32_t capacity = detection_buffer_.GetCapacity();
  while (!fits(capacity) && capacity < kLaterDetectionCapacity) {
    capacity = std::min(2 * capacity, kLaterDetectionCapacity);
  }
  if (!fits(capacity)) return false;
  if (capacity != detection_buffer_.GetCapacity()) {
    if (!detection_buffer_.Grow(capacity)) return false;
    LOG_PUSH(kDebug, "Init buffer grown to %u bytes for the video's first picture", capacity);
  }
  detection_buffer_.Consume(static_cast<int32_t>(*access_point));
  detection_buffer_.Compact();
  buffer_position_ += *access_point;
  return true;
}

uint32_t DataDispatcher::BufferForDetection(const uint8_t* data, uint32_t size) {
  SPL::BufferSequential& buffer = detection_buffer_;
  if (buffer.GetCapacity() == 0 && !buffer.Allocate(kLaterDetectionCapacity)) throw std::bad_alloc();
  LOG_PUSH(kVerbose, "size of data to process %u, free space in init buffer %u", size, buffer.GetFreeSpace());
  // Packets that wait for their tables are the first pictures of streams not known yet: the block fills the buffer,
  // which then drops what it must, and the caller offers the rest again. A full buffer that has not dropped, as when
  // the probe failed, is cleared all the same, so that the input moves on.
  if (size > buffer.GetFreeSpace() && (buffer.GetFreeSpace() == 0 || !AwaitsTablesAtLastCapacity())) {
    buffer_position_ += buffer.GetDataSize();
    buffer.Clear();
    LOG_PUSH(kDebug, "Not enough free space in init buffer, clearing buffer");
  }
  if (size > buffer.GetFreeSpace()) {
    size = buffer.GetFreeSpace();
    LOG_PUSH(kDebug, "Size of data to process %u > init buffer size %u", size, buffer.GetFreeSpace());
  }
  if (size > 0) buffer.Write(data, size);
  LOG_PUSH(kVerbose, "Init buffer data size %u, prev size %u", buffer.GetDataSize(), buffer.GetDataSize() - size);
  CollectTables(data, size);
  return size;
}

void DataDispatcher::CollectTables(const uint8_t* data, uint32_t size) {
  if (!psi_reader_) psi_reader_.emplace();
  const bitstream::Result result = psi_reader_->PutData(data, size);
  if (bitstream::IsFailure(result)) {
    LOG_PUSH(kError, "PSI/SI streamreader failed: %s", logging::GetErrorCodeText(CoreErrorCode(result), false));
  }
}

// The probes read the whole buffer, so they run only when it has grown a good deal or is about to be dropped.
bool DataDispatcher::IsDetectionDue(uint32_t previous_size, bool final) {
  if (final) return true;
  const uint32_t buffered = detection_buffer_.GetDataSize();
  if (buffered < settings_.m_dwInitBufferSize) {
    LOG_PUSH(kVerbose, "Init buffer data size %u < configured size of buffer to init %u, waiting for more data",
             buffered, settings_.m_dwInitBufferSize);
    return false;
  }
  return IsDetectionBufferFull() || buffered - previous_size > std::max(kMinGrowth, 2 * previous_size);
}

// While the input is unknown, the probes look at a window that slides on. Once it is known to be a transport stream,
// whose streams may be slowed by damage, the buffered packets are what the outputs get, so they are kept while there
// is room: all of it while the tables are awaited and the buffer can grow no further.
bool DataDispatcher::IsDetectionBufferFull() {
  if (AwaitsTablesAtLastCapacity()) return detection_buffer_.GetFreeSpace() == 0;
  const uint32_t kept_share = parser_.GetStreamType() == E_STREAM_TYPE::kTransport ? 8 : 2;
  return detection_buffer_.GetFreeSpace() < detection_buffer_.GetCapacity() / kept_share;
}

bool DataDispatcher::AwaitsTablesAtLastCapacity() {
  return detection_buffer_.GetCapacity() >= kTableWaitCapacity &&
         parser_.GetStreamType() == E_STREAM_TYPE::kTransport && parser_.AwaitsTables();
}

TsInitOptions DataDispatcher::BuildTsInitOptions() const {
  TsInitOptions options{settings_.m_bSimpleTSDetect, settings_.m_bAutoDetectPrivate, settings_.m_setForwardedPids};
  if (const auto pid = static_cast<uint16_t>(settings_.m_llForwardedPid)) options.forwarded_pids.insert(pid);
  return options;
}

void DataDispatcher::FinishDetection() {
  // Detection has placed the first units already.
  look_ahead_due_ = false;
  detection_buffer_.Free();
  psi_reader_->Flush();
  if (const uint64_t unread = psi_reader_->GetUnreadProgramCount()) {
    LOG_PUSH(kInformation, "The tables describe the PMTs of %u programmes of the PAT, not those of %llu more",
             static_cast<unsigned>(PsiSiReader::kReadPrograms), static_cast<unsigned long long>(unread));
  }
  callback_.OnPsiText(psi_reader_->GetPsiJson());
  psi_reader_.reset();
  callback_.OnInitDone(0);
}

void DataDispatcher::Reset() {
  time_.Clear();
  parser_.Reset();
  programs_.Reset();
  ForgetInput();
}

void DataDispatcher::ForgetInput() {
  psi_reader_.reset();
  detection_buffer_.Clear();
  carried_.clear();
  buffer_position_ = next_position_ = 0;
  tag_bytes_left_ = 0;
  tags_passed_ = false;
  look_ahead_due_ = true;
  look_ahead_buffer_.Clear();
}

}  // namespace DMX::PUSH

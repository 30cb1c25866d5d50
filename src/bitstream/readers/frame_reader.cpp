/*
 * Feeds joined input to a subclass's Step and turns what it reports into events and one result:
 * the first failure of a PutData call is its answer, and later ones only lose synchronisation
 * again.
 */
#include "bitstream/readers/frame_reader.h"

namespace bitstream {

Result FrameReader::PutData(std::span<const uint8_t> bytes, int64_t time) {
  if (!bytes.data()) return kNullArgument;
  result_ = kOk;
  // Taken before the push, so that input_.size() counts only what earlier calls left over.
  pending_time_.Take(time, no_time(), input_.size(), log_source_);
  input_.Push(bytes, [this](std::span<const uint8_t> input) { return Step(input); });
  return result_;
}

Result FrameReader::Reset() {
  input_.Clear();
  pending_time_.Clear();
  synced_ = false;
  Forget();
  return kOk;
}

Result FrameReader::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_FORMAT ? Answer(value, format_id_) : WithStoredVideoSettings::GetParamI32(id, value);
}

void FrameReader::FindSync() {
  synced_ = true;
  Raise(SR_EVENT_SYNC_FOUND);
}

void FrameReader::LoseSync() {
  synced_ = false;
  pending_time_.Clear();
  Forget();
  Raise(SR_EVENT_SYNC_LOST);
}

void FrameReader::Fail(Result result) {
  if (result_ == kOk) result_ = result;
  LoseSync();
}

}  // namespace bitstream

// Compares the codec headers that we read with ffmpeg's trace of the same stream, field by field.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bitstream/common/codec_pass.h"
#include "support/bytes.h"

namespace test {

/// The units between the start codes of an AVC, HEVC or MPEG-2 video stream.
std::vector<Bytes> SplitUnits(ByteSpan stream, bool mpeg2 = false);

/// Each unit behind 00 00 00 01.
Bytes JoinUnits(const std::vector<Bytes>& units);

/// Names are compared without their record and subscripts: "sps->offset_for_ref_frame[i]" is "offset_for_ref_frame".
struct TraceNames {
  std::map<std::string, std::string> aliases;  ///< ffmpeg's name, and ours where it differs.
  std::set<std::string> ignored;               ///< Fields of ffmpeg's that we do not keep, or code otherwise.
};

class TraceCheck final : bitstream::FieldObserver {
 public:
  /// Takes the values of a record that was read, by running its syntax as a measuring pass. Call it in stream order:
  ///   check.Add([&](CodecPass& s) { sps_data_OP(s, sps); });
  void Add(const std::function<void(bitstream::CodecPass&)>& syntax);

  /// Empty when each field of ffmpeg's trace that is not ignored was added, in the same order and with the same value.
  std::string FirstDifference(const std::string& path, const TraceNames& names) const;

 private:
  void OnField(std::string_view name, int64_t value) override;

  std::vector<std::pair<std::string, int64_t>> fields_;
};

}  // namespace test

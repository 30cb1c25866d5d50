// HEVC streams for tests: encoded by x265, or packed by hand where it cannot write the syntax.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bitstream/hevc/headers.h"
#include "bitstream/support/trace_check.h"
#include "support/log_capture.h"
#include "support/tools.h"

namespace bitstream {

/// ffmpeg's arguments for a short stream that fades in, so that weighted prediction has work.
std::string X265Arguments(const std::string& options, const std::string& parameters);

/// The path of that stream in Annex B form.
std::string X265(const std::string& options, const std::string& parameters = "");

/// Reads any NAL unit into the store, as a stream reader would.
Result ReadUnit(test::ByteSpan unit, hevc_headers& store);

test::Bytes NalUnit(uint8_t type, test::BitPacker payload, uint8_t layer = 0, uint8_t temporal_id = 0);

/// An SEI unit from pairs of payload type and payload.
test::Bytes SeiUnit(const std::vector<std::pair<uint8_t, test::Bytes>>& messages, uint8_t type = HEVC_NALU_PREFIX_SEI);

/// Units that take nearly every optional branch, with VPS 1, SPS 2 and PPS 3: 256x128 in 32 coding tree blocks, two
/// sub-layers, four bits of order count.
struct Packed {
  std::map<std::string, int64_t> changes;  ///< Values for the fields that the builders below name.

  test::Bytes Vps() const;
  test::Bytes Sps() const;
  test::Bytes Pps() const;
  test::Bytes PrefixSei() const;
  /// A B slice with the SPS's predicted set, four long-term pictures and modified, weighted lists.
  test::Bytes Slice() const;
  test::Bytes DependentSlice() const;
  /// A P slice that predicts its own set from the SPS's first.
  test::Bytes PredictingSlice() const;
  /// An I slice without references.
  test::Bytes IntraSlice(uint8_t type, uint32_t poc_lsb, uint8_t temporal_id = 0) const;

  std::vector<test::Bytes> All() const {
    return {Vps(), Sps(), Pps(), PrefixSei(), Slice(), DependentSlice(), PredictingSlice()};
  }

  /// A store that holds the three parameter sets.
  hevc_headers Store() const;

 private:
  int64_t Value(const std::string& name, int64_t usual) const {
    return changes.contains(name) ? changes.at(name) : usual;
  }
  void ProfileTierLevel(test::BitPacker& p) const;
  void Hrd(test::BitPacker& p, bool common) const;
  void Vui(test::BitPacker& p) const;
  void ScalingLists(test::BitPacker& p) const;
  test::Bytes EndSlice(uint8_t type, test::BitPacker p, uint8_t temporal_id = 0) const;
};

}  // namespace bitstream

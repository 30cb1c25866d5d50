#include "spl/hevc/stream_descriptor.h"

#include "spl/h264/parser.h"
#include "spl/hevc/slice.h"

namespace SPL_HEVC {
namespace {

using SPL_H264::NalUnitCursor;

/// How many units behind one parameter set are searched for the next.
constexpr int kSearchDistance = 5;

/// Recognises HEVC by its slices alone.
class SliceCensus {
 public:
  void Count(const NalUnitCursor& unit) {
    HEVCHdrSlice slice;
    if (!slice.ParseHeader(unit.data(), unit.size()) || !HEVCNalUnit::IsVCL(slice.nal_unit_type)) return;
    bad_seen_ |= !slice.ParseStart(unit.data(), unit.size());
    ++slices_;
    if (HEVCNalUnit::IsIRAP(slice.nal_unit_type)) ++irap_slices_;
  }

  bool IsConvincing() const { return !bad_seen_ && slices_ >= kMinSlices && irap_slices_ >= kMinIrapSlices; }

 private:
  static constexpr uint32_t kMinSlices = 351;
  static constexpr uint32_t kMinIrapSlices = 6;

  uint32_t slices_ = 0;
  uint32_t irap_slices_ = 0;
  bool bad_seen_ = false;
};

enum class Search { kFound, kTooFar, kBroken };

Search FindNearby(NalUnitCursor& unit, NalUnitType type) {
  for (int i = 0; i < kSearchDistance; ++i) {
    HEVCNalUnit header;
    if (!unit.Next() || !header.ParseHeader(unit.data(), unit.size())) return Search::kBroken;
    if (header.nal_unit_type == type) return Search::kFound;
  }
  return Search::kTooFar;
}

bool FindSlice(NalUnitCursor& unit) {
  HEVCNalUnit header;
  while (unit.Next()) {
    if (header.ParseHeader(unit.data(), unit.size()) && HEVCNalUnit::IsVCL(header.nal_unit_type)) return true;
  }
  return false;
}

}  // namespace

bool HEVCDescriptor::Detect(const uint8_t* data, uint32_t size) {
  SetProbeEndBeforeTail(data, size);
  SliceCensus census;
  NalUnitCursor unit(data, size);
  while (unit.Next()) {
    if (!vps.Parse(unit.data(), unit.size())) {
      census.Count(unit);
      continue;
    }
    const uint8_t* const start = unit.data();
    SetProbeEnd(start);
    if (FindNearby(unit, kNalSps) != Search::kFound) return false;
    if (!sps.Parse(unit.data(), unit.size())) continue;

    // The PPS may come one unit later still.
    const Search search = FindNearby(unit, kNalPps);
    if (search == Search::kBroken || (search == Search::kTooFar && !unit.Next())) return false;
    if (!pps.Parse(unit.data(), unit.size())) continue;

    if (!FindSlice(unit)) break;
    SetData(start, static_cast<uint32_t>(unit.data() - start));
    return SetValid();
  }
  return census.IsConvincing();
}

}  // namespace SPL_HEVC

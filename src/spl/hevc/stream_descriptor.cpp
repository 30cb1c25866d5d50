#include "spl/hevc/stream_descriptor.h"

#include "spl/h264/parser.h"
#include "spl/hevc/slice.h"

namespace SPL_HEVC {
namespace {

using SPL_H264::NalUnitCursor;

/// How many units behind one parameter set are searched for the next.
constexpr int kSearchDistance = 5;

enum class Search { kFound, kTooFar, kBroken, kOutOfData };

Search FindNearby(NalUnitCursor& unit, NalUnitType type) {
  for (int i = 0; i < kSearchDistance; ++i) {
    HEVCNalUnit header;
    if (!unit.Next()) return Search::kOutOfData;
    if (!header.ParseHeader(unit.data(), unit.size())) return Search::kBroken;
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

void HEVCDescriptor::SliceCensus::Count(const uint8_t* data, uint32_t size) {
  HEVCHdrSlice slice;
  if (!slice.ParseHeader(data, size) || !HEVCNalUnit::IsVCL(slice.nal_unit_type)) return;
  bad_seen_ |= !slice.ParseStart(data, size);
  ++slices_;
  if (HEVCNalUnit::IsIRAP(slice.nal_unit_type)) ++irap_slices_;
}

// The probe end is the VPS whose parameter sets or slice have yet to come; a VPS that leads nowhere, and all before
// it, are let go. Without such a VPS only the tail stays, where a start code may be cut.
bool HEVCDescriptor::Detect(const uint8_t* data, uint32_t size) {
  SetProbeEndBeforeTail(data, size);
  SliceCensus census = let_go_;
  NalUnitCursor unit(data, size);
  while (unit.Next()) {
    if (!vps.Parse(unit.data(), unit.size())) {
      census.Count(unit.data(), unit.size());
      continue;
    }
    const uint8_t* const start = unit.data();
    SetProbeEnd(start);
    const Search sps_search = FindNearby(unit, kNalSps);
    if (sps_search == Search::kOutOfData) return false;
    if (sps_search != Search::kFound || !sps.Parse(unit.data(), unit.size())) {
      SetProbeEnd(unit.data());
      if (sps_search == Search::kFound) continue;
      return false;
    }

    // The PPS may come one unit later still.
    Search search = FindNearby(unit, kNalPps);
    if (search == Search::kTooFar) search = unit.Next() ? Search::kFound : Search::kOutOfData;
    if (search == Search::kOutOfData) return false;
    if (search == Search::kBroken || !pps.Parse(unit.data(), unit.size())) {
      SetProbeEnd(unit.data());
      if (search == Search::kFound) continue;
      return false;
    }

    if (!FindSlice(unit)) break;
    SetData(start, static_cast<uint32_t>(unit.data() - start));
    return SetValid();
  }
  return census.IsConvincing();
}

void HEVCDescriptor::LetGo(const uint8_t* data, uint32_t size, uint32_t count) {
  NalUnitCursor unit(data, size);
  while (unit.Next() && unit.data() < data + count) let_go_.Count(unit.data(), unit.size());
}

}  // namespace SPL_HEVC

#include "spl/mpeg4/stream_descriptor.h"

#include <algorithm>

#include "spl/frame/header_cursor.h"
#include "spl/frame/reference_time.h"
#include "spl/mpeg4/video_consumer.h"

namespace SPL_MPEG4 {
namespace {

using Cursor = SPL::HeaderCursor<MPEG4Parser>;

constexpr int32_t kDefaultFrameDuration = 303'030;
constexpr int kEnoughIntraPictures = 2;
constexpr int kEnoughPictures = 4;

// `plane`, under the cursor, is shown `ticks` after the VOP before it. A B-VOP that follows it in the stream is shown
// between the two, and next to one of them.
int64_t TicksOfOnePicture(Cursor cursor, const MPEG4HdrVidObjLayer& layer, const MPEG4HdrVidObjPlane& plane,
                          int64_t ticks) {
  MPEG4HdrVidObjPlane next;
  if (!cursor.Next() || !cursor.Parse(next, layer) || next.vop_type != E_BACKWARD) return ticks;
  const int64_t lead = int64_t{plane.vop_time_increment} - next.vop_time_increment;
  return lead > 0 && lead < ticks ? std::min(lead, ticks - lead) : ticks;
}

// Takes `duration` from the time between the I-VOP under the cursor and the next VOP, or from the next pair when
// the increment wraps between them. False at the end of the data.
bool MeasureDuration(Cursor& cursor, const MPEG4HdrVidObjLayer& layer, MPEG4HdrVidObjPlane plane, int32_t& duration) {
  int64_t ticks = -1;
  for (int pair = 0; pair < 2 && ticks < 0; ++pair) {
    const int64_t previous = plane.vop_time_increment;
    if (!cursor.Next()) return false;
    if (!cursor.Parse(plane, layer)) return true;
    ticks = plane.vop_time_increment - previous;
  }
  if (ticks > 0 && layer.vop_time_increment_resolution != 0) {
    duration =
        SPL::kUnitsPerSecond * TicksOfOnePicture(cursor, layer, plane, ticks) / layer.vop_time_increment_resolution;
  }
  return true;
}

}  // namespace

bool MPEG4StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool check_pictures) {
  frame_duration = kDefaultFrameDuration;
  SetProbeEndBeforeTail(data, size);
  layer.Reset();
  Cursor cursor(data, size);
  if (!cursor.Find(layer)) return false;
  const uint8_t* const start = cursor.GetHeader();
  SetProbeEnd(start);
  if (!cursor.Next()) return false;
  SetData(start, cursor.DistanceFrom(start));
  if (!check_pictures) return SetValid();

  int pictures = 0;
  int intra_pictures = 0;
  do {
    if (MPEG4HdrVidObjLayer later; cursor.Parse(later)) {
      layer = later;
    } else if (MPEG4HdrVidObjPlane plane; cursor.Parse(plane, layer)) {
      if (plane.vop_type == E_INTRA) {
        SetValid();
        if (!MeasureDuration(cursor, layer, plane, frame_duration)) return true;
        if (++intra_pictures == kEnoughIntraPictures) return true;
      }
      if (++pictures >= kEnoughPictures && intra_pictures > 0) return true;
    }
  } while (cursor.Next());
  return false;
}

}  // namespace SPL_MPEG4

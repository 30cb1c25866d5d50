/*
 * Reads the fixed fields of a PVA packet header and, for video, the time stamp behind them.
 */
#include "spl/pva/header.h"

#include "spl/frame/bit_reader.h"

namespace SPL_PVA {

bool PVAHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kFixedSize || !IsPacketStart(data)) return false;
  SPL::BitstreamReader reader(data, size);
  reader.SkipBits(16);
  reader.Read(stream_id, 8);
  reader.Read(counter, 8);
  reader.SkipBits(8 + 3);
  reader.Read(pts_flag, 1);
  reader.Read(pre_bytes, 2);
  reader.Read(post_bytes, 2);
  reader.Read(length, 16);
  // HasPTS depends on stream_id and pts_flag, so both must be read before this. A flagged video
  // header needs 12 bytes, not 8.
  pts_ = HasPTS() ? reader.ReadBits(32) : 0;
  return SetValid(!reader.HasError());
}

}  // namespace SPL_PVA

// Recognises an H.264 stream and holds its codec parameters.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "spl/frame/stream_descriptor.h"
#include "spl/h264/pps.h"
#include "spl/h264/slice.h"
#include "spl/h264/sps.h"

namespace SPL_MPEG4 {
struct MPEG4ConfigAVCSpecific;
}

namespace SPL_H264 {

class H264HdrSEI;
class NalUnitCursor;

/// The data are the parameter sets: with start codes after `Detect`, else each behind its length.
class H264StreamDescriptor : public SPL::StreamDescriptorOf<H264StreamDescriptor> {
 public:
  /// Looks for an SPS, a PPS and then slices of two pictures or two I slices in a row. When no more data will come
  /// (`final`), one I slice is enough. `require_matching_sps` wants a PPS that names that SPS, and refuses the
  /// parameter sets at the second malformed NAL unit header among the slices, where the probe end then lies; the
  /// first, which a bit error may have spoilt, is passed over when it stands alone. An SPS that
  /// comes before any picture of the one held, or differs from it, takes its place.
  bool Detect(const uint8_t* data, uint32_t size, bool final, bool require_matching_sps);

  /// A gap that `ShortenSlices` has left: `count` bytes taken out before the byte now at `offset`.
  struct Gap {
    uint32_t offset;
    uint32_t count;
  };
  /// The bytes of a slice that `Detect` reads: its NAL unit header and slice header, which are far shorter than this
  /// even with the longest reference list changes and weight tables of a legal stream.
  static constexpr uint32_t kSliceHeadBytes = 4096;
  /// Takes out of each slice in `data` all but its first `kSliceHeadBytes` and its last four bytes, in place, and
  /// returns the bytes left; each gap is appended to `gaps`. `Detect` finds the same units and reads the same headers
  /// in what is left, so that a probe waiting for the picture behind a large one need not hold that picture. The last
  /// bytes stay, as the zeros of a start code that the next data complete may be among them; the cut never follows a
  /// zero byte, so that no start code forms across it.
  static uint32_t ShortenSlices(uint8_t* data, uint32_t size, std::vector<Gap>& gaps);

  /// Describes a stream of length-prefixed NAL units by the first SPS and PPS of `config`. Changes nothing if either
  /// is missing, does not parse or is too long for its prefix.
  bool SetAVCDecoderConfig(const SPL_MPEG4::MPEG4ConfigAVCSpecific& config);

  /// Learns the field structure from a picture timing message.
  void ApplySEI(const H264HdrSEI& sei);

  H264HdrSeqParSet sps;
  H264HdrPictParSet pps;
  H264HdrSlice slice;  ///< The last one that `Detect` read.
  bool interlaced = false;
  bool top_field_first = false;
  uint32_t nal_length_size = 0;  ///< 0 for a stream with start codes.

 private:
  enum class Search { kFound, kInterrupted, kRefused, kOutOfData };

  bool FindSps(NalUnitCursor& unit, const uint8_t*& start);
  Search FindPps(NalUnitCursor& unit, bool require_matching_sps);
  bool FindParameterSets(NalUnitCursor& unit, bool require_matching_sps, std::span<const uint8_t>& sps_bytes);
  Search FindPictures(NalUnitCursor& unit, bool final, bool require_valid_headers, std::span<const uint8_t> sps_bytes);
  bool TrySei(const NalUnitCursor& unit);
  bool TrySlice(const NalUnitCursor& unit);
};

}  // namespace SPL_H264

#include "demux/push/access_point.h"

#include "platform/start_code.h"
#include "spl/frame/start_code_parser.h"
#include "spl/h264/nal_unit.h"
#include "spl/hevc/nal_unit.h"
#include "spl/ves/headers.h"

namespace DMX {
namespace {

enum class Unit : uint8_t { kPicture, kDelimiter, kLeading, kOther };

/// `header` is the byte behind the start code.
Unit KindOf(AccessUnitSyntax syntax, uint8_t header) {
  switch (syntax) {
    case AccessUnitSyntax::kMpegVideo:
      // Slices and the picture header begin a picture; a sequence header begins a new one's access unit.
      if (header <= SPL_VES::kLastSliceStartCode) return Unit::kPicture;
      return header == SPL_VES::kSequenceHeaderCode ? Unit::kDelimiter : Unit::kOther;
    case AccessUnitSyntax::kH264: {
      const int type = header & 0x1F;  // nal_unit_type (7.3.1)
      if (type >= SPL_H264::kNalSlice && type <= SPL_H264::kNalIdrSlice) return Unit::kPicture;
      if (type == SPL_H264::kNalAccessUnitDelimiter) return Unit::kDelimiter;
      // SEI, the parameter sets and the types 13 to 18, which come before the first picture's slice (7.4.1.2.3).
      constexpr int kFirstLeadingReserved = 13, kLastLeadingReserved = 18;
      if ((type >= SPL_H264::kNalSei && type <= SPL_H264::kNalPps) ||
          (type >= kFirstLeadingReserved && type <= kLastLeadingReserved)) {
        return Unit::kLeading;
      }
      return Unit::kOther;
    }
    case AccessUnitSyntax::kHevc: {
      const int type = header >> 1 & 0x3F;  // nal_unit_type (7.3.1.2)
      constexpr int kLastVcl = 31;
      if (type <= kLastVcl) return Unit::kPicture;
      if (type == SPL_HEVC::kNalAccessUnitDelimiter) return Unit::kDelimiter;
      // The parameter sets, prefix SEI and the types 41 to 44 and 48 to 55, which come before the first picture's
      // slice segment (7.4.2.4.4).
      constexpr int kFirstReserved = 41, kLastReserved = 44, kFirstUnspecified = 48, kLastUnspecified = 55;
      const bool reserved =
          (type >= kFirstReserved && type <= kLastReserved) || (type >= kFirstUnspecified && type <= kLastUnspecified);
      if ((type >= SPL_HEVC::kNalVps && type <= SPL_HEVC::kNalPps) || type == SPL_HEVC::kNalPrefixSei || reserved) {
        return Unit::kLeading;
      }
      return Unit::kOther;
    }
  }
  return Unit::kOther;
}

bool BeginsParameterSets(AccessUnitSyntax syntax, uint8_t header) {
  switch (syntax) {
    case AccessUnitSyntax::kMpegVideo:
      return header == SPL_VES::kSequenceHeaderCode;
    case AccessUnitSyntax::kH264:
      return (header & 0x1F) == SPL_H264::kNalSps;
    case AccessUnitSyntax::kHevc:
      return (header >> 1 & 0x3F) == SPL_HEVC::kNalVps;
  }
  return false;
}

/// A NAL unit's start code may have a zero_byte before it (ISO/IEC 14496-10, B.1.2; ITU-T H.265, B.2.2).
const uint8_t* StartOf(AccessUnitSyntax syntax, const uint8_t* data, const uint8_t* prefix) {
  return syntax != AccessUnitSyntax::kMpegVideo && prefix > data && prefix[-1] == 0 ? prefix - 1 : prefix;
}

}  // namespace

std::optional<uint32_t> AccessPointOf(AccessUnitSyntax syntax, const uint8_t* data, uint32_t size,
                                      const uint8_t* sets) {
  const uint8_t* const end = data + size;
  if (!sets || sets < data || sets >= end) return std::nullopt;
  // A probe may name the unit by the zero_byte of its start code.
  const uint8_t* prefix = sets;
  if (end - prefix > SPL::kStartCodeSize && prefix[0] == 0 && SPL::IsStartCodePrefix(prefix + 1)) ++prefix;
  if (end - prefix <= SPL::kStartCodePrefixSize || !SPL::IsStartCodePrefix(prefix) ||
      !BeginsParameterSets(syntax, prefix[SPL::kStartCodePrefixSize])) {
    return std::nullopt;
  }
  const uint8_t* begin = nullptr;  // of the units that lead up to the sets, behind the last picture
  bool behind_picture = false;
  for (const uint8_t* at = data; (at = platform::FindStartCode(at, prefix)) != prefix;
       at += SPL::kStartCodePrefixSize) {
    switch (KindOf(syntax, at[SPL::kStartCodePrefixSize])) {
      case Unit::kPicture:
      case Unit::kOther:
        begin = nullptr;
        behind_picture = true;
        break;
      case Unit::kDelimiter:
        begin = StartOf(syntax, data, at);
        break;
      case Unit::kLeading:
        if (!begin) begin = StartOf(syntax, data, at);
        break;
    }
  }
  if (!behind_picture) return 0;
  return static_cast<uint32_t>((begin ? begin : StartOf(syntax, data, prefix)) - data);
}

}  // namespace DMX

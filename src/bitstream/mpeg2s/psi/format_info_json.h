// The JSON form of the audio and video format records.
#pragma once

#include <rapidjson/fwd.h>

#include "bitstream/common/media_info.h"
#include "bitstream/common/result.h"

namespace bitstream {

using JsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

/// Both set members of the object `node`, and never fail. Without `named` every field is a signed 32-bit number;
/// with it, fields that are 0 are left out and those that have names are written as names.
Result AudioInfoJson(rapidjson::Value& node, JsonAllocator& allocator, const AudioInfo& info, bool named);
/// The HDR metadata is written only if its mastering display is a plausible one.
Result VideoInfoJson(rapidjson::Value& node, JsonAllocator& allocator, const VideoInfo& info, bool named);

}  // namespace bitstream

// Builds a container's elementary stream together with the parser of the codec that a descriptor names.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/frame/stream_identifier.h"

namespace SPL {

/// A stream from `AllocateRegistered` with a clone of `descriptor`; a plain `ES` if that is null or of a kind that
/// has no parser. The parser does not see the first `head_size` bytes of a packet's payload. `ES` is the elementary
/// stream of a program, MPEG-1 system or PVA stream.
template <class ES>
ES* CreateParserStream(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor, uint32_t head_size = 0);

}  // namespace SPL

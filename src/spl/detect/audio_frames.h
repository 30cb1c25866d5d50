// Tells which audio codec's frame begins some bytes. Multiplexers begin each audio PES packet with a frame, so the
// data behind a PES header show the codec that a PID carries, also where its stream_type names another.
#pragma once

#include <cstdint>
#include <span>

#include "spl/frame/es_type.h"

namespace SPL {

class BaseStreamDescriptor;

/// An audio codec whose frames multiplexers begin PES packets with. AC-3 and E-AC-3 share a sync word and are told
/// apart by bsid (ATSC A/52, Annex E); a stream_type that names neither may carry either.
enum class Framed : uint8_t { kNone, kMpegAudio, kAc3, kEac3, kAc3OrEac3, kDts, kAacAdts };

/// Whether a frame header of `codec` begins the data: MPEG audio, AAC in ADTS, AC-3 or enhanced AC-3, or DTS; false
/// for any other codec.
bool BeginsWithFrameOf(ESType codec, const uint8_t* data, uint32_t size);
/// Whether a frame of `codec` begins the bytes: its header parses, and an AC-3 header is of E-AC-3 exactly where
/// `codec` asks for that.
bool BeginsWithFrameOf(Framed codec, std::span<const uint8_t> bytes);
/// Whether the bytes begin with the sync word of a frame of `codec`, and the few bits after it that tell it from the
/// others in `Framed`: far cheaper than parsing its header, and as sure where the PID's PES packets have begun with
/// them all along.
bool BeginsWithSyncOf(Framed codec, std::span<const uint8_t> bytes);
/// The codec in `Framed` whose frame begins the bytes, AC-3 told from E-AC-3, or `kNone`.
Framed FrameCodecOf(std::span<const uint8_t> bytes);
/// The audio codec whose frame begins a private_stream_1 payload, as DVB carries AC-3, E-AC-3 and DTS there
/// (`ESType::kAc3` for either of the first two), or `kNone`.
ESType AudioCodecAt(std::span<const uint8_t> payload);
/// The codec in `Framed` of a stream that `descriptor` describes, or `kNone`, also for null; a lossless stream of the
/// AC-3 family counts as either AC-3 or E-AC-3.
Framed CodecOf(const BaseStreamDescriptor* descriptor);

}  // namespace SPL

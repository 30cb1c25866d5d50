// Checks of the AVC and HEVC stream readers against ffmpeg's reading of the same streams.
#pragma once

#include <string>
#include <vector>

#include "bitstream/readers/nal_stream_reader.h"
#include "bitstream/support/reader_client.h"
#include "support/tools.h"

namespace test {

/// An elementary stream as ffmpeg cuts it into access units, with the times and picture types it gives them.
struct ProbedVideo {
  struct Packet {
    Bytes bytes;
    int64_t pts;
    int64_t dts;
    bool key;
    char type;  ///< 'I', 'P' or 'B'.
  };

  /// Reads the first video stream of a transport stream.
  explicit ProbedVideo(const std::string& ts_path);

  std::vector<Packet> packets;
  Record stream;
};

/// Transport streams made by an encoder whose ffmpeg arguments `arguments` gives for each pair of options and
/// parameters.
std::vector<std::string> TransportStreams(std::string (*arguments)(const std::string&, const std::string&),
                                          const std::vector<std::pair<std::string, std::string>>& settings);

/// The elementary stream of a file's first video stream, in a file of its own.
std::string ElementaryStream(const std::string& path);

/// The size and checksum of each frame that ffmpeg decodes from the first video stream of a file.
std::string FrameMd5(const std::string& path);

/// Each unit behind a big-endian length of `length_size` bytes.
Bytes LengthPrefixed(const std::vector<Bytes>& units, uint32_t length_size);

/// The bytes of a reader's units, joined.
Bytes Joined(const ReaderClient& client);

/// Expects the reader's units for ffmpeg's packets, one packet to a chunk with its time, and ffprobe's format. A
/// capture may begin with packets that cannot be decoded for want of parameter sets; the reader drops them.
void ExpectProbedUnits(bitstream::MediaFormat format, const ProbedVideo& video, bool may_begin_late = false);

/// Expects the reader to give a stream's units alike for chunks of 1 byte and for the whole stream, and that they
/// decode, joined, as the stream does, plain, with headers inserted, and from and to units behind lengths of
/// `length_size` bytes. A `capture` may begin with units that the reader drops.
void ExpectFaithfulOutput(bitstream::MediaFormat format, const std::string& path, uint32_t length_size = 2,
                          bool capture = false);

/// Expects that a stream whose parameter sets come only once decodes from its second random-access point when the
/// reader inserts them there.
void ExpectHeadersAtRandomAccess(bitstream::MediaFormat format, const std::string& path);

/// Expects that at the first format change the reader gathers the stream's parameter sets behind 4-byte start codes,
/// with the unit that changed the format in mode 1 and apart from it in mode 2, and nothing in another mode.
void ExpectCodecSpecificData(bitstream::MediaFormat format, const std::string& path);

/// The byte spans of a unit's NAL units, each from the zeros of its start code.
std::vector<ByteSpan> NalUnitsOf(ByteSpan unit);

/// Expects that a unit whose slices the client drops, or whose delivery it refuses, takes neither the time nor the
/// NAL units of the unit behind it. `slice_event` is the codec's.
void ExpectUndeliveredUnitPassesTimeOn(bitstream::MediaFormat format, const std::string& path, uint32_t slice_event);

/// Expects that NAL units which never end a unit (behind `endless`, a start code and a NAL unit header) are abandoned
/// before they outgrow the unit's buffer, and that the stream's units come after them unharmed.
void ExpectAbandonsEndlessUnit(bitstream::MediaFormat format, const std::string& path, ByteSpan endless);

/// Expects that junk in the middle of a stream costs at most the unit that it falls into.
void ExpectRecoveryFromJunk(bitstream::MediaFormat format, const std::string& path);

}  // namespace test

/*
 * Turns the chunks that the Annex B splitter calls back with into delivered pictures. PutData and
 * Flush feed the splitter, and OnChunk passes each chunk to ParseChunk, which picks a parser by
 * start code. Headers are read into one shared store, then Conclude asks the client and appends
 * the chunk to unit_ with a record in chunks_. Finish describes the picture from that store and
 * those records, presents it and empties both buffers. state_ places user data and shows when a
 * picture's slices have begun, while synced_ and picture_open_ decide which chunks are dropped.
 */
#include "bitstream/readers/mpeg2_video_reader.h"

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>

#include "bitstream/common/log_sources.h"
#include "logging/log.h"

namespace bitstream {
namespace {

// Each message names the step that logs it: reading a chunk, or storing it.
constexpr const char* kParseChunk = "parse_chunk";
constexpr const char* kPushChunk = "PushChunk";

#define LOG_READER_ERROR(step, ...) QLOG_AT(logging::kError, 0, "", log_sources::kMpeg2vStreamReader, step, __VA_ARGS__)

/// Ordinary pictures fit without growing the unit.
constexpr size_t kUnitReserve = 0x20000;
constexpr size_t kChunkReserve = 256;
// Put back before each stored chunk, because the splitter's chunks begin at the start code value.
constexpr uint8_t kStartCodePrefix[] = {0, 0, 1};

/// Where the parse stands in the order of H.262 6.2.2.
enum State : uint32_t {
  // Zero, where state_ starts. The order of the enumerators must match kNames in StateName, and
  // each value is also a bit position for Bit, so none may exceed 31.
  kUnknown,
  kSequenceHeader,
  kSequenceExtension,
  kExtensionAndUser0,
  kUserData,
  kExtensionAndUser2,
  kGopHeader,
  kPictureHeader,
  kPicCodingExtension,
  kPictureData,
  kSequenceEnd,
};

const char* StateName(uint32_t state) {
  static constexpr const char* kNames[] = {
      "UNKNOWN",
      "SEQUENCE_HEADER",
      "SEQUENCE_EXTENSION",
      "EXTENSION_AND_USER_0",
      "USER_DATA",
      "EXTENSION_AND_USER_2",
      "GOP_HEADER",
      "PICTURE_HEADER",
      "PIC_CODING_EXTENSION",
      "PICTURE_DATA",
      "SEQUENCE_END",
  };
  return state < std::size(kNames) ? kNames[state] : "UNDEFINED BEHAVIOR: state_name";
}

// Turns a state into a set of one, so that sets can be joined with | and tested with a single &.
// kPictureData is 9, so its bit is 512.
constexpr uint32_t Bit(State state) { return 1u << state; }

// The states that each kind of chunk may follow.
constexpr uint32_t kSequenceExtensions = Bit(kSequenceExtension) | Bit(kExtensionAndUser0);
// Besides the order check, this set decides in BelongsToPicture and ParseUserData what is dropped
// along with a picture.
constexpr uint32_t kPictureExtensions = Bit(kPicCodingExtension) | Bit(kExtensionAndUser2);
constexpr uint32_t kPictureStarts = kSequenceExtensions | Bit(kUserData) | Bit(kGopHeader) | Bit(kPictureData);

/// The key of an extension in the table below: extension_start_code_identifier (H.262 Table 6-2) behind 0x100.
constexpr uint32_t kExtensionKind = 0x100;
// Start code values fit in a byte, so bit 0x100 keeps the two kinds of key apart: an extension
// whose second byte is 0x8F has identifier 8 and key 0x108, which cannot meet start code 0x08.
constexpr uint32_t ExtensionKind(uint32_t id) { return kExtensionKind | id; }

/// The high half of the byte behind an extension's start code.
uint32_t ExtensionIdOf(std::span<const uint8_t> chunk) { return chunk[1] >> 4; }

/// How a chunk other than a slice or user data is read, announced and followed.
struct HeaderSyntax {
  uint32_t kind;  ///< The start code value, or `ExtensionKind`.
  uint32_t event;
  State next;
  // A breach is only logged, but BelongsToPicture also reads this set, so adding a state to a
  // picture extension can change whether it is dropped without its picture.
  uint32_t expected;                                            ///< Bits of the states that it may follow.
  Result (*read)(BitstreamContext& context, mpeg2_headers& h);  ///< Null for a header that is not read.
  const char* failure;                                          ///< Logged when `read` fails.
};

// A start code or extension without an entry here is logged and left out of the unit, unless
// ParseChunk handles it itself, as it does slices, user data and sequence errors.
constexpr HeaderSyntax kHeaders[] = {
    {MPEG2_STARTCODE_SEQ_HEADER, SR_EVENT_MPEG2V_SEQUENCE_HEADER, kSequenceHeader,
     Bit(kUnknown) | Bit(kPictureData) | Bit(kSequenceEnd),
     [](BitstreamContext& context, mpeg2_headers& h) {
       const Result result = mpeg2_seq_header_read(context, &h.seq_header);
       // Derivation runs only on a header that was read without error.
       if (result == kOk) mpeg2_seq_header_derive(&h);
       return result;
     },
     "mpeg2_seq_header_read(&bs, &r->headers.seq_header) failed\n"},
    {MPEG2_STARTCODE_GROUP, SR_EVENT_MPEG2V_GOP_HEADER, kGopHeader, kSequenceExtensions | Bit(kPictureData),
     [](BitstreamContext& context, mpeg2_headers& h) { return mpeg2_gop_header_read(context, &h.gop_header); },
     "mpeg2_gop_header_read(&bs, &r->headers.gop_header) failed\n"},
    {MPEG2_STARTCODE_PIC, SR_EVENT_MPEG2V_PICTURE_HEADER, kPictureHeader, kPictureStarts,
     [](BitstreamContext& context, mpeg2_headers& h) { return mpeg2_pic_header_read(context, &h.pic_header); },
     "mpeg2_pic_header_read(&bs, &r->headers.pic_header) failed\n"},
    {MPEG2_STARTCODE_SEQ_END, SR_EVENT_MPEG2V_SEQUENCE_END, kSequenceEnd, Bit(kPictureData), nullptr, nullptr},
    {ExtensionKind(MPEG2_EXTENSION_SEQ), SR_EVENT_MPEG2V_SEQUENCE_EXTENSION, kSequenceExtension, Bit(kSequenceHeader),
     [](BitstreamContext& context, mpeg2_headers& h) {
       const Result result = mpeg2_seq_ext_read(context, &h.seq_header_ext);
       if (result == kOk) mpeg2_seq_ext_derive(&h);
       return result;
     },
     "mpeg2_seq_ext_read(&bs, &r->headers.seq_header_ext) failed\n"},
    {ExtensionKind(MPEG2_EXTENSION_SEQ_DISPLAY), SR_EVENT_MPEG2V_SEQUENCE_DISPLAY_EXTENSION, kExtensionAndUser0,
     kSequenceExtensions,
     [](BitstreamContext& context, mpeg2_headers& h) {
       return mpeg2_seq_display_ext_read(context, &h.seq_display_ext);
     },
     "mpeg2_seq_display_ext_read(&bs, &r->headers.seq_display_ext) failed\n"},
    {ExtensionKind(MPEG2_EXTENSION_SEQ_SCALABLE), SR_EVENT_MPEG2V_SEQUENCE_SCALABLE_EXTENSION, kExtensionAndUser0,
     kSequenceExtensions,
     [](BitstreamContext& context, mpeg2_headers& h) {
       const Result result = mpeg2_seq_scalable_ext_read(context, &h.seq_scalable_ext);
       // ParseSlice tests this flag before it hands the scalable extension to the slice header
       // reader, so it is set only after a good read.
       if (result == kOk) h.seq_scalabe_ext_present = 1;
       return result;
     },
     "mpeg2_seq_scalable_ext_read(&bs, &r->headers.seq_scalable_ext) failed\n"},
    {ExtensionKind(MPEG2_EXTENSION_PIC_CODING), SR_EVENT_MPEG2V_PICTURE_CODING_EXTENSION, kPicCodingExtension,
     Bit(kPictureHeader),
     [](BitstreamContext& context, mpeg2_headers& h) { return mpeg2_pic_ext_read(context, &h.pic_coding_ext); },
     "mpeg2_pic_ext_read(&bs, &r->headers.pic_coding_ext) failed\n"},
    {ExtensionKind(MPEG2_EXTENSION_QUANT_MATRIX), SR_EVENT_MPEG2V_QUANT_MATRIX_EXTENSION, kExtensionAndUser2,
     kPictureExtensions,
     [](BitstreamContext& context, mpeg2_headers& h) { return mpeg2_quant_matrix_read(context, &h.quant_matrix_ext); },
     "mpeg2_quant_matrix_read(&bs, &r->headers.quant_matrix_ext) failed\n"},
    {ExtensionKind(MPEG2_EXTENSION_PIC_DISPLAY), SR_EVENT_MPEG2V_PICTURE_DISPLAY_EXTENSION, kExtensionAndUser2,
     kPictureExtensions,
     [](BitstreamContext& context, mpeg2_headers& h) {
       // Needs the sequence and picture coding extensions read before it: in H.262 the number of
       // frame centre offsets depends on fields of both.
       return mpeg2_pic_display_ext_read(context, &h.seq_header_ext, &h.pic_coding_ext, &h.pic_display_ext);
     },
     "mpeg2_pic_display_ext_read(&bs, &r->headers.seq_header_ext, &r->headers.pic_coding_ext, "
     "&r->headers.pic_display_ext) failed\n"},
    // Announced, but not read: copyright, picture spatial and temporal scalable, camera parameters and ITU-T.
    {ExtensionKind(MPEG2_EXTENSION_COPYRIGHT), SR_EVENT_MPEG2V_COPYRIGHT_EXTENSION, kExtensionAndUser2,
     kPictureExtensions, nullptr, nullptr},
    {ExtensionKind(MPEG2_EXTENSION_PIC_SPATIAL_SCALABLE), SR_EVENT_MPEG2V_PICTURE_SPATIAL_SCALABLE_EXTENSION,
     kExtensionAndUser2, kPictureExtensions, nullptr, nullptr},
    {ExtensionKind(MPEG2_EXTENSION_PIC_TEMPORAL_SCALABLE), SR_EVENT_MPEG2V_PICTURE_TEMPORAL_SCALABLE_EXTENSION,
     kExtensionAndUser2, kPictureExtensions, nullptr, nullptr},
    {ExtensionKind(MPEG2_EXTENSION_CAMERA_PARAMETERS), SR_EVENT_MPEG2V_CAMERA_PARAMETERS_EXTENSION, kExtensionAndUser2,
     kPictureExtensions, nullptr, nullptr},
    {ExtensionKind(MPEG2_EXTENSION_ITU_T), SR_EVENT_MPEG2V_ITU_T_EXTENSION, kExtensionAndUser2, kPictureExtensions,
     nullptr, nullptr},
};

/// An extension of the picture (H.262 6.2.3.1), which has no place without its picture header.
bool BelongsToPicture(const HeaderSyntax& syntax) {
  // Judged from the table: the key must be an extension's, and no state outside the picture header
  // and its extensions may be expected. The quantiser matrix passes; the sequence display
  // extension fails, because it follows sequence states.
  return syntax.kind & kExtensionKind && (syntax.expected & ~(Bit(kPictureHeader) | kPictureExtensions)) == 0;
}

// Null for an unknown kind. ParseHeader dereferences the result unchecked, so ParseChunk has to
// look the kind up first.
const HeaderSyntax* FindHeader(uint32_t kind) {
  for (const HeaderSyntax& syntax : kHeaders) {
    if (syntax.kind == kind) return &syntax;
  }
  return nullptr;
}

/// Where user data goes, by the state that it follows (H.262 6.2.2.2.2).
struct UserDataPlace {
  uint32_t after;
  State next;
  uint32_t event;
};

// The three sets share no state, so the order of the rows does not matter. States in none of them,
// such as kSequenceHeader or kPictureHeader, are left to the fallback in ParseUserData.
constexpr UserDataPlace kUserDataPlaces[] = {
    {kSequenceExtensions, kExtensionAndUser0, SR_EVENT_MPEG2V_SEQUENCE_USER_DATA},
    {Bit(kUserData) | Bit(kGopHeader), kUserData, SR_EVENT_MPEG2V_GOP_USER_DATA},
    {kPictureExtensions, kExtensionAndUser2, SR_EVENT_MPEG2V_PICTURE_USER_DATA},
};

}  // namespace

Mpeg2VideoReader::Mpeg2VideoReader(const Client& client)
    : VideoReader(client, {.time_at_delivery = true, .client_units = true}),
      splitter_(AnnexBCreateMpeg2(OnChunk, this, static_cast<uint64_t>(no_time()))),
      carried_time_(no_time()) {
  // With no splitter there is no reader, which lets the other methods use splitter_ without a
  // check.
  if (!splitter_) throw std::bad_alloc();
  // Every value of this reader is answered from the start.
  client_.i32 = 0;
  client_.i64 = 0;
  client_.pair = {0, 0};
  // Clearing a vector keeps its capacity, so these two reservations serve every later unit as
  // well.
  unit_.reserve(kUnitReserve);
  chunks_.reserve(kChunkReserve);
}

Result Mpeg2VideoReader::PutData(std::span<const uint8_t> bytes, int64_t time) {
  if (bytes.empty()) return kOk;  // Null data would flush the splitter.
  // OnChunk answers kOk whatever becomes of a chunk, so a parse failure does not show in this
  // result. A failure here comes from the push itself, and both the splitter and the collected
  // unit start afresh.
  const Result result = AnnexBPush(splitter_.get(), bytes.data(), bytes.size(), static_cast<uint64_t>(time));
  if (result != kOk) Reset();
  return result;
}

Result Mpeg2VideoReader::Flush() {
  // The last chunk has no start code behind it to end it, so the splitter must give it up before
  // Finish runs; the other way round, the final slice would miss its picture.
  AnnexBPush(splitter_.get(), nullptr, 0, static_cast<uint64_t>(no_time()));
  Finish(false);
  return kOk;
}

Result Mpeg2VideoReader::Reset() {
  Discard();
  return AnnexBReset(splitter_.get());
}

// Leaves state_ as it is: with picture_open_ now false, ParseUserData can still tell from it that
// user data follows the headers of a dropped picture. synced_ stays too, so the next picture needs
// no new sequence header.
void Mpeg2VideoReader::Discard() {
  unit_.clear();
  chunks_.clear();
  previous_slice_ = 0;
  carried_time_ = no_time();
  picture_open_ = false;
}

Result Mpeg2VideoReader::OnChunk(void* user, AnnexB* splitter, const uint8_t* data, uint64_t size, uint64_t tag,
                                 uint32_t) {
  auto& reader = *static_cast<Mpeg2VideoReader*>(user);
  const std::span chunk(data, static_cast<size_t>(size));
  const uint64_t position = AnnexBGetUnitPosition(splitter);
  // The splitter is in the middle of its input: nothing may leave through it.
  const Result result = CatchOutOfMemory([&] { return reader.ParseChunk(chunk, static_cast<int64_t>(tag), position); });
  // A failed chunk costs everything collected for the unit, not just itself. The headers already
  // read stay in the store.
  if (result != kOk) reader.Discard();
  return kOk;
}

Result Mpeg2VideoReader::ParseChunk(std::span<const uint8_t> chunk, int64_t time, uint64_t position) {
  // Two adjacent start codes enclose nothing, and an extension needs the byte with its identifier.
  if (chunk.empty()) return kOk;
  const uint8_t code = chunk[0];
  if (code == MPEG2_STARTCODE_EXTENSION && chunk.size() < 2) return kOk;
  // ParseHeader sets synced_ once a sequence header has been read, and a sequence error clears it,
  // so after an error everything up to the next sequence header is dropped.
  if (!synced_ && code != MPEG2_STARTCODE_SEQ_HEADER) return kOk;
  // Has to come before the completion test below: another slice continues the picture, where other
  // chunks, save a sequence end, finish it.
  if (IsMpeg2Slice(code)) return ParseSlice(chunk, time, position);

  // The picture is complete; a sequence end belongs to the unit that it ends. Without a picture, what was collected
  // since the last one precedes the next.
  if (state_ == kPictureData && picture_open_ && code != MPEG2_STARTCODE_SEQ_END) Finish(false);

  switch (code) {
    case MPEG2_STARTCODE_USER_DATA:
      return ParseUserData(chunk, time, position);
    // A picture whose slices had begun was already finished above. Both results returned here are
    // failures, so OnChunk drops whatever else was collected.
    case MPEG2_STARTCODE_SEQ_ERROR: {
      synced_ = false;
      const int32_t answer = RaiseSyntaxEvent(SR_EVENT_MPEG2V_SEQUENCE_ERROR);
      return answer < 0 ? static_cast<Result>(answer) : kBadData;
    }
    case MPEG2_STARTCODE_EXTENSION: {
      const uint32_t id = ExtensionIdOf(chunk);
      if (!FindHeader(ExtensionKind(id))) {
        LOG_READER_ERROR(kParseChunk, "Unknown extension_id: 0x%02X", id);
        // Success, so only this chunk is left out and the unit goes on.
        return kOk;
      }
      return ParseHeader(ExtensionKind(id), chunk, time, position);
    }
    default:
      if (!FindHeader(code)) {
        LOG_READER_ERROR(kParseChunk, "Unknown startcode: 0x%02X", code);
        return kOk;
      }
      return ParseHeader(code, chunk, time, position);
  }
}

Result Mpeg2VideoReader::ParseHeader(uint32_t kind, std::span<const uint8_t> chunk, int64_t time, uint64_t position) {
  const HeaderSyntax& syntax = *FindHeader(kind);
  if (BelongsToPicture(syntax) && !picture_open_) return kOk;  // Its picture was dropped or never came.
  ExpectState(syntax.expected, syntax.next);
  // The store is overwritten before the client is asked, so an answer that skips or replaces the
  // chunk changes the stored bytes and records, not the parsed values.
  if (syntax.read) {
    BitstreamContext context = ReadContext(chunk);
    if (const Result result = syntax.read(context, headers())) {
      LOG_READER_ERROR(kParseChunk, "%s", syntax.failure);
      return result;
    }
  }
  // Set before Conclude, so a client that refuses the sequence header loses the unit but not the
  // sync.
  if (kind == MPEG2_STARTCODE_SEQ_HEADER) synced_ = true;
  const StartCodeChunk record{chunk[0], kind & kExtensionKind ? ExtensionIdOf(chunk) : 0, chunk.size(), time, position};
  if (const Result result = Conclude(syntax.event, syntax.next, chunk, record)) return result;
  if (kind == MPEG2_STARTCODE_GROUP) gop_seen_ = true;
  // Reached only if the client did not refuse the header and it could be stored. Otherwise OnChunk
  // has Discard close the picture, and the extensions and slices that follow are dropped.
  if (kind == MPEG2_STARTCODE_PIC) picture_open_ = true;
  // ParseChunk spared this code from its completion test so that it could be stored first; the
  // unit now ends with it.
  if (kind == MPEG2_STARTCODE_SEQ_END && picture_open_) Finish(false);
  return kOk;
}

Result Mpeg2VideoReader::ParseSlice(std::span<const uint8_t> chunk, int64_t time, uint64_t position) {
  // The picture that these belong to was dropped or never came.
  if (!picture_open_) return kOk;
  ExpectState(kPictureExtensions | Bit(kPictureData), kPictureData);
  mpeg2_headers& h = headers();
  BitstreamContext context = ReadContext(chunk);
  // The frame height matters because H.262 codes slice_vertical_position_extension only in
  // pictures higher than 2800 lines.
  if (const Result result = mpeg2_slice_header_read(context, h.seq_scalabe_ext_present ? &h.seq_scalable_ext : nullptr,
                                                    &h.slice_header, static_cast<int32_t>(h.frame_height))) {
    LOG_READER_ERROR(
        kParseChunk,
        "mpeg2_slice_header_read(&bs, r->headers.seq_scalabe_ext_present ? &r->headers.seq_scalable_ext : NULL, "
        "&r->headers.slice_header, r->headers.frame_height) failed\n");
    return result;
  }
  // Slices come in the order of their rows (H.262 6.3.16); the extension counts above the start code value.
  const uint32_t slice = h.slice_header.slice_vertical_position_extension * 256u + chunk[0];
  // Equal numbers pass, since a row may hold several slices. Only the order counts: start code
  // 0x80 without extension gives 128, and 0x01 with extension 1 gives 257, where the start code
  // alone would seem to step back. Finish and Discard set previous_slice_ to 0, so a picture's
  // first slice passes.
  if (slice < previous_slice_) {
    LOG_READER_ERROR(kParseChunk, "slice_start_code(%d) < prev_slice_startcode(%d)", static_cast<int>(slice),
                     static_cast<int>(previous_slice_));
    return kBadData;
  }
  previous_slice_ = slice;
  // Conclude moves state_ to kPictureData even if the client leaves the slice out, so the next
  // header still ends the picture.
  return Conclude(SR_EVENT_MPEG2V_SLICE, kPictureData, chunk, {chunk[0], 0, chunk.size(), time, position});
}

Result Mpeg2VideoReader::ParseUserData(std::span<const uint8_t> chunk, int64_t time, uint64_t position) {
  // User data behind a picture's header or extensions went with the picture, if that was dropped.
  if (!picture_open_ && (Bit(kPictureHeader) | kPictureExtensions) & 1u << state_) return kOk;
  const StartCodeChunk record{chunk[0], 0, chunk.size(), time, position};
  // The state alone decides the place. Behind a GOP header state_ is 6, whose bit 64 lies in the
  // second row; state_ then becomes kUserData, which is in the same row, so further user data
  // there is the GOP's too.
  for (const UserDataPlace& place : kUserDataPlaces) {
    if (place.after & 1u << state_) return Conclude(place.event, place.next, chunk, record);
  }
  // No state is in an empty set, so this always logs.
  ExpectState(0, kUserData);
  // Passing state_ as the next state leaves the parse where it was: after user data behind a
  // sequence header, a sequence extension is still in order.
  return Conclude(SR_EVENT_MPEG2V_PICTURE_USER_DATA, state_, chunk, record);
}

void Mpeg2VideoReader::ExpectState(uint32_t expected, uint32_t next) const {
  if (!(expected & 1u << state_)) {
    LOG_READER_ERROR(kParseChunk, "Incorrect state transition from \"%s\" to \"%s\"", StateName(state_),
                     StateName(next));
  }
}

Result Mpeg2VideoReader::Conclude(uint32_t event, uint32_t next, std::span<const uint8_t> chunk,
                                  const StartCodeChunk& record) {
  // Raised while the chunk is not yet in unit_ or chunks_, so a refusal has nothing of it to take
  // back.
  const int32_t answer = RaiseSyntaxEvent(event);
  if (answer < 0) return static_cast<Result>(answer);
  state_ = next;
  switch (answer) {
    case 0:
      return PushChunk(chunk, record);
    case SR_RESULT_REPLACE_UNIT:
      return PushClientChunk();
    case SR_RESULT_INSERT_BEFORE:
      if (const Result result = PushClientChunk()) return result;
      return PushChunk(chunk, record);
    case SR_RESULT_INSERT_AFTER:
      if (const Result result = PushChunk(chunk, record)) return result;
      return PushClientChunk();
    // Any other answer that is not negative stores nothing: the chunk is left out, but the state
    // has moved on.
    default:
      return kOk;
  }
}

Result Mpeg2VideoReader::PushClientChunk() {
  const std::span<const uint8_t> chunk = client_unit();
  // The client's chunk starts at the start code value, without 00 00 01. Two bytes are the least
  // that lets ExtensionIdOf read an identifier; a shorter one is ignored, so a replacement of that
  // size just removes the chunk.
  if (chunk.size() < 2) return kOk;
  const uint32_t extension_id = chunk[0] == MPEG2_STARTCODE_EXTENSION ? ExtensionIdOf(chunk) : 0;
  // Having no time, the record cannot affect TakeUnitTime. Its code still counts in BuildPicture:
  // an inserted GOP header sets the IDR flag, although its content is not parsed.
  return PushChunk(chunk, {chunk[0], extension_id, chunk.size(), no_time(), 0});
}

Result Mpeg2VideoReader::PushChunk(std::span<const uint8_t> chunk, const StartCodeChunk& record) {
  const size_t size = unit_.size() + std::size(kStartCodePrefix) + chunk.size();
  // Both limits are tested before anything is appended, so unit_ and chunks_ stay in step. The
  // prefix counts: a unit of 16,777,000 bytes can take a chunk of 213 bytes at most, as 216 are
  // left and 3 go to the prefix.
  if (size > kMaxUnitSize) {
    LOG_READER_ERROR(kPushChunk, "Max size exceeded: %zd", static_cast<ptrdiff_t>(size));
    return kBadData;
  }
  if (chunks_.size() == kMaxChunks) {
    LOG_READER_ERROR(kPushChunk, "Max chunks exceeded: %zd", static_cast<ptrdiff_t>(chunks_.size() + 1));
    return kBadData;
  }
  unit_.insert(unit_.end(), std::begin(kStartCodePrefix), std::end(kStartCodePrefix));
  unit_.insert(unit_.end(), chunk.begin(), chunk.end());
  chunks_.push_back(record);
  return kOk;
}

void Mpeg2VideoReader::Finish(bool configuration) {
  picture_open_ = false;
  previous_slice_ = 0;
  if (unit_.empty() && !configuration) return;

  const VideoFormatInfo format = BuildFormat();
  // Not a mere getter: it updates the field mode and pair order and uses up gop_seen_, so it must
  // run once for each unit.
  PictureInfo picture = BuildPicture();
  picture.unit_size = configuration ? 0 : static_cast<uint32_t>(unit_.size());
  // A codec configuration does not take the time that waits for the next picture.
  const int64_t time = configuration ? no_time() : TakeUnitTime();
  // A configuration has no chunks and leaves the last position standing.
  if (!chunks_.empty()) unit_position_ = chunks_.front().position;
  // Keeps the bytes that brought a new format for SR_PARAM_CSD: the whole unit, or the headers
  // written out again for a configuration. If writing fails the copy is emptied, and the getter
  // then answers kNotAvailable.
  if (format != this->format()) {
    if (!configuration) {
      format_unit_ = unit_;
    } else if (config_.Serialize(format_unit_) != kOk) {
      format_unit_.clear();
    }
  }
  // Present is given a view of unit_, so the buffers may be cleared only afterwards.
  Present(format, picture, configuration ? std::span<const uint8_t>() : unit_, time);
  unit_.clear();
  chunks_.clear();
}

VideoFormatInfo Mpeg2VideoReader::BuildFormat() const {
  const mpeg2_headers& h = headers();
  const sequence_display_extension& display = h.seq_display_ext;
  // H.262 codes 8-bit samples only, hence the fixed depths. Without a sequence extension, as in
  // MPEG-1, the chroma format is given as 0.
  return {
      .width = h.frame_width,
      .height = h.frame_height,
      .aspect_num = h.aspect_ratio_num,
      .aspect_den = h.aspect_ratio_den,
      .rate_num = h.frame_rate_num,
      .rate_den = h.frame_rate_den,
      .luma_depth = 8,
      .chroma_depth = 8,
      .chroma_format = h.seq_header_ext.present ? h.seq_header_ext.chroma_format : 0u,
      .video_format = display.video_format,
      .full_range = 0,
      .primaries = display.colour_primaries,
      .transfer = display.transfer_characteristics,
      .matrix = display.matrix_coefficients,
  };
}

PictureInfo Mpeg2VideoReader::BuildPicture() {
  const mpeg2_headers& h = headers();
  const picture_coding_extension& coding = h.pic_coding_ext;
  const bool progressive_sequence = h.seq_header_ext.progressive_sequence;
  PictureInfo picture{.order = h.pic_header.temporal_reference};
  switch (h.pic_header.picture_coding_type) {
    case MPEG2_PIC_TYPE_I:
      picture.type = PictureType::kI;
      picture.flags = PIC_FLAG_KEY | PIC_FLAG_REFERENCE;
      break;
    case MPEG2_PIC_TYPE_P:
      picture.type = PictureType::kP;
      picture.flags = PIC_FLAG_REFERENCE;
      break;
    case MPEG2_PIC_TYPE_B:
      picture.type = PictureType::kB;
      break;
    default:
      break;
  }

  // Tested first, so in a progressive sequence the picture structure is not consulted. The mode is
  // a member because a picture without a known structure takes over the previous one.
  if (progressive_sequence) {
    field_mode_ = FieldMode::kProgressive;
  } else if (coding.picture_structure == MPEG2_PIC_STRUCT_TOP_FIELD) {
    picture.flags |= PIC_FLAG_TOP_FIELD;
    field_mode_ = FieldMode::kField;
  } else if (coding.picture_structure == MPEG2_PIC_STRUCT_BOTTOM_FIELD) {
    picture.flags |= PIC_FLAG_BOTTOM_FIELD;
    field_mode_ = FieldMode::kField;
  } else if (coding.picture_structure == MPEG2_PIC_STRUCT_FRAME) {
    field_mode_ = coding.progressive_frame ? FieldMode::kProgressive : FieldMode::kInterlacedFrame;
  }  // Without a picture coding extension (MPEG-1) the mode stays.
  picture.field_mode = field_mode_;

  if (field_mode_ == FieldMode::kInterlacedFrame) {
    picture.flags |= coding.top_field_first ? PIC_FLAG_TOP_FIELD_FIRST : PIC_FLAG_BOTTOM_FIELD_FIRST;
  } else if (field_mode_ == FieldMode::kField) {
    // The first field behind a GOP header tells the order of the pairs that follow.
    if (gop_seen_) {
      field_pair_order_ = coding.picture_structure == MPEG2_PIC_STRUCT_TOP_FIELD ? PIC_FLAG_TOP_FIELD_FIRST
                                                                                 : PIC_FLAG_BOTTOM_FIELD_FIRST;
    }
    // Each field is a unit of its own. If a top field comes first behind a GOP header, it fixes
    // top field first; the bottom field after it finds gop_seen_ cleared and gets the same order,
    // where its own parity would suggest the opposite.
    picture.flags |= field_pair_order_;
  }
  // In a progressive sequence H.262 uses repeat_first_field to repeat whole frames, so the field
  // flag would be wrong there.
  if (!progressive_sequence && coding.repeat_first_field) picture.flags |= PIC_FLAG_REPEAT_FIELD;

  // Looks at the stored records, not at gop_seen_, so a GOP header that the client left out does
  // not set the flag. Only chunks before the first slice count.
  for (const StartCodeChunk& chunk : chunks_) {
    if (IsMpeg2Slice(chunk.code)) break;
    if (chunk.code == MPEG2_STARTCODE_GROUP) {
      picture.flags |= PIC_FLAG_IDR;
      break;
    }
  }
  gop_seen_ = false;
  return picture;
}

int64_t Mpeg2VideoReader::TakeUnitTime() {
  // A time belongs to the first picture that starts in its input (ISO/IEC 13818-1 2.4.3.7): up to the picture
  // header, to this unit; behind it, to the next.
  int64_t time = std::exchange(carried_time_, no_time());
  bool behind_picture = false;
  // With 900 on the picture header and 1800 on a slice, this unit gets 900 and 1800 waits for the
  // next one, where a time up to its picture header replaces it. The flag changes after the
  // assignment, so the picture header's own time still goes to this unit. Of several times on one
  // side, the last wins.
  for (const StartCodeChunk& chunk : chunks_) {
    if (chunk.time != no_time()) (behind_picture ? carried_time_ : time) = chunk.time;
    behind_picture = behind_picture || chunk.code == MPEG2_STARTCODE_PIC;
  }
  return time;
}

Result Mpeg2VideoReader::SetParamI32(uint32_t id, uint32_t value) {
  if (id == SR_PARAM_CSD_MODE) return Keep(csd_mode_, value);
  return VideoReader::SetParamI32(id, value);
}

Result Mpeg2VideoReader::SetParamI64(uint32_t id, uint64_t value) {
  if (id != SR_PARAM_POSITION) return VideoReader::SetParamI64(id, value);
  // Sets where the splitter counts from, whereas reading the same parameter gives the position of
  // the last finished unit.
  AnnexBSetPosition(splitter_.get(), value);
  return kOk;
}

Result Mpeg2VideoReader::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (id != SR_PARAM_CODEC_CONFIG) return VideoReader::SetParamPair(id, first, second);
  // Parsing would overwrite the headers that a unit in progress still needs, and Finish would
  // clear its chunks.
  if (!unit_.empty()) return kNotAvailable;
  if (const Result result = config_.Parse(ReadContext(BytesFromParam(first, second)))) return result;
  // Announces the format with no bytes and no time. synced_ is untouched, so a stream that has not
  // yet shown a sequence header must still bring one.
  Finish(true);
  return kOk;
}

Result Mpeg2VideoReader::GetParamI32(uint32_t id, uint32_t& value) {
  switch (id) {
    case SR_PARAM_FORMAT:
      return Answer(value, FORMAT_MPEG2V);
    case SR_PARAM_CSD_MODE:
      return Answer(value, csd_mode_);
    default:
      return VideoReader::GetParamI32(id, value);
  }
}

Result Mpeg2VideoReader::GetParamI64(uint32_t id, uint64_t& value) {
  switch (id) {
    case SR_PARAM_POSITION:
      return Answer(value, unit_position_);
    case SR_PARAM_STREAM_BITRATE: {
      // H.262 6.3.3: in units of 400 bit/s, the extension above the 18 bits of the sequence header.
      const mpeg2_headers& h = headers();
      // The sum is widened first, because 30 bits times 400 overflow 32. A value of 37500 without
      // extension gives 15,000,000 bit/s; an extension of 1 adds 262144 units, or 104,857,600
      // bit/s.
      return Answer(value, (uint64_t{h.seq_header_ext.bit_rate_extension} << 18 | h.seq_header.bit_rate_value) * 400);
    }
    default:
      return VideoReader::GetParamI64(id, value);
  }
}

Result Mpeg2VideoReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  switch (id) {
    case SR_PARAM_HEADERS:
    case SR_PARAM_MPEG2V_HEADERS:
      return AnswerObject(first, second, &headers());
    case SR_PARAM_CODEC_CONFIG:
      // Whatever stops the headers from being written, there is no configuration to give.
      if (config_.Serialize(config_bytes_) != kOk || config_bytes_.empty()) return kNotAvailable;
      // The bytes live in a member so that the pointer outlasts this call; the next request for
      // the configuration writes them anew.
      return AnswerObject(first, second, config_bytes_.data(), config_bytes_.size());
    case SR_PARAM_MPEG2V_CHUNKS:
      // Points into the live records, so the answer holds only until the next chunk is stored or
      // the unit ends.
      return chunks_.empty() ? kNotAvailable : AnswerObject(first, second, chunks_.data(), chunks_.size());
    case SR_PARAM_CSD:
      // Mode 1 is the only one that gives the bytes out, though they are kept in every mode, so
      // switching it on later still finds those of the last format change.
      if (csd_mode_ != 1 || format_unit_.empty()) return kNotAvailable;
      return AnswerObject(first, second, format_unit_.data(), format_unit_.size());
    default:
      return VideoReader::GetParamPair(id, first, second);
  }
}

}  // namespace bitstream

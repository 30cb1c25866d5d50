// PES packets: their headers are read, and their payloads passed on packet by packet.
#include <algorithm>

#include "bitstream/readers/ts/scoped_value.h"
#include "bitstream/readers/ts/ts_stream_reader.h"

namespace bitstream::stream_reader::ts {
namespace {

constexpr uint8_t kStartCodePrefix[] = {0, 0, 1};
/// Up to and including PES_header_data_length.
constexpr size_t kFixedHeaderSize = 9;
constexpr double kPtsFrequency = 90'000;

/// Whether the bytes, however few, can open a PES packet that has the optional header.
bool CanOpenHeader(std::span<const uint8_t> bytes) {
  constexpr size_t kPrefixSize = std::size(kStartCodePrefix);
  if (!std::equal(kStartCodePrefix, kStartCodePrefix + std::min(kPrefixSize, bytes.size()), bytes.begin()))
    return false;
  if (bytes.size() <= kPrefixSize) return true;
  PesPacket header;
  header.stream_id = bytes[kPrefixSize];
  return header.HasOptionalHeader();
}

}  // namespace

void TsStreamReader::ProcessPesPacket(TsPidState& state, Bytes payload) {
  if (state.pes_header) return DeliverPesData(state, payload);

  std::vector<uint8_t>& buffer = state.unit_buffer;
  buffer.insert(buffer.end(), payload.begin(), payload.end());
  if (!CanOpenHeader(buffer)) return FailUnit(state);
  if (buffer.size() < kFixedHeaderSize || buffer.size() < kFixedHeaderSize + buffer[kFixedHeaderSize - 1]) return;

  BitstreamContext context = ReadContext(buffer);
  if (!ReadPesHeader(state, context)) return FailUnit(state);
  Raise(SR_EVENT_TS_PES_HEADER);
  if (BytesLeft(context) > 0) DeliverPesData(state, RemainingBytes(context));
  buffer.clear();
}

bool TsStreamReader::ReadPesHeader(TsPidState& state, BitstreamContext& context) {
  PesPacket header;
  if (header.Read(context) != kOk) return false;
  state.pes_header_bytes += context.cursor - context.begin;
  if (header.HasPts()) {
    state.pts = header.PTS;
    state.dts = header.HasDts() ? header.DTS : header.PTS;
    MeasureDelay(state);
  }
  state.pes_header = std::move(header);
  state.pes_payload_seen = false;
  return true;
}

void TsStreamReader::MeasureDelay(TsPidState& state) {
  const std::optional<int64_t> pcr = ExtrapolatePcr(state.pcr_pid, state.unit_position);
  if (!pcr) return;
  int64_t delay = *state.dts - *pcr / kPcrTicksPerPts;
  if (delay <= -kPtsPeriod / 2) delay += kPtsPeriod;  // The DTS wraps before the PCR does.
  state.delay_stats.Add(static_cast<double>(delay) / kPtsFrequency);
}

void TsStreamReader::DeliverPesData(TsPidState& state, Bytes data) {
  const ScopedValue output(output_, {data.data(), data.size(), state.pts.value_or(no_time())});
  const bool first = !std::exchange(state.pes_payload_seen, true);
  if (Params* attached = state.Attached(); attached && state.pes_header->payload_length) {
    attached->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, *state.pes_header->payload_length);
  }

  if (state.parser) {
    const ParserUnit unit{.time = output_.time,
                          .format = state.format.value_or(0),
                          .data = data.data(),
                          .size = data.size(),
                          .pts_dts_delta = state.pts.value_or(0) - state.dts.value_or(0),
                          .flags = first ? ParserUnit::kUnitStart : 0};
    state.parser->PutData(&unit, 0);
  } else if (state.nested) {
    // A nested reader that runs out of memory loses its own unit; the other PIDs of this push go on.
    CatchOutOfMemory([&] { return state.nested->PutData(data, output_.time); });
  } else {
    Raise(SR_EVENT_TS_PES_DATA);
  }
  state.pts = state.dts = std::nullopt;
}

}  // namespace bitstream::stream_reader::ts

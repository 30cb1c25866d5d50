#include "spl/ts/pes_feeder.h"

#include <utility>

#include "spl/frame/start_code_parser.h"

namespace SPL_TS {

bool PesFeeder::Start(SPL_PS::PSProgramStream& target, uint64_t position, const uint8_t* data, uint32_t size,
                      bool discontinuity) {
  // A bit error may set payload_unit_start_indicator on a packet that only continues the PES packet under way.
  if (open_ && size >= SPL::kStartCodePrefixSize && !SPL::IsStartCodePrefix(data)) [[unlikely]] {
    return Continue(target, position, data, size, discontinuity);
  }
  SPL_PS::PSPesPacket header;
  const bool parsed = header.Parse(data, size, /*strict=*/false);
  data_lost_ |= discontinuity || !parsed;
  // All packets of a PID go to one stream, whatever their stream_id, so padding would end up in its data.
  dropping_ = !parsed || IsPaddingStreamId(header.stream_id);
  open_ = !dropping_;
  if (dropping_) return true;

  SPL_PS::PesEvent event(&header, position, data, size, std::exchange(data_lost_, false));
  event.SetUnitStart(true);
  SPL::SkipInfo skip;
  return target.OnPESPacket(&event, &skip);
}

}  // namespace SPL_TS

#include "demux/push/psi_si_reader.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/mpeg2s/psi/table_id.h"
#include "bitstream/readers/ts/pid_state.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "spl/frame/reference_time.h"

namespace DMX::PUSH {
namespace {

using namespace bitstream;

// ISO/IEC 13818-1, 2.4.4.4, and EN 300 468, 5.1.3.
constexpr uint16_t kPatPid = 0x0000;
constexpr uint16_t kNitPid = 0x0010;
constexpr uint16_t kSdtPid = 0x0011;
constexpr uint16_t kFixedPids[] = {kPatPid, kNitPid, kSdtPid};

/// Where a PMT gives its program_number (ISO/IEC 13818-1, 2.4.4.8): behind table_id and two bytes with
/// section_length.
constexpr size_t kProgramNumberOffset = 3;
/// The end of it in a payload whose pointer_field is 0 (2.4.4.2).
constexpr size_t kProgramNumberEnd = 1 + kProgramNumberOffset + 2;

}  // namespace

PsiSiReader::PsiSiReader()
    : api_(*GetTsStreamReaderApi()), reader_(api_.Create(OnReaderEvent, this, SPL::kNoTime), api_.Destroy) {
  api_.SetParamI32(reader_.get(), SR_PARAM_TS_REQUIRED_TABLES, kMandatoryTables);
  for (const uint16_t pid : kFixedPids) read_pids_.set(pid);
}

Result PsiSiReader::PutData(const uint8_t* data, uint32_t size) {
  const StreamReaderChunk chunk{data, size, SPL::kNoTime};
  return api_.PutData(reader_.get(), &chunk);
}

Result PsiSiReader::Flush() { return api_.PutData(reader_.get(), nullptr); }

const char* PsiSiReader::GetPsiJson() {
  if (!cached_text_) {
    uint64_t address = 0;
    uint64_t count = 0;
    if (api_.GetParamPair(reader_.get(), SR_PARAM_TS_PSI, &address, &count) != kOk) return "";
    ProgramSpecificInformation tables = *FromParam<const ProgramSpecificInformation>(address);
    tables.table_mask = kMandatoryTables;
    cached_text_ = to_string(&tables, VisitMode::kJsonWrite);
  }
  return cached_text_->c_str();
}

int32_t PsiSiReader::OnReaderEvent(void* user, const StreamReaderApi*, StreamReader*, uint32_t event) {
  auto& self = *static_cast<PsiSiReader*>(user);
  if (event == SR_EVENT_TS_PACKET) return self.OnPacket();
  if (event == SR_EVENT_TS_SECTION_START) return self.IsUnreadPmt() ? SR_RESULT_SKIP_PACKET : 0;
  if (event == SR_EVENT_TS_PAT_CHANGED) self.ReadProgramsOfPat();
  if (IsTableChangedEvent(event)) self.cached_text_.reset();
  return 0;
}

int32_t PsiSiReader::OnPacket() {
  uint32_t pid = 0;
  if (api_.GetParamI32(reader_.get(), SR_PARAM_TS_CURRENT_PID, &pid) != kOk) return 0;
  if (pid >= read_pids_.size() || !read_pids_[pid]) return SR_RESULT_SKIP_PACKET;

  // A multiplex repeats its tables several times a second. A packet that starts its PID's sections afresh and
  // repeats the one before it would file the same sections again, so it is skipped rather than parsed.
  uint64_t address = 0;
  uint64_t count = 0;
  if (api_.GetParamPair(reader_.get(), SR_PARAM_TS_PID_STATE, &address, &count) != kOk) return 0;
  const auto& state = *FromParam<const stream_reader::ts::TsPidState>(address);
  if (IsOfUnreadProgram(pid, state)) return SR_RESULT_SKIP_PACKET;
  if (state.kind != PayloadKind::kSection || !state.started || !state.unit_buffer.empty() ||
      !state.packet.payload_unit_start_indicator) {
    return 0;
  }
  if (api_.GetParamPair(reader_.get(), SR_PARAM_TS_PAYLOAD, &address, &count) != kOk) return 0;
  const std::span payload(FromParam<const uint8_t>(address), count);
  // With a pointer_field of 0 nothing of the packet belongs to a section before it.
  if (payload.empty() || payload.front() != 0) return 0;
  return std::ranges::equal(payload, state.last_payload) ? SR_RESULT_SKIP_PACKET : 0;
}

bool PsiSiReader::IsUnreadPmt() {
  uint32_t pid = 0;
  uint64_t address = 0;
  uint64_t count = 0;
  if (api_.GetParamI32(reader_.get(), SR_PARAM_TS_CURRENT_PID, &pid) != kOk ||
      std::ranges::find(kFixedPids, pid) != std::end(kFixedPids) ||
      api_.GetParamPair(reader_.get(), SR_PARAM_TS_SECTION_BYTES, &address, &count) != kOk) {
    return false;
  }
  const std::span section(FromParam<const uint8_t>(address), count);
  return section.size() >= kProgramNumberOffset + 2 && section[0] == TABLE_ID_TS_program_map_section &&
         !read_programs_[section[kProgramNumberOffset] << 8 | section[kProgramNumberOffset + 1]];
}

bool PsiSiReader::IsOfUnreadProgram(uint32_t pid, const stream_reader::ts::TsPidState& state) {
  if (std::ranges::find(kFixedPids, pid) != std::end(kFixedPids)) return false;
  // A packet without a unit start goes on with the section before it.
  if (!state.packet.payload_unit_start_indicator) return in_unread_pmt_[pid];
  uint64_t address = 0;
  uint64_t count = 0;
  if (api_.GetParamPair(reader_.get(), SR_PARAM_TS_PAYLOAD, &address, &count) != kOk) return false;
  const std::span payload(FromParam<const uint8_t>(address), count);
  // With another pointer_field the packet also ends the section before, which is read.
  const bool unread = payload.size() >= kProgramNumberEnd && payload[0] == 0 &&
                      payload[1] == TABLE_ID_TS_program_map_section && !read_programs_[payload[4] << 8 | payload[5]];
  in_unread_pmt_[pid] = unread;
  return unread;
}

void PsiSiReader::ReadProgramsOfPat() {
  uint64_t address = 0;
  uint64_t count = 0;
  if (api_.GetParamPair(reader_.get(), SR_PARAM_TS_PSI, &address, &count) != kOk) return;
  read_pids_.reset();
  read_programs_.reset();
  unread_programs_ = 0;
  for (const uint16_t pid : kFixedPids) read_pids_.set(pid);
  size_t read = 0;
  for (const auto* section :
       FromParam<const ProgramSpecificInformation>(address)->pat.current.All<ProgramAssociationSection>()) {
    for (const auto& program : section->programs) {
      const uint16_t number = program.program_number;
      // A program_number of 0 names the network PID.
      if (number != 0 && !read_programs_[number] && read == kReadPrograms) {
        ++unread_programs_;
        continue;
      }
      if (number != 0 && !read_programs_[number]) {
        read_programs_.set(number);
        ++read;
      }
      read_pids_.set(program.program_map_PID % read_pids_.size());
    }
  }
}

}  // namespace DMX::PUSH

#include "demux/push/psi_si_reader.h"

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "spl/frame/reference_time.h"

namespace DMX::PUSH {
namespace {

using namespace bitstream;
}  // namespace

PsiSiReader::PsiSiReader()
    : api_(*GetTsStreamReaderApi()), reader_(api_.Create(OnReaderEvent, this, SPL::kNoTime), api_.Destroy) {
  api_.SetParamI32(reader_.get(), SR_PARAM_TS_REQUIRED_TABLES, kMandatoryTables);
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
  if (IsTableChangedEvent(event)) static_cast<PsiSiReader*>(user)->cached_text_.reset();
  return 0;
}

}  // namespace DMX::PUSH

// Chooses the class of a private data item.
#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/packets/private_data.h"
#include "logging/log.h"

namespace bitstream {
namespace {

constexpr size_t kItemHeaderSize = 2;

struct ItemClass {
  ReportCategory category;
  uint32_t id;  ///< A data_field_tag or a format_identifier, as `category` says.
  const char* name;
  std::shared_ptr<PrivateData> (*create)();
};

template <class T>
std::shared_ptr<PrivateData> Create() {
  return std::make_shared<T>();
}

constexpr ItemClass kClasses[] = {
    {ReportCategory::kPrivateData, kAnnouncementSwitchingTag, "AnnouncementSwitching", Create<AnnouncementSwitching>},
    {ReportCategory::kPrivateData, kAuInformationTag, "AuInformation", Create<AuInformation>},
    {ReportCategory::kRegisteredPrivateData, kEbpFormatIdentifier, "EBP_info", Create<EBP_info>},
};

/// `item` ends where the item does, so one too short for a format_identifier borrows none from its neighbour.
ItemClass Classify(const BitstreamContext& item) {
  ReportCategory category = ReportCategory::kPrivateData;
  uint32_t id = PeekTag(item, "data_field_tag", 0, 8).value_or(0);
  if (id == kRegisteredPrivateDataTag) {
    category = ReportCategory::kRegisteredPrivateData;
    id = PeekTag(item, "format_identifier", kItemHeaderSize * 8, 32).value_or(0);
  }
  for (const ItemClass& known : kClasses) {
    if (known.category == category && known.id == id) return known;
  }
  return {category, id, nullptr, nullptr};
}

}  // namespace

std::shared_ptr<PrivateData> private_data_read(BitstreamContext& context) {
  const bool json = context.mode == VisitMode::kJsonRead;
  BitstreamContext bytes = context;
  if (!json) {
    const size_t left = BytesLeft(context);
    if (left < kItemHeaderSize) {
      QLOG_AT(logging::kError, 0, "", log_sources::kMpeg2sHeaders, __func__, "Buffer too small: %zd < 2",
              static_cast<ptrdiff_t>(left));
      context.cursor = context.end;
      return nullptr;
    }
    context.cursor = bytes.end = bytes.cursor + std::min(kItemHeaderSize + bytes.cursor[1], left);
  }

  const ItemClass found = Classify(bytes);
  std::shared_ptr<PrivateData> item = found.create ? found.create() : Create<PrivateDataUnknown>();
  // An unknown item takes whatever bytes there are, so only a known one can fail.
  const Result result = json ? kOk : item->Read(bytes);
  if (!json || !found.create) Report(context, found.category, found.id, found.create ? result : kUnknownTag);
  if (result == kOk) return item;
  QLOG_AT(logging::kError, 0, "", log_sources::kMpeg2sHeaders, __func__, "%s::Read failed: 0x%08X", found.name, result);
  return nullptr;
}

}  // namespace bitstream

// The DVB service information that a transport stream has carried, kept for the host to ask for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demux/dispatch.h"
#include "demux/push/section_store.h"

namespace DMX::PUSH {

/// Outlasts resets of the core. Any thread may call the getters.
class ServiceInformation {
 public:
  ServiceInformation(IDemuxerPushCallback& callback, uint32_t log_context)
      : callback_(callback), log_context_(log_context) {}

  void OnSDT(const SPL_TS::TSTableSDT& sdt);
  /// Raises `DMX_NEW_EIT_DETECTED` for a section that is new or has a new version.
  void OnEIT(const SPL_TS::TSTableEIT& eit);
  void OnNIT(const SPL_TS::TSTableNIT& nit);
  void OnTOT(const SPL_TS::TSTable& tot);
  void OnTDT(const SPL_TS::TSTable& tdt);

  /// Keyed by original_network_id, transport_stream_id, table_id and section_number, most significant first.
  SectionMap GetSdtEntries() const { return sdt_.GetAll(); }
  /// By original_network_id, transport_stream_id, service_id, table_id and section_number.
  SectionMap GetEitEntries() const { return eit_.GetAll(); }
  /// By network_id, table_id and section_number.
  SectionMap GetNitEntries() const { return nit_.GetAll(); }
  std::vector<uint8_t> GetTOT() const;
  std::vector<uint8_t> GetTDT() const;
  void GetServiceNames(std::map<uint64_t, std::wstring>& names) const;

 private:
  static constexpr size_t kMiB = 1 << 20;

  IDemuxerPushCallback& callback_;
  const uint32_t log_context_;
  SectionStore sdt_{4 * kMiB};
  SectionStore eit_{128 * kMiB};  ///< A satellite platform's week of events takes a few tens.
  SectionStore nit_{4 * kMiB};
  SectionStore time_{kMiB};  ///< By table_id.
};

}  // namespace DMX::PUSH

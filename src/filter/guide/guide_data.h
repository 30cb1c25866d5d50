// The programme guide behind `IGuideData`, built from DVB service information.
//
// The filter offers it but does not feed it, so there it has no services and no events.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "filter/guide/connection_points.h"
#include "filter/guide/programme.h"
#include "filter/guide/properties.h"

namespace DMX_IGD {

/// Any thread may call. Sinks are called on the feeding thread, after the lock has been released.
class IGuideDataImpl final : public dshow::Implements<IGuideData> {
 public:
  /// Also answers for `IConnectionPointContainer`.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  STDMETHODIMP GetServices(IEnumTuneRequests** out) override;
  STDMETHODIMP GetServiceProperties(ITuneRequest* request, IEnumGuideDataProperties** out) override;
  STDMETHODIMP GetGuideProgramIDs(IEnumVARIANT** out) override;
  STDMETHODIMP GetProgramProperties(VARIANT id, IEnumGuideDataProperties** out) override;
  STDMETHODIMP GetScheduleEntryIDs(IEnumVARIANT** out) override { return GetGuideProgramIDs(out); }
  STDMETHODIMP GetScheduleEntryProperties(VARIANT id, IEnumGuideDataProperties** out) override;

  void OnNIT(const SPL_TS::TSTableNIT& table);
  /// A new version empties the guide.
  void OnSDT(const SPL_TS::TSTableSDT& table);
  void OnEIT(const SPL_TS::TSTableEIT& table);

 private:
  class GDTuneRequest;

  struct Service {
    GuideId id;
    std::string name;
    std::string provider;
  };

  static constexpr uint32_t kNoVersion = 0xFFFFFFFF;

  using DescribeEvent = std::vector<PropertyItem> (*)(const GuideId&, const GD_Programm::Event&);
  HRESULT GetEventProperties(const VARIANT& id, DescribeEvent describe, IEnumGuideDataProperties** out);
  /// Null when there is no such service.
  dshow::ComPtr<ITuneRequest> CreateTuneRequest(size_t index);

  void FireServiceChanged(const std::string& id) const;
  void FireProgramChanged(const std::string& id) const;
  void FireGuideDataAcquired() const;

  ConnectionPointContainer container_{static_cast<IGuideData*>(this)};

  mutable std::mutex mutex_;
  std::string network_name_;
  uint32_t nit_version_ = kNoVersion;
  uint32_t sdt_version_ = kNoVersion;
  std::vector<Service> services_;
  std::map<const ITuneRequest*, size_t> tune_requests_;  ///< Those alive, with the index of their service.
  std::map<uint16_t, GD_Programm> programmes_;           ///< By service_id.
  bool acquired_ = false;
};

}  // namespace DMX_IGD

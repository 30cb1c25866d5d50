/*
 * Answers a client's guide queries from the DVB tables that are pushed in. OnSDT fills the service
 * list, OnEIT the events of each service and OnNIT the network name; the queries turn these into
 * enumerators of identifiers and of named properties. One mutex guards that data, and OnSDT and
 * OnEIT release it before they call sinks. A service is handed out as a GDTuneRequest, whose
 * address leads back to its index, and an event as text such as "1:2:3:4". A new SDT version drops
 * services and events together, and the guide fills again from later sections.
 */
#include "filter/guide/guide_data.h"

#include <algorithm>
#include <utility>

#include "dshow/automation.h"
#include "dshow/enumerator.h"
#include "platform/system.h"
#include "spl/ts/si_descriptors.h"

namespace DMX_IGD {
namespace {

constexpr size_t kMaxIdLength = 259;

// Matches the DescribeEvent signature, so that GetEventProperties can take it as a plain function
// pointer. Only the two broadcast texts carry a locale; the identifier keeps the default of 0.
std::vector<PropertyItem> DescribeProgram(const GuideId& id, const GD_Programm::Event& event) {
  const LCID language = LocaleOfLanguage(event.language);
  return {{"Description.ID", id.EventText()},
          {"Description.Title", event.name, language},
          {"Description.One Sentence", event.text, language}};
}

// An event is both a programme and its one schedule entry, so the entry's ID and its ProgramID are
// the same text. The end is computed: a start of 20:00:00 with the BCD duration 0x013000 (1 h 30
// min, or 54,000,000,000 units of 100 ns) ends at 21:30:00.
std::vector<PropertyItem> DescribeScheduleEntry(const GuideId& id, const GD_Programm::Event& event) {
  const uint64_t start = SPL_TS::TSTableEIT::MjdUtcToFileTime(event.start_time);
  return {{"Description.ID", id.EventText()},
          {"Time.Start", FormatGuideTime(start)},
          {"Time.End", FormatGuideTime(start + SPL_TS::TSTableEIT::BcdDurationTo100ns(event.duration))},
          {"ScheduleEntry.ProgramID", id.EventText()},
          {"ScheduleEntry.ServiceID", id.ServiceText()}};
}

}  // namespace

/// Only an identity, which `GetServiceProperties` recognises; it cannot tune.
class IGuideDataImpl::GDTuneRequest final : public dshow::Implements<ITuneRequest> {
 public:
  explicit GDTuneRequest(IGuideDataImpl* provider) : provider_(provider) {}
  // The map holds bare addresses, so the entry must go before the memory can be reused for another
  // request. `provider_` is released only after this body has ended, which keeps the mutex and the
  // map alive while they are used here.
  ~GDTuneRequest() override {
    std::scoped_lock lock(provider_->mutex_);
    provider_->tune_requests_.erase(this);
  }

  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP get_TuningSpace(ITuningSpace**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Components(IComponents**) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(ITuneRequest**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Locator(ILocator**) override { return E_NOTIMPL; }
  STDMETHODIMP put_Locator(ILocator*) override { return E_NOTIMPL; }

 private:
  const dshow::ComPtr<IGuideDataImpl> provider_;
};

// The connection point container is a member and not a base class, so it is offered first; other
// interfaces are left to the base.
HRESULT IGuideDataImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (dshow::Offer<IConnectionPointContainer>(&container_, iid, out)) return S_OK;
  return Extends::NonDelegatingQueryInterface(iid, out);
}

// The enumerator reads the live list through these three functions instead of a copy, and each
// takes the lock for itself. A service counted a moment ago may be gone when it is fetched;
// CreateTuneRequest then gives null and the fetch reports failure.
STDMETHODIMP IGuideDataImpl::GetServices(IEnumTuneRequests** out) {
  const auto count = [this] {
    std::scoped_lock lock(mutex_);
    return services_.size();
  };
  const auto fetch = [this](size_t index, ITuneRequest*& item) {
    dshow::ComPtr<ITuneRequest> request = CreateTuneRequest(index);
    return request && SUCCEEDED(request.CopyTo(&item));
  };
  const auto version = [this] {
    std::scoped_lock lock(mutex_);
    return sdt_version_;
  };
  return dshow::Enumerate(dshow::EnumSource<ITuneRequest*>{GetOwner(), count, fetch, version}, out);
}

dshow::ComPtr<ITuneRequest> IGuideDataImpl::CreateTuneRequest(size_t index) {
  // Locals are destroyed in reverse order, so on the early return the lock is released before the
  // request dies. Declared the other way round, the destructor would wait for a mutex that its own
  // thread holds.
  const dshow::ComPtr<ITuneRequest> request = dshow::MakeCom<GDTuneRequest>(this);  // Its end takes the lock.
  std::scoped_lock lock(mutex_);
  if (index >= services_.size()) return nullptr;
  tune_requests_[request.get()] = index;
  return request;
}

STDMETHODIMP IGuideDataImpl::GetServiceProperties(ITuneRequest* request, IEnumGuideDataProperties** out) {
  if (FAILED(dshow::SetOut(out, nullptr))) return E_POINTER;
  return dshow::Guard([&] {
    std::scoped_lock lock(mutex_);
    // The request is looked up by address and never called, so an object that some other provider
    // made is simply not found.
    const auto known = tune_requests_.find(request);
    // OnSDT may have emptied the list since the request was made, so the stored index is checked
    // against the present size.
    if (known == tune_requests_.end() || known->second >= services_.size()) return E_FAIL;
    const Service& service = services_[known->second];
    std::vector<PropertyItem> items = {{"Description.ID", service.id.ServiceText()},
                                       {"Description.Name", service.name},
                                       {"Provider.Name", service.provider},
                                       {"Provider.NetworkName", network_name_}};
    return EnumerateProperties(GetOwner(), std::move(items), out);
  });
}

// The texts are gathered under the lock, and the enumerator then works on that list, whatever
// sections arrive later. Both maps are ordered, so the identifiers come by service_id and, within
// a service, by event_id.
STDMETHODIMP IGuideDataImpl::GetGuideProgramIDs(IEnumVARIANT** out) {
  return dshow::Guard([&] {
    std::scoped_lock lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& [service_id, programme] : programmes_) {
      for (const auto& [event_id, event] : programme.events()) ids.push_back(programme.IdOf(event_id).EventText());
    }
    return EnumerateStrings(GetOwner(), std::move(ids), out);
  });
}

STDMETHODIMP IGuideDataImpl::GetProgramProperties(VARIANT id, IEnumGuideDataProperties** out) {
  return GetEventProperties(id, DescribeProgram, out);
}

STDMETHODIMP IGuideDataImpl::GetScheduleEntryProperties(VARIANT id, IEnumGuideDataProperties** out) {
  return GetEventProperties(id, DescribeScheduleEntry, out);
}

// The common path of the programme and schedule entry queries, which differ only in `describe`.
// The text is parsed before the lock is taken; then the service is found and, within it, the
// event. Malformed text, an unknown service and an unknown event all give E_INVALIDARG.
HRESULT IGuideDataImpl::GetEventProperties(const VARIANT& id, DescribeEvent describe, IEnumGuideDataProperties** out) {
  if (FAILED(dshow::SetOut(out, nullptr))) return E_POINTER;
  if (id.vt != VT_BSTR || SysStringLen(id.bstrVal) > kMaxIdLength) return E_INVALIDARG;
  return dshow::Guard([&] {
    const std::optional<GuideId> parsed = ParseGuideId(platform::ToAnsi(dshow::Bstr::View(id.bstrVal)));
    std::scoped_lock lock(mutex_);
    const auto programme = parsed ? programmes_.find(parsed->service_id) : programmes_.end();
    if (programme == programmes_.end()) return E_INVALIDARG;
    const auto event = programme->second.events().find(parsed->event_id);
    if (event == programme->second.events().end()) return E_INVALIDARG;
    return EnumerateProperties(GetOwner(), describe(*parsed, event->second), out);
  });
}

void IGuideDataImpl::OnNIT(const SPL_TS::TSTableNIT& table) {
  std::scoped_lock lock(mutex_);
  // The exchange stores the new version and compares the old one in a single step, so a repeated
  // table costs nothing more. The initial kNoVersion lies outside the five bits of a DVB version
  // number, so the first table is always read.
  if (std::exchange(nit_version_, table.version_number) == table.version_number) return;
  SPL_TS::TSTableNIT_Descriptors digest;
  digest.Parse(table.network_descriptors);
  // A table without the descriptor leaves the earlier name in place.
  if (digest.HasDescriptor()) network_name_ = digest.network_name;
}

void IGuideDataImpl::OnSDT(const SPL_TS::TSTableSDT& table) {
  std::unique_lock lock(mutex_);
  const uint32_t old_version = std::exchange(sdt_version_, table.version_number);
  // The first table ever seen is not a change of version: events that arrived before it are kept.
  if (old_version != kNoVersion && old_version != sdt_version_) {
    services_.clear();
    programmes_.clear();
    acquired_ = false;
  }
  std::vector<GuideId> added;
  for (const auto& entry : table.entries) {
    const GuideId id{table.original_network_id, table.table_id_extension, entry.service_id};
    // Sections are repeated in the broadcast, so a service already listed is neither added nor
    // announced again.
    if (std::ranges::find(services_, id, &Service::id) != services_.end()) continue;
    SPL_TS::TSTableSDT_Descriptors digest;
    digest.Parse(entry.descriptors);
    services_.push_back({id, digest.service_name, digest.provider_name});
    added.push_back(id);
  }
  // A sink may call straight back into a query, which takes this mutex; it is not recursive, so
  // firing under the lock would deadlock. `added` is a local list and needs no lock.
  lock.unlock();
  for (const GuideId& id : added) FireServiceChanged(id.ServiceText());
}

void IGuideDataImpl::OnEIT(const SPL_TS::TSTableEIT& table) {
  std::unique_lock lock(mutex_);
  // The first section of a service creates its programme, which takes only the identifiers from
  // it; AddEvents then reads the events of every section, that first one included.
  const std::vector<GuideId> added =
      programmes_.try_emplace(table.table_id_extension, table).first->second.AddEvents(table);
  // Covers the services seen so far. `acquired_` lets the event fire once, until a new SDT version
  // resets it.
  const bool now_acquired =
      !acquired_ && std::ranges::all_of(programmes_, [](const auto& p) { return p.second.IsComplete(); });
  acquired_ |= now_acquired;
  lock.unlock();
  for (const GuideId& id : added) FireProgramChanged(id.EventText());
  if (now_acquired) FireGuideDataAcquired();
}

void IGuideDataImpl::FireServiceChanged(const std::string& id) const {
  const dshow::Variant text(FromAnsi(id));
  for (const auto& sink : container_.point().GetSinks()) sink->ServiceChanged(text);
}

// The same identifier names the programme and its schedule entry, so each sink is told of both.
void IGuideDataImpl::FireProgramChanged(const std::string& id) const {
  const dshow::Variant text(FromAnsi(id));
  for (const auto& sink : container_.point().GetSinks()) {
    sink->ProgramChanged(text);
    sink->ScheduleEntryChanged(text);
  }
}

void IGuideDataImpl::FireGuideDataAcquired() const {
  for (const auto& sink : container_.point().GetSinks()) sink->GuideDataAcquired();
}

}  // namespace DMX_IGD

/*
 * Implements the connection protocol that input and output pins share. Connect on an output pin
 * picks candidate types, and ReceiveConnection on an input pin takes the one offered; both end in
 * AttemptConnection, which records the peer, lets the subclass complete the work and undoes
 * everything on failure. Connecting and disconnecting run under the filter lock, while
 * fields_lock_ covers the peer, type and name for short reads from other threads.
 */
#include "dshow/pin.h"

#include "dshow/automation.h"
#include "dshow/enumerator.h"

namespace dshow {
namespace {

/// Whether a failed attempt says no more than "not this type".
bool IsPlainRefusal(HRESULT result) {
  return result == VFW_E_TYPE_NOT_ACCEPTED || result == VFW_E_NO_ACCEPTABLE_TYPES || result == E_FAIL ||
         result == E_INVALIDARG;
}

}  // namespace

CBasePin::CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring_view name)
    : Extends(PartOf{filter.GetOwner()}), filter_(filter), direction_(direction), name_(name) {}

STDMETHODIMP CBasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (!receiver) return E_POINTER;
  if (direction_ != PINDIR_OUTPUT) return E_UNEXPECTED;
  return Guard([&] {
    std::scoped_lock lock(filter_lock());
    if (const HRESULT result = CheckCanConnect(*receiver); FAILED(result)) return result;
    const CMediaType wanted = type ? CMediaType(*type) : CMediaType();
    // Only an open major or format type makes a pattern. A type whose subtype alone is GUID_NULL
    // is tried once, exactly as given.
    if (!wanted.IsPartiallySpecified()) return AttemptConnection(*receiver, wanted);

    // Ours go first, since only they carry the stream's format block.
    const HRESULT ours = TryTypesOf(*this, *receiver, wanted);
    if (SUCCEEDED(ours)) return ours;
    const HRESULT theirs = TryTypesOf(*receiver, *receiver, wanted);
    // The receiver's failure is returned only if it tells more than a plain refusal; otherwise the
    // one from our own types stands.
    return IsPlainRefusal(theirs) ? ours : theirs;
  });
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (direction_ != PINDIR_INPUT) return E_UNEXPECTED;
  return Guard([&] {
    std::scoped_lock lock(filter_lock());
    const HRESULT result = CheckCanConnect(*connector);
    return FAILED(result) ? result : AttemptConnection(*connector, *type);
  });
}

// Call with the filter lock held, so that neither the connection nor the filter's state changes
// before the attempt.
HRESULT CBasePin::CheckCanConnect(IPin& peer) {
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  return filter_.IsStopped() ? CheckConnect(peer) : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::CheckConnect(IPin& peer) {
  // Preset to our own direction, so a peer that fails to answer is refused like one of the same
  // direction.
  PIN_DIRECTION direction = direction_;
  peer.QueryDirection(&direction);
  return direction == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Tries the proposer's types in order until one connects. The first telling failure is kept: after
// VFW_E_TYPE_NOT_ACCEPTED, E_OUTOFMEMORY and E_FAIL, the result is E_OUTOFMEMORY.
HRESULT CBasePin::TryTypesOf(IPin& proposer, IPin& receiver, const CMediaType& pattern) {
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(proposer.EnumMediaTypes(types.Put()))) return failure;
  for (AM_MEDIA_TYPE* next = nullptr; types->Next(1, &next, nullptr) == S_OK;) {
    // Adopted at once, so that the type is freed on every way out of the loop body.
    const CMediaType type = AdoptMediaType(next);
    if (!type.MatchesPartial(pattern)) continue;
    const HRESULT result = AttemptConnection(receiver, type);
    if (SUCCEEDED(result)) return result;
    if (IsPlainRefusal(failure) && !IsPlainRefusal(result)) failure = result;
  }
  return failure;
}

HRESULT CBasePin::AttemptConnection(IPin& peer, const CMediaType& type) {
  // Compared with S_OK, because S_FALSE also means no and FAILED would let it pass.
  if (CheckMediaType(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // Recorded first, because a receiver may ask about the connection while it decides.
  SetConnection(&peer, type);
  const bool leads = direction_ == PINDIR_OUTPUT;
  // The output pin leads: this call runs the peer's whole side of the attempt before our own
  // CompleteConnect. An input pin is already inside that call and has nobody to ask.
  HRESULT result = leads ? peer.ReceiveConnection(this, &type) : S_OK;
  if (FAILED(result)) {
    // CompleteConnect has not run yet, so there is nothing for BreakConnect to undo.
    SetConnection(nullptr, {});
    return result;
  }
  result = Guard([&] { return CompleteConnect(peer); });
  if (FAILED(result)) {
    // The peer has already accepted and would otherwise stay connected to a pin that gave up. An
    // input pin just returns the failure, on which the leading pin clears its own record.
    if (leads) peer.Disconnect();
    // This reaches BreakConnect after a CompleteConnect that failed midway, so overrides must cope
    // with a half-made connection.
    EndConnection();
    return result;
  }
  connected_ = true;
  return S_OK;
}

STDMETHODIMP CBasePin::Disconnect() {
  std::scoped_lock lock(filter_lock());
  return filter_.IsStopped() ? EndConnection() : VFW_E_NOT_STOPPED;
}

// Call with the filter lock held. It goes by the recorded peer, not by connected_, so it also
// undoes an attempt that never finished.
HRESULT CBasePin::EndConnection() {
  if (!GetConnected()) return S_FALSE;
  connected_ = false;
  // Runs while the peer is still recorded, so a subclass can reach it. The record is cleared
  // afterwards even if this fails.
  const HRESULT result = Guard([&] { return BreakConnect(); });
  SetConnection(nullptr, {});
  return FAILED(result) ? result : S_OK;
}

void CBasePin::SetConnection(ComPtr<IPin> peer, CMediaType type) {
  // Swapped, so that the previous peer is released after the lock.
  std::scoped_lock lock(fields_lock_);
  std::swap(peer_, peer);
  std::swap(type_, type);
}

ComPtr<IPin> CBasePin::GetConnected() const {
  std::scoped_lock lock(fields_lock_);
  return peer_;
}

CMediaType CBasePin::CurrentMediaType() const {
  std::scoped_lock lock(fields_lock_);
  return type_;
}

std::wstring CBasePin::Name() const {
  std::scoped_lock lock(fields_lock_);
  return name_;
}

void CBasePin::SetName(std::wstring_view name) {
  std::scoped_lock lock(fields_lock_);
  name_ = name;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** out) {
  if (!out) return E_POINTER;
  *out = GetConnected().Detach();
  // The caller owns the reference in *out, which is null when there is no connection.
  return *out ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  *type = {};
  std::scoped_lock lock(fields_lock_);
  // Peer and type are read under one lock, so they belong to the same connection. The caller gets
  // a copy and must free its content.
  return peer_ ? Guard([&] { return SetOut(type, CMediaType(type_).Detach()); }) : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  *info = {.pFilter = ComPtr<IBaseFilter>(&filter_).Detach(), .dir = direction_};
  std::scoped_lock lock(fields_lock_);
  // Copies at most MAX_PIN_NAME - 1 characters and writes no terminator; the zeros from the
  // assignment above supply it. The caller must also release pFilter.
  name_.copy(info->achName, MAX_PIN_NAME - 1);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  return Guard([&] { return SetOut(id, TaskString(Name()).release()); });
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return Guard([&] { return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE; });
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  // Counts by asking until the answer is not S_OK, so a subclass must number its types from 0
  // without gaps: with types at 0 and 1, it asks for 0, 1 and 2 and returns 2.
  const auto count = [this] {
    int position = 0;
    for (CMediaType type; GetMediaType(position, type) == S_OK;) ++position;
    return position;
  };
  const auto fetch = [this](size_t position, AM_MEDIA_TYPE*& item) {
    CMediaType type;
    // The list may have shrunk since it was counted, so a missing position is reported, not
    // assumed away.
    if (GetMediaType(static_cast<int>(position), type) != S_OK) return false;
    item = CreateMediaType(type);
    return true;
  };
  return Enumerate(
      EnumSource<AM_MEDIA_TYPE*>{
          .owner = GetOwner(), .count = count, .fetch = fetch, .version = [this] { return type_version_.load(); }},
      out);
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality quality) {
  // Read once, so the pointer tested is the one called even if SetSink runs meanwhile. The sink is
  // told of this pin's filter, whoever sent the message.
  IQualityControl* const sink = quality_sink_;
  return sink ? sink->Notify(&filter_, quality) : E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* sink) {
  quality_sink_ = sink;
  return S_OK;
}

}  // namespace dshow

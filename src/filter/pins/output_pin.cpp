// The output pin's interfaces, connection and description.
#include "filter/pins/output_pin.h"

#include "dshow/guid_names.h"
#include "filter/allocators/sub_allocator.h"
#include "filter/demuxer_filter.h"
#include "filter/log.h"
#include "platform/system.h"
#include "spl/ts/pmt_descriptors.h"

namespace DMX {
namespace {

// Samples point into the input ring, so these only give the sink something to read.
constexpr LONG kNominalBufferCount = 200;
constexpr LONG kNominalBufferSize = 0xA0000;

}  // namespace

// The base name and the language are kept apart from the joined name, so that `UpdateLanguage`,
// `JoinProgram` and `TakeStream` can change one and rebuild the name with the other.
DemuxerPinOutput::DemuxerPinOutput(DemuxerFilter& filter, std::wstring_view name, const StreamIdentifier& id,
                                   uint32_t data_offset, const std::optional<LanguageCode>& language)
    : CDynamicOutputPin(filter, OutputNameWith(name, language)),
      filter_(filter),
      settings_(*filter.GetConfig()),
      log_context_(settings_.m_dwInstance),
      types_(log_context_),
      stream_info_(GetOwner(), id, data_offset),
      pid_map_(*this, filter.core()),
      stream_id_map_(*this, filter.core()),
      seeking_(GetOwner(), filter.input_pin(), filter.seek_dispatcher()),
      module_config_(GetOwner()),
      base_name_(name),
      language_(language) {}

HRESULT DemuxerPinOutput::NonDelegatingQueryInterface(REFIID iid, void** out) {
  // Both maps answer on every pin for its whole life. The first mapping settles the kind of input, and the core
  // refuses a mapping of the other kind from then on.
  if (iid == IID_IMPEG2PIDMap) {
    // The answer is ignored: the map is handed out even if the filter does not accept this kind.
    TakeCharge(iid);
    return dshow::GetInterface<IMPEG2PIDMap>(&pid_map_, out);
  }
  if (iid == IID_IMPEG2StreamIdMap) {
    TakeCharge(iid);
    return dshow::GetInterface<IMPEG2StreamIdMap>(&stream_id_map_, out);
  }
  if (iid == IID_IDemuxStreamInfo) return dshow::GetInterface<IDemuxStreamInfo>(&stream_info_, out);
  if (iid == IID_IMediaSeeking) return dshow::GetInterface<IMediaSeeking>(&seeking_, out);
  if (iid == IID_IMediaPosition) return filter_.QueryMediaPosition(out);
  if (iid == IID_IModuleConfig) return dshow::GetInterface<IModuleConfig>(&module_config_, out);
  return CDynamicOutputPin::NonDelegatingQueryInterface(iid, out);
}

bool DemuxerPinOutput::TakeCharge(REFIID map) {
  using Configuration = DemuxerFilter::Configuration;
  return filter_.SetStreamTypeConfigured(map == IID_IMPEG2PIDMap ? Configuration::kPidMap
                                                                 : Configuration::kStreamIdMap);
}

// S_FALSE is a refusal here, as connecting takes anything but S_OK for one.
HRESULT DemuxerPinOutput::CheckMediaType(const dshow::CMediaType& type) {
  LOG_DSHOW(kDebug, "Trying media type: major type: %s, sub type:  %s", GUID_NAME(type.majortype),
            GUID_NAME(type.subtype));
  return types_.Contains(type) ? S_OK : S_FALSE;
}

// The peer's own allocator is never asked for, because samples point into the input ring and
// foreign buffers would need a copy. The answer about blocking is kept for `Active`, which creates
// a queue only for a sink that may block.
HRESULT DemuxerPinOutput::DecideAllocator(IMemInputPin& peer, dshow::ComPtr<IMemAllocator>& allocator) {
  ALLOCATOR_PROPERTIES properties{};
  // As DirectShow's own output queues decide: a sink that never blocks needs no thread of its own to be fed.
  sink_never_blocks_ = peer.ReceiveCanBlock() == S_FALSE;
  HRESULT result = InitAllocator(allocator);
  if (SUCCEEDED(result)) result = DecideBufferSize(*allocator, properties);
  // Read-only, since the sink sees the ring's own bytes and a change made in place would alter the
  // input.
  if (SUCCEEDED(result)) result = peer.NotifyAllocator(allocator.get(), /*bReadOnly=*/TRUE);
  // A failed negotiation must not leave the caller with an allocator that the peer did not accept.
  if (FAILED(result)) allocator.Reset();
  return result;
}

HRESULT DemuxerPinOutput::InitAllocator(dshow::ComPtr<IMemAllocator>& allocator) {
  allocator = dshow::MakeCom<CSubAllocator>(filter_.GetInputAllocator());
  return S_OK;
}

HRESULT DemuxerPinOutput::DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& properties) {
  // Only the prefix that the caller asked for is kept; the other three values are replaced.
  properties = {kNominalBufferCount, kNominalBufferSize, 1, properties.cbPrefix};
  ALLOCATOR_PROPERTIES actual;
  return allocator.SetProperties(&properties, &actual);
}

HRESULT DemuxerPinOutput::BreakConnect() {
  // Delivery ends while the peer is still known, because `StopDelivery` asks it for its state and
  // may have to flush it.
  StopDelivery();
  return CDynamicOutputPin::BreakConnect();
}

// `IPin::Disconnect` undoes one side only, so both pins are told. The local reference keeps the
// peer alive throughout, and a second `StopDelivery` on the way through `BreakConnect` returns at
// once, as nothing is being delivered any more.
void DemuxerPinOutput::DisconnectFromPeer() {
  const auto peer = GetConnected();
  if (!peer) return;
  StopDelivery();
  peer->Disconnect();
  Disconnect();
}

// Delivery stops first. The maps are closed because clients may still hold them after the pin has
// left the list. The core is told last, and not at all when it started the removal itself.
void DemuxerPinOutput::Retire(bool detach_from_core) {
  DisconnectFromPeer();
  pid_map_.Close();
  stream_id_map_.Close();
  if (detach_from_core) filter_.core().DetachPin(&core_side_);
}

void DemuxerPinOutput::UpdateLanguage(const SPL_TS::TSTablePMT::PMTEntry& entry) {
  // The new entry is stored in either case and compared with the one before it, so a repeated PMT
  // costs only this comparison. An entry without descriptors is remembered too, but leaves the
  // name as it is.
  if (entry == std::exchange(pmt_entry_, entry) || entry.ES_info.empty()) return;
  SPL_TS::TSTablePMTDescriptors descriptors;
  descriptors.Parse(entry.ES_info);
  // A code that begins with a zero names nothing, and a pin that was made without a language gets none.
  if (const auto language = descriptors.Language(); language && (*language)[0] != 0) {
    std::scoped_lock lock(name_lock_);
    if (language_) {
      language_ = language;
      SetName(OutputNameWith(base_name_, language_));
    }
  }
  // Separate from the name: a pin made without a language still gets the code in its types. More
  // than 3 bytes are required, and the first 3 are the code.
  if (descriptors.subtitling.size() > std::tuple_size_v<LanguageCode>) {
    types_.SetSubtitleLanguage(std::span(descriptors.subtitling).first<std::tuple_size_v<LanguageCode>>());
  }
  // Reached for each changed entry that has descriptors, even if the name came out the same, and
  // after the name lock is released.
  filter_.OnPinsChanged();
}

void DemuxerPinOutput::JoinProgram(uint32_t program_number) {
  {
    std::scoped_lock lock(name_lock_);
    base_name_ = OutputNameInProgram(base_name_, program_number);
    SetName(OutputNameWith(base_name_, language_));
  }
  // Read, changed and written back, so that the other fields of the identifier survive.
  StreamIdentifier id = GetStreamIdentifier();
  id.program_number = program_number;
  SetStreamIdentifier(id);
  filter_.OnPinsChanged();
}

// Gives the existing pin another base name and identifier. The language stays, and is joined to
// the new name until `UpdateLanguage` brings another.
void DemuxerPinOutput::TakeStream(std::wstring_view name, const StreamIdentifier& id) {
  {
    std::scoped_lock lock(name_lock_);
    base_name_ = name;
    SetName(OutputNameWith(base_name_, language_));
  }
  SetStreamIdentifier(id);
  filter_.OnPinsChanged();
}

void DemuxerPinOutput::SetText(std::wstring_view text) { text_ = platform::ToAnsi(text); }

}  // namespace DMX

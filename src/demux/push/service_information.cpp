/*
 * Files the DVB tables of a transport stream under numeric keys in bounded stores, from which the
 * getters answer the host. SDT, NIT, TOT and TDT sections replace what their key held, while an
 * EIT section is stored and announced only if its version differs. Service names are not stored
 * but decoded from the SDT sections on request.
 */
#include "demux/push/service_information.h"

#include <initializer_list>

#include "demux/log.h"
#include "platform/text.h"
#include "spl/ts/si_descriptors.h"
#include "spl/ts/si_tables.h"

namespace DMX::PUSH {
namespace {

// Packs the networks, then table_id_extension, in 16 bits apiece, and table_id and section_number
// in 8 each. Network 1, extension 2, table_id 0x42 and section 0 give 0x000100024200. Two networks
// fill the 64 bits; a third would push the first out.
uint64_t KeyOf(const SPL_TS::TSTable& table, std::initializer_list<uint16_t> networks = {}) {
  uint64_t key = 0;
  for (const uint16_t id : networks) key = key << 16 | id;
  return ((key << 16 | table.table_id_extension) << 8 | table.table_id) << 8 | table.section_number;
}

/// ISO/IEC 8859-5.
wchar_t FromCyrillic(uint8_t byte) {
  if (byte <= 0xA0 || byte == 0xAD) return byte;
  if (byte == 0xF0) return L'\u2116';
  if (byte == 0xFD) return L'\u00A7';
  // The remaining bytes run parallel to Unicode: 0xB0 becomes U+0410.
  return static_cast<wchar_t>(byte - 0xA1 + 0x0401);
}

/// Of the character tables of EN 300 468, Annex A, only the Cyrillic one is decoded; other bytes stay as they are.
std::wstring Widen(std::string_view name) {
  constexpr char kCyrillicSelector = 0x01;
  const bool cyrillic = name.starts_with(kCyrillicSelector);
  std::wstring wide;
  // The selector byte is no part of the name. Taking bytes as uint8_t keeps those from 0x80 up
  // from turning negative.
  for (const uint8_t byte : name.substr(cyrillic ? 1 : 0)) wide += cyrillic ? FromCyrillic(byte) : wchar_t{byte};
  return wide;
}

// An invalid table yields an empty span, which then replaces the stored time, so the getter
// returns the same as when none has come.
std::span<const uint8_t> BytesIfValid(const SPL_TS::TSTable& table) {
  return table.IsValid() ? table.GetSection() : std::span<const uint8_t>();
}

}  // namespace

void ServiceInformation::OnSDT(const SPL_TS::TSTableSDT& sdt) {
  sdt_.Put(KeyOf(sdt, {sdt.original_network_id}), sdt.GetSection());
}
void ServiceInformation::OnNIT(const SPL_TS::TSTableNIT& nit) { nit_.Put(KeyOf(nit), nit.GetSection()); }
void ServiceInformation::OnTOT(const SPL_TS::TSTable& tot) { time_.Put(SPL_TS::TableId::kTOT, BytesIfValid(tot)); }
void ServiceInformation::OnTDT(const SPL_TS::TSTable& tdt) { time_.Put(SPL_TS::TableId::kTDT, BytesIfValid(tdt)); }

void ServiceInformation::OnEIT(const SPL_TS::TSTableEIT& eit) {
  // The store's lock is released on return, so the callback below may call the getters. A section
  // that was evicted counts as new when it comes again.
  if (!eit_.PutIfNewVersion(KeyOf(eit, {eit.original_network_id, eit.transport_stream_id}), eit.GetSection())) return;
  LOG_PUSH(kVerbose,
           "New EIT section detected: table_id %d, service_id %d, version_number %d, current_next_indicator %d, "
           "section_number %d",
           eit.table_id, eit.table_id_extension, eit.version_number, eit.current_next_indicator, eit.section_number);
  const std::string event = platform::Format(
      R"({"event":{"id":%u,"name":"DMX_NEW_EIT_DETECTED"},"description":"New EIT section detected","data":)"
      R"({"table_id":%d,"service_id":%d,"version_number":%d,"section_number":%d,"current_next_indicator":%d}})",
      DMX_NEW_EIT_DETECTED, eit.table_id, eit.table_id_extension, eit.version_number, eit.section_number,
      eit.current_next_indicator);
  callback_.OnEvent(DMX_NEW_EIT_DETECTED, event.c_str());
}

std::vector<uint8_t> ServiceInformation::GetTOT() const { return time_.Get(SPL_TS::TableId::kTOT); }
std::vector<uint8_t> ServiceInformation::GetTDT() const { return time_.Get(SPL_TS::TableId::kTDT); }

void ServiceInformation::GetServiceNames(std::map<uint64_t, std::wstring>& names) const {
  // This walks a copy, so parsing does not hold up the thread that stores sections.
  for (const auto& [key, section] : GetSdtEntries()) {
    SPL_TS::TSTableSDT sdt;
    sdt.SetSection(section);
    for (const auto& service : sdt.entries) {
      SPL_TS::TSTableSDT_Descriptors digest;
      digest.Parse(service.descriptors);
      // The map is not cleared first, and a service_id found twice keeps the name read last.
      if (digest.HasDescriptor()) names[service.service_id] = Widen(digest.service_name);
    }
  }
}

}  // namespace DMX::PUSH

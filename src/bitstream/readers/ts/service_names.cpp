/*
 * Copies the provider and service names of the SDT into the matching PMTs. The way there goes
 * through two ids: the PAT gives the transport_stream_id, and the NIT entry for that stream gives
 * the original_network_id. Together they are the key of the SDT. Any step that finds nothing ends
 * the attempt, and a later call takes it up again.
 */
#include "bitstream/readers/ts/service_names.h"

#include "bitstream/common/dvb_text.h"
#include "bitstream/mpeg2s/dvb/naming_descriptors.h"
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"

namespace bitstream::stream_reader::ts {
namespace {

using Psi = ProgramSpecificInformation;

std::optional<uint16_t> FindStreamId(const Psi& psi) {
  const auto sections = psi.pat.current.All<ProgramAssociationSection>();
  if (sections.empty()) return std::nullopt;
  return sections.front()->transport_stream_id;
}

std::optional<uint16_t> FindNetworkId(const Psi& psi, uint16_t stream_id) {
  for (const auto& [key, table] : psi.nit[Psi::kActual]) {
    for (const auto* section : table.current.All<NetworkInformationSection>()) {
      for (const TransportStreamEntry& entry : section->elements) {
        // The first entry for the stream decides, whichever network's table it is in.
        if (entry.transport_stream_id == stream_id) return entry.original_network_id;
      }
    }
  }
  return std::nullopt;
}

void NameProgram(Psi& psi, const ServiceDescriptionSection::Service& service) {
  const auto* names = FindDescriptor<ServiceDescriptor>(service.descriptors);
  // In DVB the service_id equals the program_number, so it serves as the key of the PMT.
  const auto program = psi.pmt.find({service.service_id});
  if (!names || program == psi.pmt.end()) return;
  // The names go into the first section of the current version only.
  if (auto* pmt = program->second.current.Get<ProgramMapSection>(0)) {
    pmt->service_provider_name = DecodeDvbText(names->service_provider_name);
    pmt->service_name = DecodeDvbText(names->service_name);
  }
}

}  // namespace

void ServiceNames::UpdateServiceNames(Psi& psi) {
  // An id once found is not looked up again here.
  if (!transport_stream_id_) transport_stream_id_ = FindStreamId(psi);
  if (!transport_stream_id_) return;
  if (!original_network_id_) original_network_id_ = FindNetworkId(psi, *transport_stream_id_);
  if (!original_network_id_) return;

  const auto sdt = psi.sdt[Psi::kActual].find({*original_network_id_, *transport_stream_id_});
  if (sdt == psi.sdt[Psi::kActual].end()) return;
  for (const auto* section : sdt->second.current.All<ServiceDescriptionSection>()) {
    for (const auto& service : section->services) NameProgram(psi, service);
  }
}

}  // namespace bitstream::stream_reader::ts

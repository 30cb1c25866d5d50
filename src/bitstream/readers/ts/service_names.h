// Copies the names of a transport stream's own services from its SDT into its PMTs.
#pragma once

#include "bitstream/mpeg2s/psi/psi_collection.h"

namespace bitstream::stream_reader::ts {

class ServiceNames {
 public:
  /// Does nothing until the PAT and the NIT have told which SDT is this stream's.
  void UpdateServiceNames(ProgramSpecificInformation& psi);

 private:
  // Each is learned once.
  std::optional<uint16_t> transport_stream_id_;
  std::optional<uint16_t> original_network_id_;
};

}  // namespace bitstream::stream_reader::ts

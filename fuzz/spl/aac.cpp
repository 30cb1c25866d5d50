// Fuzzes the ADTS parser and probe, and the AudioSpecificConfig.
#include "fuzz/spl/codec_family.h"
#include "spl/aac/audio_specific_config.h"
#include "spl/aac/stream.h"
#include "spl/aac/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_AAC;
  fuzz::Process<AACParser, AACParserConsumer, AACStream>({data, size});
  AACStreamDescriptor descriptor;
  // One descriptor serves all four probes, so the later ones start from what the earlier ones
  // left.
  for (bool flag : {false, true}) {
    for (bool at_end : {false, true}) fuzz::Probe(descriptor, {data, size}, flag, at_end);
  }
  // Only a config that parsed is written back; the bytes are dropped, as just the writing is
  // tested.
  if (AACAudioSpecificConfig config; config.Parse(data, size)) config.ToBytes();
  return 0;
}

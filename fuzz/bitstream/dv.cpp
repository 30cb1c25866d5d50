// A DV header section, and a VAUX section where a DIF sequence has it.
#include "bitstream/dv/sections.h"
#include "exercise.h"
#include "logging/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  DvHeaderSection header;
  BitstreamContext context = ReadContext({data, size});
  header.Read(context);
  fuzz::Exercise(header);

  DvVauxSection vaux;
  SkipBits(context, 8 * dv_section_size(kDvSubcode));
  const size_t left = BytesLeft(context);
  if (vaux.Read(context) == kOk && left - BytesLeft(context) != dv_section_size(kDvVaux)) std::abort();
  fuzz::Exercise(vaux);
  return 0;
}

// What follows the header of an MPEG-1 audio frame: the CRC word and the audio data of Layer II (ISO/IEC 11172-3,
// 2.4.1.6). Nothing is decoded or kept: a read only shows that the data fit, and a write emits silence.
//
// All of these go by the header's derived values.
#pragma once

#include "bitstream/mpeg1a/headers.h"

namespace bitstream {

/// The CRC word is skipped, and written as zeros. Of Layers I and III nothing more is coded.
Result mpeg1a_audio_data_read(BitstreamContext& context, const mpeg1a_header* header);
Result mpeg1a_audio_data_write(BitstreamContext& context, const mpeg1a_header* header);

/// Only the stereo and dual channel modes are coded. `kBadData` when the data, or the output, are too short.
Result mpeg1a_layer2_data_read(BitstreamContext& context, const mpeg1a_header* header);
Result mpeg1a_layer2_data_size(BitstreamContext& context, const mpeg1a_header* header);
Result mpeg1a_layer2_data_write(BitstreamContext& context, const mpeg1a_header* header);

}  // namespace bitstream

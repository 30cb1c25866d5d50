// Tells from a PMT what each of its elementary streams carries.
#pragma once

#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_table.h"

namespace bitstream::stream_reader::ts {

/// Sets `payload_kind` and `format` of every element. `pat` is the current PAT.
void ClassifyElements(ProgramMapSection& pmt, const PsiTableVersion& pat);

/// Video if any element of the classified PMT is video or a still image, else audio if any is, else other.
MediaClass ClassOfProgram(const PsiTableVersion& pmt);

/// `FORMAT_DVB_TTX` for a teletext descriptor, and so on; 0 for one that does not tell the format of private data.
MediaFormat PrivateDataFormat(const Descriptor& descriptor);

bool FindT2miDescriptor(const DescriptorList& descriptors);

}  // namespace bitstream::stream_reader::ts

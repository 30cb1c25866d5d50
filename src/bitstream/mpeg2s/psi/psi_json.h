// The JSON form of a collection of tables.
//
//   "PAT", "PMT", "CAT", "TSDT"     arrays of sections
//   "NIT", "SDT"                    {"actual": [entry...], "other": [entry...]}
//   "EIT"                           {"pf": the same, "schedule": the same}
//   "BAT", "AIT"                    arrays of entries
//   "TDT", "TOT"                    one section
//
// An entry is a sub-table: its keys, such as "network_id", and its sections under "sub_table".
#pragma once

#include "bitstream/mpeg2s/psi/psi_collection.h"

namespace bitstream {

/// Adds the current tables that `table_mask` selects to the context's JSON object, leaving out any section that
/// fails. `kNotImplemented` unless the mode is JSON write.
Result PsiToJsonTree(BitstreamContext& context, const ProgramSpecificInformation& psi);

/// Adds the tables in the context's JSON value to those in `psi`, skipping all that is out of place.
/// `kNullArgument` unless there is a context in JSON read.
Result ReadPsiFromJson(BitstreamContext* context, ProgramSpecificInformation& psi);

}  // namespace bitstream

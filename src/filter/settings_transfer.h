// Copies the settings and statistics that people work with between a configuration object and a record.
#pragma once

#include "demux/config.h"
#include "modconfig/interfaces.h"

namespace DMX {

/// Stops at the first failure. The record's other fields are left alone.
HRESULT ReadSettings(IModuleConfig* config, QConfigExt* settings);

/// Sets and applies the writable ones among the fields that `ReadSettings` fills. Stops at the first failure.
HRESULT WriteSettings(IModuleConfig* config, const QConfigExt* settings);

}  // namespace DMX

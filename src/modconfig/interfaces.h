// The configuration interfaces, as hosts see them and as `dshow::Extends` needs to know them.
#pragma once

#include "dshow/interfaces.h"
#include "filter/vpushflt.h"

DSHOW_INTERFACE_PARENT(IModuleConfig, IPersistStream);
DSHOW_INTERFACE_PARENT(IModuleConfigEx, IModuleConfig);

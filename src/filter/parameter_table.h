// The filter's parameters: which id, under which name, stands for which field of the settings.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "demux/config.h"
#include "demux/core_settings.h"
#include "modconfig/module_config.h"

namespace DMX {

struct Parameter {
  template <class... Types>
  using MemberOf = std::variant<Types QConfigExt::*...>;
  using Field =
      MemberOf<bool, uint32_t, int64_t, E_STREAM_TYPE, PUSH::QConfig::EModeMediaTime, PUSH::QConfig::E_TIME_ADJUST_MODE,
               PUSH::QConfig::SCTE35PtsAdjustmentMode, std::optional<std::wstring>>;

  ModuleConfig::ParamInfo info;
  Field field;
};

/// The row of an id; throws `std::out_of_range` for one that is not in the table.
const Parameter& ParameterOf(const GUID& id);
/// The row bound to the field of a core setting. Each has one.
const Parameter& ParameterOf(const CoreSetting& setting);

/// A configuration object that has the filter's parameters.
class ModuleConfigParam : public ModuleConfig::CModuleConfigImpl<QConfigExt> {
 protected:
  ModuleConfigParam(const CLSID& class_id, uint32_t version) : CModuleConfigImpl(class_id, version) {
    BuildParameterTable();
  }

 private:
  void BuildParameterTable();
};

}  // namespace DMX

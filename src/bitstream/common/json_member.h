// Looks a member up in a JSON value that may be anything.
#pragma once

#include <rapidjson/document.h>

#include <string_view>

namespace bitstream {

/// Null unless `object` is an object with that member.
inline rapidjson::Value* FindJsonMember(rapidjson::Value* object, std::string_view name) {
  if (!object || !object->IsObject()) return nullptr;
  const auto member = object->FindMember(rapidjson::Value(rapidjson::StringRef(name.data(), name.size())));
  return member - object->MemberEnd() == 0 ? nullptr : &member->value;  // Its operator== is ambiguous in C++20.
}

}  // namespace bitstream

#include "bitstream/mpeg2s/psi/psi_json.h"

#include <rapidjson/document.h>

#include <string_view>

#include "bitstream/common/json_member.h"
#include "bitstream/mpeg2s/psi/psi_kinds.h"
#include "bitstream/registry/section_factory.h"

namespace bitstream {
namespace {

using Psi = ProgramSpecificInformation;
using rapidjson::Value;

constexpr char kSubTable[] = "sub_table";
constexpr char kTableId[] = "table_id";

/// The PMTs are keyed, yet stand in one flat array.
bool HasEntries(const PsiKind& kind) { return kind.place.maps && kind.bit != kTablePmt; }

/// In the order of the JSON's members, which open with the PAT and the PMT.
void ForEachJsonKind(auto&& action) {
  for (const bool mandatory : {true, false}) {
    for (const PsiKind& kind : PsiKinds()) {
      if (kind.json_path && HasTables(kMandatoryTables, kind.bit) == mandatory) action(kind);
    }
  }
}

/// Removes the first name from a path such as "/EIT/pf/other".
std::string_view TakeName(std::string_view& path) {
  const std::string_view name = path.substr(1, path.find('/', 1) - 1);
  path.remove_prefix(name.size() + 1);
  return name;
}

/// A context like `outer` that stands on `node`.
BitstreamContext At(const BitstreamContext& outer, Value& node) {
  BitstreamContext inner = outer;
  inner.json_value = &node;
  inner.array_indexed = false;
  return inner;
}

class TreeWriter {
 public:
  TreeWriter(const BitstreamContext& context, const Psi& psi)
      : context_(context), allocator_(*context.json_allocator), psi_(psi) {}

  void Write(const PsiKind& kind) {
    if (HasEntries(kind)) {
      Value entries = Entries(kind);
      if (!entries.Empty()) Store(kind.json_path, entries);
      return;
    }
    Value sections = Sections(kind.CurrentSections(psi_));
    if (kind.place.latest) {
      if (!sections.Empty()) Store(kind.json_path, *sections.Begin());
    } else if (kind.place.table ? !(psi_.*kind.place.table).current.sections.empty() : !psi_.pmt.empty()) {
      Store(kind.json_path, sections);
    }
  }

 private:
  Value Sections(const std::vector<Section*>& sections) {
    Value array(rapidjson::kArrayType);
    for (Section* section : sections) {
      Value object(rapidjson::kObjectType);
      BitstreamContext inner = At(context_, object);
      if (section->Visit(inner) == kOk) array.PushBack(object, allocator_);
    }
    return array;
  }

  Value Entries(const PsiKind& kind) {
    Value entries(rapidjson::kArrayType);
    unsigned table_id = kind.table_id;
    for (const PsiTableMap& map : kind.Maps(psi_)) {
      for (const auto& [key, table] : map) {
        if (!table.current.sections.empty()) entries.PushBack(Entry(kind, table_id, key, table.current), allocator_);
      }
      ++table_id;
    }
    return entries;
  }

  Value Entry(const PsiKind& kind, unsigned table_id, const PsiKey& key, const PsiTableVersion& version) {
    Value entry(rapidjson::kObjectType);
    for (size_t level = 0; level < key.size(); ++level) {
      const char* name = kind.section_class.key_names[level];
      if (name) entry.AddMember(rapidjson::StringRef(name), unsigned{key[level]}, allocator_);
    }
    if (kind.table_id_count > 1) entry.AddMember(kTableId, table_id, allocator_);
    entry.AddMember(kSubTable, Sections(version.All<Section>()), allocator_);
    return entry;
  }

  /// Moves `value` to the path, creating the objects on the way.
  void Store(std::string_view path, Value& value) {
    Value* node = context_.json_value;
    while (!path.empty()) {
      const std::string_view name = TakeName(path);
      if (!node->IsObject()) node->SetObject();
      if (!FindJsonMember(node, name)) {
        node->AddMember(rapidjson::StringRef(name.data(), name.size()), Value(), allocator_);
      }
      node = FindJsonMember(node, name);
    }
    node->Swap(value);
  }

  const BitstreamContext& context_;
  rapidjson::Document::AllocatorType& allocator_;
  const Psi& psi_;
};

class TreeReader {
 public:
  TreeReader(const BitstreamContext& context, Psi& psi) : context_(context), psi_(psi) {}

  void Read(const PsiKind& kind) {
    Value* node = context_.json_value;
    for (std::string_view path = kind.json_path; !path.empty();) node = FindJsonMember(node, TakeName(path));

    if (kind.place.latest) {
      if (auto section = node ? Take(kind, *node) : nullptr) psi_.*kind.place.latest = std::move(section);
    } else if (kind.place.table) {
      Append(kind, node, psi_.*kind.place.table);
    } else if (HasEntries(kind)) {
      for (Value& entry : Elements(node)) ReadEntry(kind, entry);
    } else {
      for (Value& object : Elements(node)) ReplaceTable(kind, object);
    }
  }

 private:
  static std::span<Value> Elements(Value* array) {
    return array && array->IsArray() ? std::span(array->Begin(), array->Size()) : std::span<Value>();
  }

  static std::optional<uint16_t> Key(Value& entry, const char* name) {
    const Value* key = FindJsonMember(&entry, name);
    if (!key || !key->IsInt()) return std::nullopt;
    return static_cast<uint16_t>(key->GetInt());
  }

  /// The section that the caller will store; null unless `object` is one of the kind's class.
  std::shared_ptr<Section> Take(const PsiKind& kind, Value& object) {
    if (!object.IsObject()) return nullptr;
    BitstreamContext inner = At(context_, object);
    std::shared_ptr<Section> section = CreateSection(inner);
    if (!section || !kind.Accepts(*section)) return nullptr;
    psi_.table_mask |= kind.bit;
    return section;
  }

  void Append(const PsiKind& kind, Value* array, PsiTable& table) {
    for (Value& object : Elements(array)) {
      if (auto section = Take(kind, object)) AddSection(table.current, std::move(section));
    }
  }

  void ReplaceTable(const PsiKind& kind, Value& object) {
    const std::shared_ptr<Section> section = Take(kind, object);
    if (!section) return;
    PsiTable& table = kind.Maps(psi_).front()[kind.section_class.key(*section)];
    table = {};
    AddSection(table.current, section);
  }

  void ReadEntry(const PsiKind& kind, Value& entry) {
    PsiKey key{};
    for (size_t level = 0; level < key.size() && kind.section_class.key_names[level]; ++level) {
      const std::optional<uint16_t> value = Key(entry, kind.section_class.key_names[level]);
      if (!value) return;
      key[level] = *value;
    }
    const int table_id = kind.table_id_count > 1 ? Key(entry, kTableId).value_or(0) : kind.table_id;
    if (table_id < kind.table_id) return;
    Value* sections = FindJsonMember(&entry, kSubTable);
    // An application type is recorded even without sections.
    if (!(sections && sections->IsArray()) && kind.bit != kTableAit) return;
    Append(kind, sections, kind.Maps(psi_)[(table_id - kind.table_id) % kind.table_id_count][key]);
  }

  const BitstreamContext& context_;
  Psi& psi_;
};

}  // namespace

Result PsiToJsonTree(BitstreamContext& context, const Psi& psi) {
  if (context.mode != VisitMode::kJsonWrite) return kNotImplemented;
  TreeWriter writer(context, psi);
  ForEachJsonKind([&](const PsiKind& kind) {
    if (kind.IsShownBy(psi)) writer.Write(kind);
  });
  return kOk;
}

Result ReadPsiFromJson(BitstreamContext* context, Psi& psi) {
  if (!context || context->mode != VisitMode::kJsonRead) return kNullArgument;
  TreeReader reader(*context, psi);
  ForEachJsonKind([&](const PsiKind& kind) { reader.Read(kind); });
  return kOk;
}

}  // namespace bitstream

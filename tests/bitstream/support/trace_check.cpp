/*
 * Collects header fields by running their syntax in a measuring pass with TraceCheck as the
 * observer, then walks them in step with ffmpeg's trace of the file. Add must therefore be called
 * in stream order before FirstDifference, which reports the first mismatch as text.
 */
#include "bitstream/support/trace_check.h"

#include "bitstream/common/annexb.h"
#include "support/tools.h"

namespace test {
namespace {

std::string BareName(std::string_view name) {
  // Without a '>' or '.', find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  name = name.substr(name.find_last_of(">.") + 1);
  return std::string(name.substr(0, name.find('[')));
}

}  // namespace

std::vector<Bytes> SplitUnits(ByteSpan stream, bool mpeg2) {
  using namespace bitstream;
  std::vector<Bytes> units;
  const AnnexBCallback keep = [](void* user, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t, uint32_t) {
    static_cast<std::vector<Bytes>*>(user)->emplace_back(unit, unit + size);
    return kOk;
  };
  const AnnexBPtr splitter = mpeg2 ? AnnexBCreateMpeg2(keep, &units, 0) : AnnexBCreate(keep, &units, 0, false);
  AnnexBPush(splitter.get(), stream.data(), stream.size(), 0);
  // The null push marks the end of the stream, so that the last unit, which no start code follows,
  // is handed out too.
  AnnexBPush(splitter.get(), nullptr, 0, 0);
  return units;
}

Bytes JoinUnits(const std::vector<Bytes>& units) {
  Bytes stream;
  for (const Bytes& unit : units) {
    Append(stream, Hex("00000001"));
    Append(stream, unit);
  }
  return stream;
}

void TraceCheck::Add(const std::function<void(bitstream::CodecPass&)>& syntax) {
  bitstream::BitstreamContext context;
  bitstream::CodecPass pass(context, bitstream::CodecPass::Mode::kMeasure, {"", false}, this);
  syntax(pass);
}

void TraceCheck::OnField(std::string_view name, int64_t value) { fields_.emplace_back(BareName(name), value); }

std::string TraceCheck::FirstDifference(const std::string& path, const TraceNames& names) const {
  struct Traced {
    std::string place;
    std::string name;
    int64_t value;
  };
  std::vector<Traced> traced;
  // Holds each name that occurs in the trace. It must be complete before the comparison starts,
  // because fields of ours that ffmpeg never traces are skipped by it.
  std::set<std::string> compared;
  size_t count = 0;
  for (const TracedHeader& header : TraceHeaders(path)) {
    const std::string place = "header " + std::to_string(count++) + " (" + header.title + "), ";
    for (const auto& [full_name, value] : header.fields) {
      std::string name = BareName(full_name);
      // Ignored names are looked up before aliases apply, so they are ffmpeg's names.
      if (names.ignored.contains(name)) continue;
      if (names.aliases.contains(name)) name = names.aliases.at(name);
      compared.insert(name);
      traced.push_back({place + full_name, name, value});
    }
  }
  // An empty trace would leave nothing to compare and pass as equal.
  if (traced.empty()) return "ffmpeg traced nothing";

  auto theirs = traced.begin();
  for (const auto& [name, value] : fields_) {
    if (!compared.contains(name)) continue;
    const std::string ours = "we have " + name + " = " + std::to_string(value);
    if (theirs == traced.end()) return ours + " after the end of the trace";
    if (theirs->name != name || theirs->value != value) {
      return theirs->place + " = " + std::to_string(theirs->value) + ", but " + ours;
    }
    ++theirs;
  }
  return theirs == traced.end() ? "" : "we end before " + theirs->place;
}

}  // namespace test

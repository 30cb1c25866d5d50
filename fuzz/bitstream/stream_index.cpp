// The video index, given any frames and any rates to analyse: it must end, and write JSON that a writer accepts.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "bitstream/readers/stream_index.h"

namespace {

/// Takes values from the front of the input; zeros once it runs out.
class Draw {
 public:
  explicit Draw(std::span<const uint8_t> input) : input_(input) {}

  template <typename T>
  T Next() {
    T value{};
    const size_t size = std::min(sizeof value, input_.size());
    std::memcpy(&value, input_.data(), size);
    input_ = input_.subspan(size);
    return value;
  }
  bool empty() const { return input_.empty(); }

 private:
  std::span<const uint8_t> input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  Draw draw({data, size});
  index::VideoIndex index(FORMAT_AVC, INT64_MAX);
  index.enabled = true;
  const auto rates = std::array{draw.Next<double>(), draw.Next<double>(), draw.Next<double>()};
  while (!draw.empty() && index.frames().size() < 1000) {
    const auto flags = draw.Next<uint8_t>();
    VideoFormatInfo format{.rate_num = draw.Next<uint32_t>(), .rate_den = draw.Next<uint32_t>()};
    format.luma_depth = draw.Next<uint8_t>();
    format.chroma_format = draw.Next<uint8_t>();
    const PictureInfo picture{.type = static_cast<PictureType>(draw.Next<uint8_t>() & 7),
                              .field_mode = static_cast<FieldMode>(draw.Next<uint8_t>() & 3),
                              .flags = draw.Next<uint32_t>(),
                              .unit_size = draw.Next<uint32_t>()};
    index.AddFrame(flags & 1, format, picture, draw.Next<int64_t>(), draw.Next<int64_t>());
  }
  index.AnalyseRates(rates[0], rates[1], rates[2]);
  if (index.rate_points().size() > index::VideoIndex::kMaxRatePoints + 1) std::abort();

  rapidjson::Document document;
  index.ToJson(document, document.GetAllocator());
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  if (!document.Accept(writer)) std::abort();  // NaN or infinity in a number.
  return 0;
}

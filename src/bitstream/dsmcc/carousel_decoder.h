// Rebuilds the files and streams of an object carousel (TR 101 202, HbbTV) from its sections.
#pragma once

#include <map>
#include <string>

#include "bitstream/dsmcc/biop_decoder.h"
#include "bitstream/dsmcc/biop_objects.h"
#include "bitstream/dsmcc/carousel_info.h"
#include "bitstream/dsmcc/download_messages.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

class DsmccClient {
 public:
  virtual Result ProcessSection(std::shared_ptr<Section> section) = 0;

 protected:
  ~DsmccClient() = default;
};

/// For one version of one carousel: it follows no updates. It has no lock, and calls back inside `ProcessSection`.
class HbbtvCarouselDecoder : public DsmccClient {
 public:
  using ObjectKey = std::vector<uint8_t>;

  /// Of a module once inflated. The blocks of a larger one are counted and give `kNotImplemented`.
  static constexpr uint32_t kMaxModuleSize = 0x10000;
  static constexpr Result kNoRootDirectory = 0x8000000E;
  /// Every module is complete, and none held the service gateway.
  static constexpr Result kGatewayMissing = 0x8000000F;

  /// Objects come as soon as they are whole. Their paths follow when every module is, and then `OnCompleted`.
  class Callback {
   public:
    virtual void OnFile(HbbtvCarouselDecoder& decoder, const ObjectKey& key, const std::vector<uint8_t>& content) = 0;
    virtual void OnStream(HbbtvCarouselDecoder& decoder, const ObjectKey& key,
                          std::shared_ptr<HbbtvBiopStreamMessage> stream) = 0;
    virtual void OnStreamEvent(HbbtvCarouselDecoder& decoder, const ObjectKey& key,
                               std::shared_ptr<HbbtvBiopStreamEventMessage> event) = 0;
    /// `path` starts with "/" and never leads out of the carousel.
    virtual void OnObjectPath(HbbtvCarouselDecoder& decoder, const ObjectKey& key, const char* path) = 0;
    virtual void OnCompleted(HbbtvCarouselDecoder& decoder) = 0;

   protected:
    ~Callback() = default;
  };

  struct ModuleCompression {
    bool tooLarge = false;
    uint32_t size = 0;
    bool compressed = false;
  };

  /// `callback` may be null.
  explicit HbbtvCarouselDecoder(Callback* callback) : callback_(callback) {}
  virtual ~HbbtvCarouselDecoder() = default;

  /// `kNotEnoughData` for a block that completes no object. After a failure it goes on with the next section.
  Result ProcessSection(std::shared_ptr<Section> section) override;

  static ModuleCompression GetModuleCompression(const DownloadInfoIndication::Module& module,
                                                const HbbtvBiopModuleInfo& info);

 private:
  enum class Awaited { kServerInitiate, kModuleList, kGateway, kModules, kNothing };
  /// Keys are unique only within a module.
  using ObjectId = std::pair<uint16_t, ObjectKey>;
  struct Walk;

  struct ModuleEntry {
    uint32_t module_size = 0;
    uint8_t module_version = 0;
    bool tooLarge = false;
    uint16_t nextBlock = 0;
    HbbtvBiopDecoder collector;

    bool IsComplete() const { return collector.received() >= module_size; }
  };

  Result OnServerInitiate(const DownloadServerInitiate& message);
  Result OnModuleList(const DownloadInfoIndication& message);
  Result AddModule(const DownloadInfoIndication::Module& module);
  Result OnBlock(const DownloadDataBlock& block);
  Result Collect(ModuleEntry& entry, const DownloadDataBlock& block);
  void DispatchObject(uint16_t module_id, const std::shared_ptr<BiopMessage>& message);
  void AddDirectory(uint16_t module_id, std::shared_ptr<HbbtvBiopDirectoryMessage> directory);
  Result Finish();
  void Complete();
  Result BuildPaths(const HbbtvBiopDirectoryMessage* directory, Walk& walk);

  Callback* const callback_;
  Awaited awaited_ = Awaited::kServerInitiate;
  uint16_t gateway_module_ = 0;
  std::map<uint16_t, ModuleEntry> modules_;
  size_t incomplete_modules_ = 0;
  std::map<ObjectId, std::shared_ptr<HbbtvBiopDirectoryMessage>> directories_;
  std::shared_ptr<HbbtvBiopDirectoryMessage> root_;
  std::vector<uint8_t> window_ = std::vector<uint8_t>(4096);
};

}  // namespace bitstream

// What detection found out about a stream; output media types are built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace SPL {

/// Holds the codec's configuration bytes. A copy takes them only from a valid descriptor, and never the probe end.
class BaseStreamDescriptor {
 public:
  BaseStreamDescriptor() = default;
  BaseStreamDescriptor(const BaseStreamDescriptor& other) { *this = other; }
  BaseStreamDescriptor& operator=(const BaseStreamDescriptor& other);
  virtual ~BaseStreamDescriptor() = default;

  virtual bool IsValid() const { return valid_; }
  /// Drops the bytes and the valid flag.
  virtual void Reset();
  /// Replaces the bytes by a copy of `data`, or by zeros if that is null. The valid flag stays.
  virtual void SetData(const uint8_t* data, uint32_t size);
  virtual std::unique_ptr<BaseStreamDescriptor> Clone() const { return std::make_unique<BaseStreamDescriptor>(*this); }

  std::span<const uint8_t> GetData() const { return data_; }
  std::span<uint8_t> GetData() { return data_; }
  uint32_t GetDataSize() const { return static_cast<uint32_t>(data_.size()); }
  /// Returns its argument, so that a probe can end with `return SetValid()`.
  bool SetValid(bool valid = true) { return valid_ = valid; }
  /// The place in the bytes probed last before which nothing needs a second look, or null.
  const uint8_t* GetProbeEnd() const { return probe_end_; }

 protected:
  void SetProbeEnd(const uint8_t* probe_end) { probe_end_ = probe_end; }
  /// The probe end while nothing is found: all but a tail that may hold the start of a header.
  void SetProbeEndBeforeTail(const uint8_t* data, uint32_t size);

 private:
  std::vector<uint8_t> data_;
  bool valid_ = false;
  const uint8_t* probe_end_ = nullptr;
};

/// Gives the descriptor class `Derived` its `Clone`.
template <class Derived>
class StreamDescriptorOf : public BaseStreamDescriptor {
 public:
  std::unique_ptr<BaseStreamDescriptor> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

/// The streams that have no codec parameters.
enum class SimpleStreamKind : uint32_t {
  kNone = 0,
  kSpliceInfo = 1,
  kAit = 2,
  kDsmcc = 3,
  kTeletext = 4,
  kDvbSubtitle = 5,
  kPrivateData = 6,
  kPgs = 7,
  kTransportStream = 8,
};

class StreamDescriptorSimple : public StreamDescriptorOf<StreamDescriptorSimple> {
 public:
  explicit StreamDescriptorSimple(SimpleStreamKind kind) : kind_(kind) { SetValid(); }

  SimpleStreamKind GetKind() const { return kind_; }

 private:
  SimpleStreamKind kind_;
};

}  // namespace SPL

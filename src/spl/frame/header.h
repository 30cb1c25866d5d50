// The roots of all header classes: a header is valid from a successful parse until the next `Reset`.
#pragma once

namespace SPL {

class BaseHeader {
 public:
  virtual ~BaseHeader() = default;
  virtual void Reset() = 0;
  virtual bool IsValid() const = 0;
};

class BaseHeaderSimple : public BaseHeader {
 public:
  /// Clears the valid flag and nothing else.
  void Reset() override { valid_ = false; }
  bool IsValid() const override { return valid_; }

 protected:
  /// Returns its argument, so that a parse can end with `return SetValid(...)`.
  bool SetValid(bool valid = true) { return valid_ = valid; }

 private:
  bool valid_ = false;
};

}  // namespace SPL

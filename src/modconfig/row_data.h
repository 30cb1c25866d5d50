// What the property grid knows of a row: a parameter, and a field that it shows and edits.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <type_traits>

#include "dshow/com_ptr.h"
#include "modconfig/interfaces.h"

namespace PROP {

class PropPageDataBase {
 public:
  explicit PropPageDataBase(dshow::ComPtr<IParamConfig> param) : param_(std::move(param)) {}
  virtual ~PropPageDataBase() = default;

  /// The value as offered for editing.
  virtual std::wstring GetText() const = 0;
  /// The value as shown in the grid.
  virtual std::wstring GetValueText() const { return GetText(); }
  /// Text that makes no sense leaves the value as it is.
  virtual void SetText(const wchar_t* text) = 0;
  virtual uint32_t GetValue() const = 0;
  virtual void SetValue(uint32_t value) = 0;

  IParamConfig& param() const { return *param_; }
  /// The parameter's name for the row's value; empty if it has none.
  std::wstring GetValueName() const;

 private:
  const dshow::ComPtr<IParamConfig> param_;
};

/// A field of an integer type, edited as a signed 32-bit decimal number.
template <class T>
class PropPageData : public PropPageDataBase {
 public:
  PropPageData(dshow::ComPtr<IParamConfig> param, T& field) : PropPageDataBase(std::move(param)), field_(field) {}

  std::wstring GetText() const override { return std::to_wstring(static_cast<std::make_signed_t<T>>(field_)); }
  void SetText(const wchar_t* text) override {
    wchar_t* end = nullptr;
    const int32_t number = std::wcstol(text, &end, 10);
    if (end != text) field_ = number;
  }
  uint32_t GetValue() const override { return static_cast<uint32_t>(field_); }
  void SetValue(uint32_t value) override { field_ = static_cast<int32_t>(value); }

 protected:
  T& field_;
};

/// A boolean or an enumeration, shown and chosen by name.
template <class T>
class PropPageDataEnum final : public PropPageDataBase {
 public:
  PropPageDataEnum(dshow::ComPtr<IParamConfig> param, T& field) : PropPageDataBase(std::move(param)), field_(field) {}

  std::wstring GetText() const override { return {}; }
  std::wstring GetValueText() const override { return GetValueName(); }
  void SetText(const wchar_t*) override {}
  uint32_t GetValue() const override { return static_cast<uint32_t>(field_); }
  void SetValue(uint32_t value) override { field_ = static_cast<T>(value); }

 private:
  T& field_;
};

}  // namespace PROP

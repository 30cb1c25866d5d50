#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

constexpr bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c & ~0x7FFu) != kHighSurrogate; }
constexpr int Utf8Size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < kFirstSupplementary ? 3 : 4; }

}  // namespace

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatV(format, arguments);
  va_end(arguments);
  return text;
}

std::string FormatV(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(std::max(size, 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (!IsScalarValue(code_point)) code_point = kReplacement;
  const int size = Utf8Size(code_point);
  int shift = 6 * (size - 1);
  text += static_cast<char>((size > 1 ? 0xFF00 >> size : 0) | code_point >> shift);
  while ((shift -= 6) >= 0) text += static_cast<char>(0x80 | (code_point >> shift & 0x3F));
}

char32_t TakeCodePoint(std::string_view& utf8) {
  const auto lead = static_cast<uint8_t>(utf8.front());
  utf8.remove_prefix(1);
  const int size = std::countl_one(lead);
  if (size == 0) return lead;
  if (size == 1 || size > 4) return kReplacement;
  char32_t code_point = lead & 0x7F >> size;
  for (int i = 1; i < size; ++i) {
    if (utf8.empty() || (utf8.front() & 0xC0) != 0x80) return kReplacement;
    code_point = code_point << 6 | (utf8.front() & 0x3F);
    utf8.remove_prefix(1);
  }
  return IsScalarValue(code_point) && Utf8Size(code_point) == size ? code_point : kReplacement;
}

std::wstring ToWide(std::string_view utf8) {
  std::wstring wide;
  while (!utf8.empty()) {
    const char32_t c = TakeCodePoint(utf8);
    if (kWideIsUtf16 && c >= kFirstSupplementary) {
      wide += static_cast<wchar_t>(kHighSurrogate | (c - kFirstSupplementary) >> 10);
      wide += static_cast<wchar_t>(kLowSurrogate | (c & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  return wide;
}

std::string ToUtf8(std::wstring_view wide) {
  const auto is = [&](size_t i, char32_t surrogate) { return i < wide.size() && (wide[i] & ~0x3FFu) == surrogate; };
  std::string text;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (is(i, kHighSurrogate) && is(i + 1, kLowSurrogate)) {
      c = kFirstSupplementary + ((c & 0x3FF) << 10 | (wide[++i] & 0x3FF));
    }
    AppendUtf8(text, c);
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

}  // namespace platform

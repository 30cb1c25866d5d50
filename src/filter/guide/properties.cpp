/*
 * Builds the enumerators that the guide's queries return and converts the texts in them. Items
 * stay in ANSI form in the enumerator's list and become BSTRs or VARIANTs only when they are
 * handed out or read.
 */
#include "filter/guide/properties.h"

#include <map>
#include <utility>

#include "dshow/automation.h"
#include "dshow/enumerator.h"
#include "platform/text.h"

namespace DMX_IGD {
namespace {

// One name and value pair, with a copy of its item, so it does not depend on the enumerator that
// made it. The getters check for a null pointer before they make a string, and Detach passes
// ownership of that string to the caller.
class GuideDataProperty final : public dshow::Implements<IGuideDataProperty> {
 public:
  explicit GuideDataProperty(PropertyItem item) : item_(std::move(item)) {}

  STDMETHODIMP get_Name(BSTR* name) override {
    return name ? dshow::Guard([&] { return dshow::SetOut(name, dshow::Bstr(FromAnsi(item_.name)).Detach()); })
                : E_POINTER;
  }
  STDMETHODIMP get_Language(LONG* locale) override { return dshow::SetOut(locale, item_.language); }
  STDMETHODIMP get_Value(VARIANT* value) override {
    return value ? dshow::Guard([&] { return dshow::SetOut(value, dshow::Variant(FromAnsi(item_.value)).Detach()); })
                 : E_POINTER;
  }

 private:
  const PropertyItem item_;
};

// Sets what both kinds of list have in common, the owner and the treatment of failed items, before
// the source is moved into the enumerator.
template <class Interface, class Item>
HRESULT EnumerateFor(IUnknown* provider, dshow::EnumSource<Item> source, Interface** out) {
  source.owner = provider;
  source.skip_fails = dshow::SkipFails::kAlways;
  return dshow::Enumerate(std::move(source), out);
}

/// Broadcasters use the bibliographic codes of ISO 639-2 as well; Windows knows the terminological ones.
constexpr std::pair<const char*, const char*> kBibliographicCodes[] = {
    {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"}, {"cze", "ces"}, {"dut", "nld"},
    {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"}, {"gre", "ell"}, {"ice", "isl"}, {"mac", "mkd"}, {"mao", "mri"},
    {"may", "msa"}, {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
};

// Maps three-letter codes to locales. The loop covers the identifiers that hold only a primary
// language, which has ten bits, hence 1023. `emplace` keeps the first entry, so the lowest locale
// wins when several share a code.
std::map<std::string, LCID> ListLocales() {
  constexpr LCID kLastPrimaryLanguage = 1023;
  std::map<std::string, LCID> locales;
  for (LCID locale = 1; locale <= kLastPrimaryLanguage; ++locale) {
    char code[16];
    // The returned length includes the terminator and is 0 on failure, so a result above 2 means a
    // code of two letters or more; "deu" gives 4.
    if (GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME2, code, sizeof code) > 2) locales.emplace(code, locale);
  }
  for (const auto& [bibliographic, terminological] : kBibliographicCodes) {
    // Adds the second spelling only where Windows knows the language: German is locale 7 under
    // "deu", and so under "ger" too.
    if (locales.contains(terminological)) locales.emplace(bibliographic, locales[terminological]);
  }
  return locales;
}

}  // namespace

HRESULT EnumerateProperties(IUnknown* provider, std::vector<PropertyItem> items, IEnumGuideDataProperties** out) {
  // A new object is made for each item handed out, and Detach leaves its reference to the
  // receiver.
  const auto hand_out = [](const PropertyItem& item) { return dshow::MakeCom<GuideDataProperty>(item).Detach(); };
  return EnumerateFor(provider, dshow::ListSource<IGuideDataProperty*>(std::move(items), hand_out), out);
}

HRESULT EnumerateStrings(IUnknown* provider, std::vector<std::string> items, IEnumVARIANT** out) {
  const auto hand_out = [](const std::string& item) { return dshow::Variant(FromAnsi(item)).Detach(); };
  return EnumerateFor(provider, dshow::ListSource<VARIANT>(std::move(items), hand_out), out);
}

// One call is enough, because a byte yields at most one UTF-16 unit; in UTF-8, four bytes make
// two. The call gives 0 for empty text or on failure, and the result is then empty.
std::wstring FromAnsi(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  const int size = static_cast<int>(text.size());
  wide.resize(MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, wide.data(), size));
  return wide;
}

std::string FormatGuideTime(uint64_t file_time) {
  const FILETIME packed{static_cast<DWORD>(file_time), static_cast<DWORD>(file_time >> 32)};
  // Zeroed first, so that a time which cannot be converted prints as zeros and not as stray
  // memory. A count of 0 gives 16010101000000.
  SYSTEMTIME time{};
  FileTimeToSystemTime(&packed, &time);
  return platform::Format("%d%02d%02d%02d%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                          time.wSecond);
}

LCID LocaleOfLanguage(const std::string& code) {
  // Built on the first call and then shared; the language makes this initialisation thread-safe.
  static const std::map<std::string, LCID> locales = ListLocales();
  // The map orders its keys by case, so a lookup that ignores case has to walk through it: "GER"
  // finds "ger".
  for (const auto& [known, locale] : locales) {
    if (platform::EqualsIgnoringCase(known, code)) return locale;
  }
  return 0;
}

}  // namespace DMX_IGD

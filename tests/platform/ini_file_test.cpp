// One table for both readers: inih natively, the private-profile calls on Windows.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(IniFile, GivesEachKeyInFileOrder) {
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"[A]\nx=1\ny = two words \n[b]\nz=\n", "A|x|1;A|y|two words;b|z|;"},
      {"[A]\r\nx=1\r\nx=2\r\n", "A|x|1;A|x|2;"},
      {"[A]\n; x=1\n# y=2\nz=3 ; why\nw=a;b\n", "A|z|3;A|w|a;b;"},
      {"[A]\nx=\"C:\\a b\"\ny=a=b", "A|x|\"C:\\a b\";A|y|a=b;"},
      {"[A]\nno value\nx=Z\u00FCrich \u0416\n", "A|x|Z\u00FCrich \u0416;"},
      {"\x01\x02\n[[\n]\n", ""},
  };
  const test::TempFolder folder;
  int number = 0;
  for (const auto& [text, expected] : kCases) {
    const std::string name = "\u0416" + std::to_string(++number) + ".ini";
    folder.Write(name, text);
    std::string seen;
    EXPECT_TRUE(ReadIniFile(folder.Path(name), [&](auto section, auto key, auto value) {
      seen.append(section).append("|").append(key).append("|").append(value).append(";");
    }));
    EXPECT_EQ(seen, expected);
  }
  EXPECT_FALSE(ReadIniFile(folder.Path("missing.ini"), {}));
}

}  // namespace
}  // namespace platform

// One table for both readers: inih natively, the private-profile calls on Windows.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(IniFile, KeepsALongValueInItsOwnKey) {
  // Long enough for any line buffer to cut it, with a tail that would read as a key of its own.
  const std::string value = std::string(300, 'a') + "/Rotation=1";
  const test::TempFolder folder;
  folder.Write("long.ini", "[A]\nx=" + value + "\ny=2\n");
  std::vector<std::string> keys;
  EXPECT_TRUE(ReadIniFile(folder.Path("long.ini"), [&](auto, auto key, auto seen) {
    keys.emplace_back(key);
    if (key == "x") {
      EXPECT_TRUE(value.starts_with(seen)) << seen;
    }
  }));
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace platform

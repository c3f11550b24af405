// The walk and the refresh of a real package on Windows, past MAX_PATH and
// with names outside ASCII: the layout names each file in UTF-8 with '/',
// and the files are where the wide calls put them.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "files/safe_files.h"
#include "files/testing/test_folder.h"
#include "package/layout.h"
#include "package/package.h"

namespace package {
namespace {

// "Grüße — 東" in UTF-8.
const char kUnicode[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x80\x94 \xE6\x9D\xB1";

class LongPackage : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.Path("pkg");
    ASSERT_TRUE(ops_.CreateFolder(root_, files::kDefaultMode).Ok());
    std::string folder = root_;
    relative_.clear();
    // 12 folders of 30 characters: well past MAX_PATH.
    for (int i = 0; i < 12; ++i) {
      const std::string name = "a folder with a long name " + std::to_string(1000 + i);
      folder += "\\" + name;
      relative_ += name + "/";
      ASSERT_TRUE(ops_.CreateFolder(folder, files::kDefaultMode).Ok()) << folder.size();
    }
    deep_ = folder;
    ASSERT_GT(deep_.size(), 300u);
    Put(root_ + "\\manifest.json", "{\"total_package_size\": \"\"}");
    Put(root_ + "\\layout.json", "{\"content\": []}");
    Put(deep_ + "\\aircraft.cfg", "[General]\r\n");
  }

  void Put(const std::string& path, const std::string& text) {
    const files::Replacement::Plan plan{path, path + ".tmp", "", files::kDefaultMode};
    ASSERT_TRUE(files::ReplaceWith(ops_, plan, text).Ok()) << path;
  }

  files::TestFolder folder_;
  files::FileOps& ops_ = files::RealFileOps();
  std::string root_;
  std::string deep_;
  std::string relative_;
};

TEST_F(LongPackage, IsListedAndRefreshedPastMaxPath) {
  const RefreshReport report = RefreshPackage(ops_, root_, RefreshOptions());
  ASSERT_TRUE(report.status.Ok()) << report.status.Message();
  std::string text;
  ASSERT_TRUE(files::ReadWhole(ops_, root_ + "\\layout.json", &text).Ok());
  Layout layout;
  ASSERT_TRUE(ParseLayout("layout.json", text, &layout).Ok());
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].path, relative_ + "aircraft.cfg");
  EXPECT_EQ(layout[0].size, 11u);
  EXPECT_NE(layout[0].date, 0u);
  std::string manifest;
  ASSERT_TRUE(files::ReadWhole(ops_, root_ + "\\manifest.json", &manifest).Ok());
  EXPECT_NE(manifest, "{\"total_package_size\": \"\"}");

  // A package whose own folder lies past MAX_PATH.
  Put(deep_ + "\\manifest.json", "{}");
  Put(deep_ + "\\layout.json", "{}");
  std::string root;
  ASSERT_TRUE(FindPackage(ops_, deep_, true, &root).Ok());
  EXPECT_EQ(root, deep_);
  ASSERT_TRUE(RefreshPackage(ops_, deep_, RefreshOptions()).status.Ok());
  ASSERT_TRUE(files::ReadWhole(ops_, deep_ + "\\layout.json", &text).Ok());
  EXPECT_NE(text.find("\"aircraft.cfg\""), std::string::npos) << text;
}

// The programs declare UTF-8 their code page; where the system takes that
// (GetACP() is 65001), a name outside ASCII is a UTF-8 name through and
// through: made by the wide calls as that text, and listed as its bytes.
TEST_F(LongPackage, ListsNamesOutsideAsciiInUtf8) {
  if (GetACP() != CP_UTF8) GTEST_SKIP() << "the code page is " << GetACP() << ", not UTF-8";
  ASSERT_TRUE(ops_.CreateFolder(root_ + "\\" + kUnicode, files::kDefaultMode).Ok());
  Put(root_ + "\\" + kUnicode + "\\" + kUnicode + ".dds", "x");
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, root_.data(), static_cast<int>(root_.size()), nullptr, 0);
  std::wstring folder(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, root_.data(), static_cast<int>(root_.size()), &folder[0], units);
  folder += L"\\Gr\u00FC\u00DFe \u2014 \u6771";
  EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "not made as that name";
  Layout layout;
  ASSERT_TRUE(ListPackage(ops_, root_, &layout).Ok());
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].path, std::string(kUnicode) + "/" + kUnicode + ".dds");
  EXPECT_NE(LayoutText(layout).find(kUnicode), std::string::npos);
}

}  // namespace
}  // namespace package

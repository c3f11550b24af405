// The generator of layout.json case by case, each tree with the exact bytes
// it gives; the text against the library's own writing of the document; and
// the reading back and comparing of layouts.
#include "package/layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "files/testing/memory_file_ops.h"

namespace package {
namespace {

using files::MemoryFileOps;

constexpr uint64_t kT0 = MemoryFileOps::kFirstWriteTime;

struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // under /pkg/, with their bytes
  std::string layout;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

// One entry as the generators write it. Each file of a case is written one
// second after the one before it, the first at kT0 + 1 s.
std::string Entry(const std::string& quotedPath, uint64_t size, uint64_t date, bool last) {
  return "    {\n      \"path\": " + quotedPath + ",\n      \"size\": " + std::to_string(size) +
         ",\n      \"date\": " + std::to_string(date) + (last ? "\n    }\n" : "\n    },\n");
}

std::string Text(const std::string& entries) {
  return "{\n  \"content\": [\n" + entries + "  ]\n}\n";
}

const TreeCase kTrees[] = {
    {"only the files that describe the package",
     {{"manifest.json", "{}"}, {"layout.json", "{}"}},
     "{\n  \"content\": []\n}\n"},
    {"nested folders, sorted by the bytes of the paths",
     {{"manifest.json", "{}"},
      {"SimObjects/Airplanes/Halvard/texture.polar/body.dds", "12345"},
      {"SimObjects/Airplanes/Halvard/aircraft.cfg", "[x]\r\n"},
      {"SimObjects/Airplanes/Halvard/Texture.Z/a.dds", "z"},
      {"SimObjects/Airplanes/Halvard/texture.polar/texture.cfg", "[fltsim]\n"}},
     // Written in the order given, one second apart; 'T' sorts before 'a'.
     Text(Entry("\"SimObjects/Airplanes/Halvard/Texture.Z/a.dds\"", 1, kT0 + 4 * 10000000, false) +
          Entry("\"SimObjects/Airplanes/Halvard/aircraft.cfg\"", 5, kT0 + 3 * 10000000, false) +
          Entry("\"SimObjects/Airplanes/Halvard/texture.polar/body.dds\"", 5, kT0 + 2 * 10000000,
                false) +
          Entry("\"SimObjects/Airplanes/Halvard/texture.polar/texture.cfg\"", 9, kT0 + 5 * 10000000,
                true))},
    {"spaces and non-ASCII names, kept as UTF-8",
     {{"manifest.json", "{}"},
      {"SimObjects/Liveries/Ærø Air/Grüße \xE2\x80\x94 \xE6\x9D\xB1.dds", "ab"},
      {"Doc files/read me.txt", ""}},
     Text(Entry("\"Doc files/read me.txt\"", 0, kT0 + 3 * 10000000, false) +
          Entry("\"SimObjects/Liveries/Ærø Air/Grüße \xE2\x80\x94 \xE6\x9D\xB1.dds\"", 2,
                kT0 + 2 * 10000000, true))},
    {"what JSON must escape, and nothing else",
     {{"manifest.json", "{}"}, {"a\"b\\c/d\te\x01.txt", "x"}},
     Text(Entry("\"a\\\"b\\\\c/d\\te\\u0001.txt\"", 1, kT0 + 2 * 10000000, true))},
    {"_CVT_ at the root left out, deeper kept; a .bak listed like any file",
     {{"manifest.json", "{}"},
      {"_CVT_/cache.bin", "x"},
      {"_cvt_x.txt", "x"},
      {"a/_CVT_/kept.txt", "k"},
      {"a/aircraft.cfg.bak", "old"}},
     Text(Entry("\"a/_CVT_/kept.txt\"", 1, kT0 + 4 * 10000000, false) +
          Entry("\"a/aircraft.cfg.bak\"", 3, kT0 + 5 * 10000000, true))},
    {"this program's own locks and temps left out, where it makes them",
     {{"manifest.json", "{}"},
      {"layout.json.tmp", "x"},
      {"manifest.json.tmp", "x"},
      {"layout.json.lock", ""},
      {"a/aircraft.cfg.lock", ""},
      {"a/aircraft.cfg.tmp", "x"},
      {"a/core_tmp.cfg", "x"},
      {"a/aircraft.cfg.bak.tmp", "x"},
      {"a/layout.json", "a layout.json below the root is a file of the package"},
      {"a/manifest.json.tmp", "so is this"}},
     Text(Entry("\"a/layout.json\"", 53, kT0 + 9 * 10000000, false) +
          Entry("\"a/manifest.json.tmp\"", 10, kT0 + 10 * 10000000, true))},
    {"a zero-byte file",
     {{"manifest.json", "{}"}, {"empty.txt", ""}},
     Text(Entry("\"empty.txt\"", 0, kT0 + 2 * 10000000, true))},
};

class LayoutTree : public testing::TestWithParam<TreeCase> {};

TEST_P(LayoutTree, GivesTheseBytes) {
  const TreeCase& c = GetParam();
  MemoryFileOps ops;
  for (const auto& file : c.files) ops.Put("/pkg/" + file.first, file.second);
  Layout layout;
  ASSERT_TRUE(ListPackage(ops, "/pkg", &layout).Ok());
  EXPECT_EQ(LayoutText(layout), c.layout);
}

INSTANTIATE_TEST_SUITE_P(Trees, LayoutTree, testing::ValuesIn(kTrees));

// The same document as the library writes it, keys in their order.
TEST(LayoutText, IsTheLibrarysOwnIndentedText) {
  const Layout layout = {{"a/\xC3\xA9 \"q\".dds", 7, 133485408000000000},
                         {"b/\xF0\x9F\x9B\xA9/x", 0, 1}};
  nlohmann::ordered_json content = nlohmann::ordered_json::array();
  for (const LayoutEntry& entry : layout) {
    content.push_back({{"path", entry.path}, {"size", entry.size}, {"date", entry.date}});
  }
  const nlohmann::ordered_json document = {{"content", content}};
  EXPECT_EQ(LayoutText(layout), document.dump(2) + "\n");
  EXPECT_EQ(LayoutText({}),
            nlohmann::ordered_json({{"content", nlohmann::ordered_json::array()}}).dump(2) + "\n");
}

TEST(ListPackage, RefusesANameThatIsNotUtf8) {
  MemoryFileOps ops;
  ops.Put("/pkg/manifest.json", "{}");
  ops.Put("/pkg/tex/caf\xE9.dds", "x");  // Windows-1252
  Layout layout;
  const Status status = ListPackage(ops, "/pkg", &layout);
  EXPECT_EQ(status.Message(),
            "/pkg/tex/caf\xE9.dds: has a name that is not UTF-8, which layout.json cannot hold");
}

TEST(ParseLayout, ReadsWhatItWritesAndRefusesWhatIsNoLayout) {
  const Layout written = {{"a b/\xC3\xA9.dds", 7, 133485408000000000}, {"c", 0, 0}};
  Layout read;
  ASSERT_TRUE(ParseLayout("/p/layout.json", LayoutText(written), &read).Ok());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].path, written[0].path);
  EXPECT_EQ(read[0].size, 7u);
  EXPECT_EQ(read[0].date, 133485408000000000u);
  const std::pair<const char*, const char*> refused[] = {
      {"{\"content\": [", "/p/layout.json: is not valid JSON"},
      {"", "/p/layout.json: is not valid JSON"},
      {"[]", "/p/layout.json: has no \"content\" list"},
      {"{\"content\": {}}", "/p/layout.json: has no \"content\" list"},
      {"{\"files\": []}", "/p/layout.json: has no \"content\" list"},
      {"{\"content\": [{\"path\": \"a\", \"size\": 1}, {\"path\": \"b\"}]}",
       "/p/layout.json: entry 2 of \"content\" has no \"path\" and \"size\""},
      {"{\"content\": [{\"path\": 3, \"size\": 1}]}",
       "/p/layout.json: entry 1 of \"content\" has no \"path\" and \"size\""},
  };
  for (const auto& c : refused) {
    const Status status = ParseLayout("/p/layout.json", c.first, &read);
    EXPECT_EQ(status.code(), Status::Code::kCorruption) << c.first;
    EXPECT_EQ(status.Message().rfind(c.second, 0), 0u) << status.Message();
  }
}

TEST(CompareLayouts, NamesWhatIsGainedLostAndChanged) {
  const Layout before = {{"z", 1, 5}, {"a", 1, 1}, {"b", 2, 2}, {"c", 3, 3}};
  const Layout now = {{"a", 1, 1}, {"b", 2, 9}, {"c", 4, 3}, {"d", 5, 5}};
  const auto changes = CompareLayouts(before, now, false);
  std::vector<std::string> seen;
  seen.reserve(changes.size());
  for (const LayoutChange& change : changes) {
    seen.push_back(std::to_string(static_cast<int>(change.kind)) + " " + change.path + " " +
                   std::to_string(change.oldSize) + ">" + std::to_string(change.newSize));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2 b 2>2", "2 c 3>4", "0 d 0>5", "1 z 1>0"}));
  // A date alone is no difference to a check.
  EXPECT_EQ(CompareLayouts(before, now, true).size(), 3u);
}

}  // namespace
}  // namespace package

// manifest.json's total_package_size, set by splicing its bytes: each case
// with the exact text it gives, and the texts it refuses.
#include "package/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace package {
namespace {

// Where `hasTotal` is false, `result` equals `text` byte for byte.
struct ManifestCase {
  const char* name;
  std::string text;
  bool hasTotal;
  std::string result;  // with a total of 1234
};

// GoogleTest finds this by its name and argument type, so it has to stay in the namespace of
// ManifestCase; a failed case then shows its name.
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

// The results are compared as exact bytes, so blanks, line ends and the byte order mark count. In
// the third case the nested total_package_size keeps its 1, while the one at the top level is
// replaced.
const ManifestCase kManifests[] = {
    {"the field's shape",
     "{\n  \"dependencies\": [],\n  \"content_type\": \"LIVERY\",\n  \"title\": \"Halvard "
     "Polar\",\n"
     "  \"total_package_size\": \"00000000000000000000\"\n}",
     true,
     "{\n  \"dependencies\": [],\n  \"content_type\": \"LIVERY\",\n  \"title\": \"Halvard "
     "Polar\",\n"
     "  \"total_package_size\": \"00000000000000001234\"\n}"},
    {"without the key: not touched", "{\"title\": \"x\",\n\t\"version\" : \"1.0\"}\r\n", false,
     "{\"title\": \"x\",\n\t\"version\" : \"1.0\"}\r\n"},
    {"odd spacing, CR LF, a BOM and key order kept",
     "\xEF\xBB\xBF{ \"version\":\"1\" ,\r\n\"total_package_size\"   :\t\"5\"  "
     ",\"x\":{\"total_package_size\":1} }",
     true,
     "\xEF\xBB\xBF{ \"version\":\"1\" ,\r\n\"total_package_size\"   :\t\"00000000000000001234\"  "
     ",\"x\":{\"total_package_size\":1} }"},
    {"a number in its place, last in the object",
     "{\"a\":[1,{\"b\":\"}\"}],\"total_package_size\":98765}", true,
     "{\"a\":[1,{\"b\":\"}\"}],\"total_package_size\":\"00000000000000001234\"}"},
    {"a number followed by blanks", "{\"total_package_size\": 1e3 \n}", true,
     "{\"total_package_size\": \"00000000000000001234\" \n}"},
    {"the key spelled with an escape", "{\"total\\u005Fpackage_size\": \"\"}", true,
     "{\"total\\u005Fpackage_size\": \"00000000000000001234\"}"},
    {"a nested key alone is not the package's", "{\"x\": {\"total_package_size\": \"1\"}}", false,
     "{\"x\": {\"total_package_size\": \"1\"}}"},
};

class ManifestText : public testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestText, GetsItsTotalSpliced) {
  const ManifestCase& c = GetParam();
  Manifest manifest;
  ASSERT_TRUE(manifest.Parse("/p/manifest.json", c.text).Ok());
  EXPECT_EQ(manifest.HasTotal(), c.hasTotal);
  std::string text;
  ASSERT_TRUE(manifest.TextWithTotal(1234, &text).Ok());
  EXPECT_EQ(text, c.result);
  // The size foretold has to equal the length of the spliced text: the value 98765 takes 5 bytes
  // and its quoted replacement 22, so that case grows by 17.
  EXPECT_EQ(manifest.SizeWithTotal(), c.result.size());
}

INSTANTIATE_TEST_SUITE_P(Manifests, ManifestText, testing::ValuesIn(kManifests));

TEST(Manifest, RefusesWhatIsNotAJsonObject) {
  // The second of each pair is a part of the message. The columns come from the JSON library and
  // count from 1: in the first text the brace after the comma is character 15.
  const std::pair<const char*, const char*> refused[] = {
      {"{\"title\": \"x\",}", "parse error at line 1, column 15"},
      {"", "parse error at line 1, column 1"},
      {"[1, 2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {"{\"a\": 1} {\"b\": 2}", "parse error at line 1, column 10"},
      {"{\"total_package_size\": {\"n\": 1}}",
       "total_package_size is neither a number nor a string"},
  };
  for (const auto& c : refused) {
    Manifest manifest;
    const Status status = manifest.Parse("/p/manifest.json", c.first);
    EXPECT_EQ(status.code(), Status::Code::kCorruption) << c.first;
    // rfind() with position 0 looks at the start alone, so this asks whether the message begins
    // with these words.
    EXPECT_EQ(status.Message().rfind("/p/manifest.json: is not JSON that can be read (", 0), 0u)
        << status.Message();
    EXPECT_NE(status.Message().find(c.second), std::string::npos) << status.Message();
  }
}

TEST(TotalText, IsTwentyDigits) {
  // The two ends of the range: nothing but padding, and the largest uint64_t, which fills all 20
  // digits by itself.
  EXPECT_EQ(TotalText(0), "00000000000000000000");
  EXPECT_EQ(TotalText(18446744073709551615u), "18446744073709551615");
}

}  // namespace
}  // namespace package

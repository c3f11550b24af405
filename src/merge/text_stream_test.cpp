// The text-mode streams and the stop test, against the plain model, on many
// generated inputs whose lines, CRs, Ctrl-Zs and stop lines fall across block
// edges.
#include "merge/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "files/testing/memory_file_ops.h"
#include "merge/merge.h"
#include "merge/stop_rule.h"
#include "merge/testing/text_model.h"

namespace merge {
namespace {

using files::MemoryFileOps;

TEST(EndsHead, ExactlyTwoBytesPassAtEachPosition) {
  for (int position = 0; position < 9; ++position) {
    int passing = 0;
    for (int byte = 0; byte < 256; ++byte) {
      std::string piece = "[General]";
      piece[position] = static_cast<char>(byte);
      if (EndsHead(piece.data(), piece.size())) ++passing;
    }
    EXPECT_EQ(passing, 2) << "position " << position;
  }
  const auto starts = [&](const std::string& piece) {
    return EndsHead(piece.data(), piece.size());
  };
  EXPECT_TRUE(starts("{gENERAL}\n"));
  EXPECT_FALSE(starts("[General"));
  EXPECT_FALSE(starts(""));
  EXPECT_FALSE(EndsHead("[General]", 8));  // too short a span
}

// Inputs built from the fragments that matter, at random.
std::string RandomText(std::mt19937& random, size_t fragments) {
  static const char* const kFragments[] = {
      "[General]", "{general}", "[Genera",   "\n",   "\r\n",       "\r",
      "\x1a",      "x",         "key=value", "%s%n", " [General]",
  };
  std::string text;
  std::uniform_int_distribution<size_t> pick(0, std::size(kFragments) + 1);
  for (size_t i = 0; i < fragments; ++i) {
    const size_t choice = pick(random);
    if (choice == std::size(kFragments)) {
      text.append(std::uniform_int_distribution<size_t>(1, 600)(random), 'L');  // long runs
    } else if (choice == std::size(kFragments) + 1) {
      text += '\0';
    } else {
      text += kFragments[choice];
    }
  }
  return text;
}

TEST(MergeEngine, AgreesWithTheModelOnGeneratedInputs) {
  std::mt19937 random(20261215);
  const ConfigFileSet files = ConfigFileSetIn("");
  for (int round = 0; round < 3000; ++round) {
    std::string aircraft = RandomText(random, random() % 40);
    std::string core = RandomText(random, random() % 20);
    if (round % 3 == 0) {  // keep Ctrl-Z rare in some rounds, so long inputs survive
      aircraft.erase(std::remove(aircraft.begin(), aircraft.end(), '\x1a'), aircraft.end());
    }
    MemoryFileOps ops;
    ops.SetReadLimit(random() % 3 == 0 ? 1 + random() % 20 : 0);
    ops.Put(files.AircraftCfgPath, aircraft);
    ops.Put(files.CoreCfgPath, core);
    MergeOptions options;
    options.blockSize = 16 + random() % 600;
    ASSERT_TRUE(RunMerge(files, ops, options).outcome.Succeeded());
    ASSERT_EQ(ops.Get(files.AircraftCfgPath), model::Merge(aircraft, core))
        << "round " << round << ", block " << options.blockSize;
  }
}

TEST(TextWriter, CountsAndExpandsAcrossItsBuffer) {
  MemoryFileOps ops;
  std::unique_ptr<files::File> file;
  ASSERT_TRUE(ops.CreateExclusive("out", files::kDefaultMode, &file).Ok());
  TextWriter out(file.get(), 16);
  const std::string text = "ab\ncdefghijklmnopqrstuvwxyz0123456789\n\n" + std::string(100, 'z');
  out.Write(text.data(), text.size());
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(ops.Get("out"), model::WithCrLf(text));
  EXPECT_EQ(out.BytesWritten(), model::WithCrLf(text).size());
}

}  // namespace
}  // namespace merge

// A file copied through splices against the same splices made on a string:
// the exact bytes, whether each splice's bytes were its text already, and
// the line each one lands on, however the reads cut the file; and a file
// that another program changed between the two reads, or that cannot be
// written, fails.
#include "files/splice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"

namespace files {
namespace {

const Replacement::Plan kPlan{"/p/aircraft.cfg", "/p/aircraft.cfg.tmp", "", kDefaultMode};

struct SpliceCase {
  const char* name;
  std::string file;
  std::vector<Splice> splices;
  std::string result;
  std::vector<bool> same;
  std::vector<uint64_t> lines;
};

Splice At(uint64_t from, uint64_t to, std::string text) {
  return Splice{from, to, std::move(text)};
}

const std::string kLines = "a\nbb\nccc\n";

const SpliceCase kCases[] = {
    {"none", kLines, {}, kLines, {}, {}},
    {"one in the middle", kLines, {At(2, 4, "XY\nZ")}, "a\nXY\nZ\nccc\n", {false}, {2}},
    {"its own bytes again", kLines, {At(2, 4, "bb")}, kLines, {true}, {2}},
    {"as long, other bytes", kLines, {At(2, 4, "bB")}, "a\nbB\nccc\n", {false}, {2}},
    {"shorter than its own bytes", kLines, {At(2, 5, "bb")}, "a\nbbccc\n", {false}, {2}},
    {"longer than its own bytes", kLines, {At(2, 4, "bb\n")}, "a\nbb\n\nccc\n", {false}, {2}},
    {"at the start, in between and at the end",
     kLines,
     {At(0, 0, "0\n"), At(2, 2, "1\n"), At(5, 9, ""), At(9, 9, "\n9")},
     "0\na\n1\nbb\n\n9",
     {false, false, false, false},
     {1, 3, 5, 5}},
    {"side by side",
     kLines,
     {At(2, 3, "B"), At(3, 4, "B")},
     "a\nBB\nccc\n",
     {false, false},
     {2, 2}},
    {"past the end", kLines, {At(12, 20, "end")}, kLines + "end", {false}, {4}},
    {"an empty file", "", {At(0, 0, "new\n")}, "new\n", {false}, {1}},
};

class SpliceTable : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTable, CopiesAsTheStringWouldChange) {
  const SpliceCase& c = GetParam();
  for (const size_t readLimit : {size_t{1}, size_t{3}, size_t{0}}) {
    for (const bool write : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(readLimit) +
                   (write ? ", written" : ", compared"));
      MemoryFileOps memory;
      memory.Put(kPlan.target, c.file);
      memory.SetReadLimit(readLimit);
      std::vector<Splice> splices = c.splices;
      std::unique_ptr<Replacement> temp;
      if (write) {
        ASSERT_TRUE(Replacement::Begin(memory, kPlan, &temp).Ok());
      }
      ASSERT_TRUE(
          CopySpliced(memory, kPlan.target, base::Fingerprint::Of(c.file), splices, temp.get())
              .Ok());
      if (write) {
        ASSERT_TRUE(temp->Commit(true).Ok());
      }
      EXPECT_EQ(memory.Get(kPlan.target), write ? c.result : c.file);
      std::vector<bool> same;
      std::vector<uint64_t> lines;
      for (const Splice& splice : splices) {
        same.push_back(splice.same);
        lines.push_back(splice.line);
      }
      EXPECT_EQ(same, c.same);
      EXPECT_EQ(lines, c.lines);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Splices, SpliceTable, ::testing::ValuesIn(kCases));

// Many blocks, with splices in and across them.
TEST(Splice, LargeFileAsTheString) {
  std::string file;
  for (int i = 0; file.size() < 3 * 256 * 1024; ++i) file += "line " + std::to_string(i) + "\n";
  std::vector<Splice> splices;
  std::string result = file;
  for (auto at = static_cast<int64_t>(file.size()) - 10; at > 100; at -= 99991) {
    const auto from = static_cast<uint64_t>(at);
    splices.insert(splices.begin(), At(from, from + 5, "<" + std::to_string(at) + ">"));
    result.replace(from, 5, splices.front().text);
  }
  MemoryFileOps memory;
  memory.Put(kPlan.target, file);
  std::unique_ptr<Replacement> temp;
  ASSERT_TRUE(Replacement::Begin(memory, kPlan, &temp).Ok());
  ASSERT_TRUE(
      CopySpliced(memory, kPlan.target, base::Fingerprint::Of(file), splices, temp.get()).Ok());
  ASSERT_TRUE(temp->Commit(true).Ok());
  EXPECT_EQ(memory.Get(kPlan.target), result);
}

// The first read fingerprints every byte, also those its reader leaves
// (the text ends at a Ctrl-Z), and keeps them, or stops one past the most.
TEST(Splice, FirstReadTakesEveryByte) {
  const std::string file = "[a]\r\nkey=1\r\n\x1a rest after the text";
  for (const size_t reads : {size_t{0}, size_t{5}}) {
    for (const size_t most : {file.size(), size_t{10}}) {
      MemoryFileOps memory;
      memory.Put(kPlan.target, file);
      memory.SetReadLimit(3);
      uint64_t fingerprint = 0;
      std::string kept;
      const Status read = ReadThrough(
          memory, kPlan.target,
          [&](File& in) {
            char buffer[8];
            size_t count = 0;
            for (size_t i = 0; i < reads; ++i)
              ASSERT_TRUE(in.Read(buffer, sizeof buffer, &count).Ok());
          },
          &fingerprint, &kept, most);
      ASSERT_TRUE(read.Ok()) << read.Message();
      EXPECT_EQ(kept, file.substr(0, most + 1));
      if (most < file.size()) continue;
      EXPECT_EQ(fingerprint, base::Fingerprint::Of(file));
      std::vector<Splice> none;
      EXPECT_TRUE(CopySpliced(memory, kPlan.target, fingerprint, none, nullptr).Ok());
    }
  }
}

TEST(Splice, ChangedSinceTheFirstReadFails) {
  MemoryFileOps memory;
  memory.Put(kPlan.target, kLines);
  std::vector<Splice> splices{At(0, 1, "A")};
  EXPECT_EQ(
      CopySpliced(memory, kPlan.target, base::Fingerprint::Of("a\nbb\nccC\n"), splices, nullptr)
          .Message(),
      "/p/aircraft.cfg: was changed by another program while it was read; try again");
}

// A failed read names the file; a failed write, the temp.
TEST(Splice, FailedStepsAreNamed) {
  const struct {
    const char* call;
    const char* message;
  } kSteps[] = {
      {"OpenForReading", "/p/aircraft.cfg: could not be opened (injected fault)"},
      {"Read", "/p/aircraft.cfg: could not be read (injected fault)"},
      {"Close", "/p/aircraft.cfg: could not be closed (injected fault)"},
      {"Write", "/p/aircraft.cfg.tmp: could not be written (injected fault)"},
  };
  MemoryFileOps memory;
  memory.Put(kPlan.target, kLines);
  for (const auto& c : kSteps) {
    FaultFileOps ops(memory);
    std::unique_ptr<Replacement> temp;
    ASSERT_TRUE(Replacement::Begin(ops, kPlan, &temp).Ok());
    ops.AnswerEvery(c.call, Status::IOError("injected fault"));
    std::vector<Splice> splices{At(0, 1, "A")};
    EXPECT_EQ(CopySpliced(ops, kPlan.target, base::Fingerprint::Of(kLines), splices, temp.get())
                  .Message(),
              c.message);
  }
}

}  // namespace
}  // namespace files

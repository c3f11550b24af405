// Throughput of the merge engine apart from the file system: text in memory
// read through TextReader, written through TextWriter to a file that only
// discards what it gets. Shows what the engine costs per byte on each kind
// of input, next to a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "livery/livery_reader.h"
#include "merge/line_source.h"
#include "merge/merge_engine.h"

namespace {

// Serves a string as a file, in reads as large as asked for.
class StringFile : public files::File {
 public:
  explicit StringFile(const std::string& text) : text_(text) {}
  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = std::min(size, text_.size() - offset_);
    std::memcpy(buffer, text_.data() + offset_, *count);
    offset_ += *count;
    return Status();
  }
  Status Write(const char*, size_t) override { return Status::IOError("read-only"); }
  Status Sync() override { return Status(); }
  Status Close() override { return Status(); }

 private:
  const std::string& text_;
  size_t offset_ = 0;
};

class DiscardFile : public files::File {
 public:
  Status Read(char*, size_t, size_t* count) override {
    *count = 0;
    return Status();
  }
  Status Write(const char* data, size_t) override {
    benchmark::DoNotOptimize(data);
    return Status();
  }
  Status Sync() override { return Status(); }
  Status Close() override { return Status(); }
};

// 16 MiB of lines of 20 to 100 bytes; `lineEnd` is "\n" or "\r\n".
const std::string& Text(const std::string& lineEnd) {
  static std::string texts[2];
  std::string& text = texts[lineEnd.size() - 1];
  if (text.empty()) {
    std::mt19937 random(3);
    while (text.size() < (16u << 20)) {
      const size_t length = 19 + random() % 80;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
      text += lineEnd;
    }
  }
  return text;
}

// Heads that are hostile to the livery scan: 16 MiB of lines that are only
// "[", and of one livery section over and over.
const std::string& Hostile(bool brackets) {
  static std::string texts[2];
  std::string& text = texts[brackets ? 1 : 0];
  const std::string line = brackets ? "[\n" : "[fltsim.0]\ntitle=Livery\ntexture=x\n";
  while (text.size() < (16u << 20)) text += line;
  return text;
}

template <bool kHead, bool kScanned = false>
void Engine(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    if (kScanned) {  // the livery reading a merge's warnings add, a pass of its own
      StringFile whole(text);
      merge::LineSource source(whole);
      merge::LiveryReader liveries;
      merge::ReadLiveries(source, liveries);
      benchmark::DoNotOptimize(liveries.Liveries().data());
    }
    StringFile in(text);
    DiscardFile sink;
    merge::TextReader reader(in);
    merge::TextWriter writer(&sink);
    if (kHead) {
      merge::CopyHead(reader, writer);
    } else {
      merge::CopyAll(reader, writer);
    }
    writer.Flush();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void HeadLf(benchmark::State& state) { Engine<true>(state, Text("\n")); }
void HeadCrLf(benchmark::State& state) { Engine<true>(state, Text("\r\n")); }
void CoreLf(benchmark::State& state) { Engine<false>(state, Text("\n")); }
void CoreCrLf(benchmark::State& state) { Engine<false>(state, Text("\r\n")); }

// The head with and without the livery reading a merge's warnings add.
void HeadBrackets(benchmark::State& state) { Engine<true>(state, Hostile(true)); }
void HeadBracketsScanned(benchmark::State& state) { Engine<true, true>(state, Hostile(true)); }
void HeadLiveries(benchmark::State& state) { Engine<true>(state, Hostile(false)); }
void HeadLiveriesScanned(benchmark::State& state) { Engine<true, true>(state, Hostile(false)); }
void HeadLfScanned(benchmark::State& state) { Engine<true, true>(state, Text("\n")); }

// The floor: copying the same bytes once.
void Memcpy(benchmark::State& state) {
  const std::string& text = Text("\n");
  std::string out(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(&out[0], text.data(), text.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(HeadLf);
BENCHMARK(HeadCrLf);
BENCHMARK(CoreLf);
BENCHMARK(CoreCrLf);
BENCHMARK(HeadBrackets);
BENCHMARK(HeadBracketsScanned);
BENCHMARK(HeadLiveries);
BENCHMARK(HeadLiveriesScanned);
BENCHMARK(HeadLfScanned);
BENCHMARK(Memcpy);

}  // namespace

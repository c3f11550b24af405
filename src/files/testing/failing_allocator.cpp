#include "files/testing/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace files {
namespace {

// One set of faults at a time; plain counters, as the tests run on one
// thread.
bool armed = false;
FailingAllocations::Mode mode = FailingAllocations::kNone;
long firstFailing = 0;
long seen = 0;
long failed = 0;

// Counts one allocation; true when it is to fail.
bool NextFails() {
  if (!armed) return false;
  ++seen;
  bool fails = (mode == FailingAllocations::kOnlyNth && seen == firstFailing) ||
               (mode == FailingAllocations::kNthOnward && seen >= firstFailing);
  if (fails) ++failed;
  return fails;
}

void* Allocate(std::size_t size) noexcept {
  if (NextFails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  void* memory = Allocate(size);
  if (!memory) throw std::bad_alloc();
  return memory;
}

}  // namespace

FailingAllocations::FailingAllocations(Mode m, long nth) {
  armed = true;
  mode = m;
  firstFailing = nth;
  seen = 0;
  failed = 0;
}

FailingAllocations::~FailingAllocations() { armed = false; }

long FailingAllocations::Seen() const { return seen; }
long FailingAllocations::Failed() const { return failed; }

}  // namespace files

// Every replaceable form but the over-aligned ones, which the program does
// not use: what one form allocates, its partner must free.
void* operator new(std::size_t size) { return files::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return files::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return files::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return files::Allocate(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

#include "files/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace files {
namespace {

std::atomic<bool> armed{false};
std::atomic<long> count{0};
std::atomic<long> failAtCall{0};
std::atomic<bool> stickyFailure{false};
std::atomic<bool> failedOnce{false};

bool NextAllocationFails() {
  if (!armed) return false;
  const long n = ++count;
  const long at = failAtCall;
  const bool fails = at > 0 && (n == at || (stickyFailure && n > at));
  if (fails) failedOnce = true;
  return fails;
}

void* Allocate(std::size_t size) {
  if (NextAllocationFails()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

FailingAllocations::FailingAllocations(long failAt, bool sticky) {
  count = 0;
  failAtCall = failAt;
  stickyFailure = sticky;
  failedOnce = false;
  armed = true;
}

FailingAllocations::~FailingAllocations() { armed = false; }

long FailingAllocations::Count() const { return count; }

bool FailingAllocations::Failed() const { return failedOnce; }

}  // namespace files

void* operator new(std::size_t size) { return files::Allocate(size); }
void* operator new[](std::size_t size) { return files::Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

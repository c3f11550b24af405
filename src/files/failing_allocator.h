// Memory that runs out on demand, for tests: a test binary linked with this
// has global allocation functions that fail (std::bad_alloc) when told to,
// so that the paths taken when memory runs out are tested like those taken
// when a file operation fails.
#pragma once

namespace files {

// While one exists, allocations are counted from 0 and the `failAt`-th one
// (1-based; 0 fails none) fails, with `sticky` every later one too.
class FailingAllocations {
 public:
  FailingAllocations(long failAt, bool sticky);
  ~FailingAllocations();  // allocations work again
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations asked for so far, failed ones included.
  long Count() const;
  // Whether any allocation failed.
  bool Failed() const;
};

}  // namespace files

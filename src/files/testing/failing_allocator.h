// Test support: the test binaries that link this replace the global
// operator new and new[] with ones that fail on demand, so that what the
// program does when memory runs out is tested where it happens. Until a
// FailingAllocations is made, every allocation succeeds.
#pragma once

namespace files {

// While one lives, allocations are counted and fail as asked.
class FailingAllocations {
 public:
  enum Mode {
    kNone,       // count only
    kOnlyNth,    // the `nth` allocation from now fails, the others succeed
    kNthOnward,  // the `nth` allocation from now and every one after it fail
  };
  explicit FailingAllocations(Mode mode, long nth = 1);
  ~FailingAllocations();  // every allocation succeeds again
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations asked for since this was made, and how many of them failed.
  long Seen() const;
  long Failed() const;
};

}  // namespace files

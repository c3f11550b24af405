// The platform's own exception classes.
#pragma once

#include <new>
#include <utility>

#include "base/exception.h"

// A system resource (a timer, a window) could not be had.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// Memory ran out: reported like every other failure of the program. Raising
// it needs no memory of the heap's: its message fits std::string's own
// buffer, and the runtime keeps a reserve for the exception object itself.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// A form's layout is missing or cannot be read; the message names the line.
class ELayoutError : public Exception {
 public:
  using Exception::Exception;
};

namespace ui {

// Runs `action`; a failed allocation leaves it as EOutOfMemory. Only the
// program's own exceptions are caught and reported (by the entry around the
// form's creation and the run, by the platform layer around every handler),
// so each of those paths runs its work through this: a lack of memory is then
// reported like any other failure instead of ending the program.
template <class Action>
void RunRaisingOutOfMemory(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace ui

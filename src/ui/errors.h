// The platform's own exception classes.
#pragma once

#include "ui/exception.h"

// A system resource (a timer, a window) could not be had.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A form's layout is missing or cannot be read; the message names the line.
class ELayoutError : public Exception {
 public:
  using Exception::Exception;
};

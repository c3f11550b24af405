// What a file operation came to: success, or why not, in the system's own
// words ("No space left on device"). Every call of the file operations
// returns one, so that a failure travels with the call that met it.
#pragma once

#include <string>
#include <utility>

namespace files {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,     // nothing at the path
    kBusy,         // held by another program; trying again later may work
    kUnsupported,  // the file system cannot do it at all (a lock, on NFS without its daemon)
    kFailed,       // any other failure
  };

  Status() = default;  // success
  static Status NotFound(std::string cause) { return Status(Code::kNotFound, std::move(cause)); }
  static Status Busy(std::string cause) { return Status(Code::kBusy, std::move(cause)); }
  static Status Unsupported(std::string cause) {
    return Status(Code::kUnsupported, std::move(cause));
  }
  static Status Failed(std::string cause) { return Status(Code::kFailed, std::move(cause)); }

  bool Ok() const { return code_ == Code::kOk; }
  bool NotFound() const { return code_ == Code::kNotFound; }
  bool Busy() const { return code_ == Code::kBusy; }
  bool Unsupported() const { return code_ == Code::kUnsupported; }
  // The system's words for the failure; empty on success.
  const std::string& Cause() const { return cause_; }

 private:
  Status(Code code, std::string cause) : code_(code), cause_(std::move(cause)) {}

  Code code_ = Code::kOk;
  std::string cause_;
};

}  // namespace files

// What a call came to: success, or a failure with its message for people.
// Every layer returns one, so that a failure travels with the call that met
// it and is described once, where it happens. The file operations and the
// registry give the system's own words ("No space left on device"); the
// first caller that knows the file and the step makes the complete message
// of it ("<path>: could not be written (No space left on device)"), and
// callers above pass it on as it is.
#pragma once

#include <string>
#include <utility>

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,         // nothing at the path, no such value
    kBusy,             // held by another program; trying again later may work
    kUnsupported,      // the system cannot do it at all (a lock, on NFS without its daemon)
    kCorruption,       // a file's text is not what it must be
    kInvalidArgument,  // what was asked for cannot be done (a livery without a title)
    kIOError,          // any other failure
  };

  Status() = default;  // success
  static Status OK() { return Status(); }
  static Status NotFound(std::string message) { return {Code::kNotFound, std::move(message)}; }
  static Status Busy(std::string message) { return {Code::kBusy, std::move(message)}; }
  static Status Unsupported(std::string message) {
    return {Code::kUnsupported, std::move(message)};
  }
  static Status Corruption(std::string message) { return {Code::kCorruption, std::move(message)}; }
  static Status InvalidArgument(std::string message) {
    return {Code::kInvalidArgument, std::move(message)};
  }
  static Status IOError(std::string message) { return {Code::kIOError, std::move(message)}; }
  // A failed step on one file: "<path>: <action> (<cause's message>)", or
  // "<path>: <action>" when the cause says nothing. It keeps the cause's
  // code (IOError when the cause is success), so that a caller can still
  // tell a missing file from a refused one.
  static Status IOError(const std::string& path, const std::string& action, const Status& cause) {
    std::string message = OnFile(path, action);
    if (!cause.message_.empty()) message += " (" + cause.message_ + ")";
    return {cause.Ok() ? Code::kIOError : cause.code_, std::move(message)};
  }
  static Status IOError(const std::string& path, const std::string& action) {
    return IOError(path, action, OK());
  }
  // The same for a file that is missing, or that what was asked cannot be
  // done in, where no call gave words of its own: "<path>: <action>".
  static Status NotFound(const std::string& path, const std::string& action) {
    return {Code::kNotFound, OnFile(path, action)};
  }
  static Status InvalidArgument(const std::string& path, const std::string& action) {
    return {Code::kInvalidArgument, OnFile(path, action)};
  }

  bool Ok() const { return code_ == Code::kOk; }
  bool NotFound() const { return code_ == Code::kNotFound; }
  bool Busy() const { return code_ == Code::kBusy; }
  bool Unsupported() const { return code_ == Code::kUnsupported; }
  Code code() const { return code_; }
  // The failure for people; empty on success.
  const std::string& Message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  static std::string OnFile(const std::string& path, const std::string& action) {
    return path + ": " + action;
  }

  Code code_ = Code::kOk;
  std::string message_;
};

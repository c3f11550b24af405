// The root of the program's own exceptions. Everything the program raises on
// purpose (store errors, layout errors, platform resource errors) derives from
// it, and only this family is caught by the entry and by the application
// object around event handlers.
#pragma once

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

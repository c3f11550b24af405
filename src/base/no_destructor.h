// An object built on first use and never destroyed. The program's system
// objects (backends, registries, file operations) are reached from the
// destructors of other statics at exit, after their own destructors would
// have run; this keeps them alive until the process ends, without a heap
// allocation that leak checkers would report.
#pragma once

#include <new>
#include <utility>

namespace base {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& operator*() { return *Get(); }
  T* operator->() { return Get(); }
  T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base

// A 64-bit fingerprint of bytes (FNV-1a, eight bytes a step), the one hash
// of the program: titles are compared by theirs rather than kept whole, and
// an edit knows by theirs that its two reads of a file found the same bytes.
// Bytes that come in parts give the fingerprint of all of them, however
// they are cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

class Fingerprint {
 public:
  static uint64_t Of(std::string_view bytes) {
    Fingerprint fingerprint;
    fingerprint.Add(bytes);
    return fingerprint.Value();
  }

  void Add(std::string_view bytes) {
    if (held_ > 0) {
      const size_t taken = std::min(kWord - held_, bytes.size());
      std::memcpy(carry_ + held_, bytes.data(), taken);
      held_ += taken;
      bytes.remove_prefix(taken);
      if (held_ < kWord) return;
      Mix(carry_);
      held_ = 0;
    }
    for (; bytes.size() >= kWord; bytes.remove_prefix(kWord)) Mix(bytes.data());
    std::memcpy(carry_, bytes.data(), bytes.size());
    held_ = bytes.size();
  }

  // The bytes that do not fill a last step count one at a time.
  uint64_t Value() const {
    uint64_t hash = hash_;
    for (size_t i = 0; i < held_; ++i)
      hash = (hash ^ static_cast<unsigned char>(carry_[i])) * kPrime;
    return hash;
  }

 private:
  static constexpr size_t kWord = 8;
  static constexpr uint64_t kPrime = 0x100000001B3ULL;

  void Mix(const char* word) {
    uint64_t value = 0;
    std::memcpy(&value, word, kWord);
    hash_ = (hash_ ^ value) * kPrime;
  }

  uint64_t hash_ = 0xCBF29CE484222325ULL;
  char carry_[kWord] = {};
  size_t held_ = 0;
};

}  // namespace base

// A 64-bit fingerprint of bytes (FNV-1a, 32 bytes a step in four lanes of
// eight, which the processor multiplies side by side), the one hash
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
      const size_t taken = std::min(kStep - held_, bytes.size());
      std::memcpy(carry_ + held_, bytes.data(), taken);
      held_ += taken;
      bytes.remove_prefix(taken);
      if (held_ < kStep) return;
      Mix(carry_);
      held_ = 0;
    }
    for (; bytes.size() >= kStep; bytes.remove_prefix(kStep)) Mix(bytes.data());
    std::memcpy(carry_, bytes.data(), bytes.size());
    held_ = bytes.size();
  }

  // The lanes one after another, then the bytes that do not fill a last
  // step one at a time.
  uint64_t Value() const {
    uint64_t hash = kBasis;
    for (const uint64_t lane : lanes_) hash = (hash ^ lane) * kPrime;
    for (size_t i = 0; i < held_; ++i)
      hash = (hash ^ static_cast<unsigned char>(carry_[i])) * kPrime;
    return hash;
  }

 private:
  static constexpr size_t kLanes = 4;
  static constexpr size_t kStep = 8 * kLanes;
  static constexpr uint64_t kBasis = 0xCBF29CE484222325ULL;
  static constexpr uint64_t kPrime = 0x100000001B3ULL;

  void Mix(const char* step) {
    for (size_t i = 0; i < kLanes; ++i) {
      uint64_t word = 0;
      std::memcpy(&word, step + 8 * i, 8);
      lanes_[i] = (lanes_[i] ^ word) * kPrime;
    }
  }

  uint64_t lanes_[kLanes] = {kBasis, kBasis, kBasis, kBasis};
  char carry_[kStep] = {};
  size_t held_ = 0;
};

}  // namespace base

// Finding line ends a group of bytes at a time. Text lines are short, so
// looking for each LF with its own memchr call costs more than the copying
// itself; a mask of all LFs in a group finds them with a few instructions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace merge {

// Lines are short, a few dozen bytes: a group of 64 holds about one line
// end, so each group costs one mask and about one copy.
constexpr size_t kScanGroup = 64;
using GroupMask = uint64_t;

// Bit i set when p[i] is an LF, for the 64 bytes at p: plain integer
// arithmetic, for processors without SSE2 (32-bit Windows builds).
inline GroupMask LfMaskPortable(const char* p) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte order of the masks");
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  GroupMask mask = 0;
  for (size_t word = 0; word < kScanGroup / 8; ++word) {
    uint64_t bytes;
    std::memcpy(&bytes, p + 8 * word, 8);
    const uint64_t x = bytes ^ 0x0A0A0A0A0A0A0A0AULL;            // zero bytes where the LFs are
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in exactly those bytes
    // Gather the eight top bits into one byte, byte k to bit k.
    const uint64_t bits = ((zero >> 7) * 0x0102040810204080ULL) >> 56;
    mask |= bits << (8 * word);
  }
  return mask;
}

inline GroupMask LfMask(const char* p) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  GroupMask mask = 0;
  for (size_t part = 0; part < kScanGroup / 16; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    mask |= static_cast<GroupMask>(bits) << (16 * part);
  }
  return mask;
#else
  return LfMaskPortable(p);
#endif
}

inline size_t LowestBit(GroupMask mask) { return static_cast<size_t>(__builtin_ctzll(mask)); }
inline size_t HighestBit(GroupMask mask) { return 63 - static_cast<size_t>(__builtin_clzll(mask)); }
inline size_t BitCount(GroupMask mask) { return static_cast<size_t>(__builtin_popcountll(mask)); }

#if defined(__SSE2__)
// Bit i set where a line that began at p[i] would need a look from a reader
// of liveries that must also find the stop line: p[i] is a blank, a tab or
// a CR, or a '[' or '{' before 'f', 'g' (in either case), a blank, a tab or
// a CR. For the 64 bytes at p; p[64] is read too.
inline GroupMask LookMask(const char* p) {
  const auto set = [](char byte) { return _mm_set1_epi8(byte); };
  const auto either = [](__m128i a, __m128i b) { return _mm_or_si128(a, b); };
  const auto is = [](__m128i bytes, char byte) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte));
  };
  GroupMask mask = 0;
  for (size_t part = 0; part < kScanGroup; part += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part + 1));
    const __m128i blank = either(either(is(bytes, ' '), is(bytes, '\t')), is(bytes, '\r'));
    const __m128i nextBlank = either(either(is(next, ' '), is(next, '\t')), is(next, '\r'));
    const __m128i nextFolded = either(next, set(0x20));
    const __m128i name = either(nextBlank, either(is(nextFolded, 'f'), is(nextFolded, 'g')));
    const __m128i open = is(either(bytes, set(0x20)), '{');
    const __m128i look = either(blank, _mm_and_si128(open, name));
    mask |= static_cast<GroupMask>(static_cast<uint32_t>(_mm_movemask_epi8(look))) << part;
  }
  return mask;
}
#endif

// The loop of every copy that writes each LF as CR LF: whole groups of `in`
// to `out`, while a group-sized load anywhere in the group stays in range
// (the last 2 * kScanGroup - 1 bytes at most stay for the caller). Groups
// are copied whole and the surplus overwritten, so `out` needs room for
// 2 * count + kScanGroup bytes. `lines` may stop it: before the line under
// way is taken up to offset `at` of `in` (an LF, or a group's end),
// lines.TakesLineUpTo(at) says whether it is; after each LF,
// lines.GoesOnAfterLine(next, made) says whether the copy goes on, `next`
// being the offset after the LF and `made` the bytes written for all
// before it. Returns the input bytes taken; `*made` gets the bytes written
// for them.
template <typename Lines>
inline size_t ExpandGroups(const char* in, size_t count, char* out, size_t* made, Lines& lines) {
  char* o = out;
  size_t from = 0;
  for (size_t i = 0; i + 2 * kScanGroup <= count; i += kScanGroup) {
    for (GroupMask mask = LfMask(in + i); mask != 0; mask &= mask - 1) {
      const size_t lf = i + LowestBit(mask);
      if (!lines.TakesLineUpTo(lf)) {
        *made = static_cast<size_t>(o - out);
        return from;
      }
      std::memcpy(o, in + from, kScanGroup);  // fixed size: a few wide moves
      o += lf - from;
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      from = lf + 1;
      if (!lines.GoesOnAfterLine(from, static_cast<size_t>(o - out))) {
        *made = static_cast<size_t>(o - out);
        return from;
      }
    }
    std::memcpy(o, in + from, kScanGroup);
    o += i + kScanGroup - from;
    from = i + kScanGroup;
    if (!lines.TakesLineUpTo(from)) break;
  }
  *made = static_cast<size_t>(o - out);
  return from;
}

// Writes `count` bytes from `in` to `out` with each LF as CR LF and returns
// the bytes written. `out` needs room for 2 * count + kScanGroup bytes, as
// ExpandGroups() says.
inline size_t ExpandLineEnds(const char* in, size_t count, char* out) {
  struct EveryLine {
    bool TakesLineUpTo(size_t /*at*/) const { return true; }
    bool GoesOnAfterLine(size_t /*next*/, size_t /*made*/) const { return true; }
  } everyLine;
  size_t made = 0;
  size_t i = ExpandGroups(in, count, out, &made, everyLine);
  char* o = out + made;
  for (; i < count; ++i) {
    if (in[i] == '\n') *o++ = '\r';
    *o++ = in[i];
  }
  return static_cast<size_t>(o - out);
}

}  // namespace merge

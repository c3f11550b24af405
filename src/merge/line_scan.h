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

// The number of LFs in `count` bytes at p. With SSE2, a group at a time:
// each compare adds one to a byte's counter where it is an LF (four per
// group), and the counters are summed before any could pass 255.
inline size_t CountLineEnds(const char* p, size_t count) {
  size_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  constexpr size_t kGroupsPerSum = 255 / (kScanGroup / 16);
  const __m128i lf = _mm_set1_epi8('\n');
  const size_t whole = count - count % kScanGroup;
  while (i < whole) {
    __m128i counters = _mm_setzero_si128();
    const size_t stop = std::min(whole, i + kGroupsPerSum * kScanGroup);
    for (; i < stop; i += kScanGroup) {
      for (size_t part = 0; part < kScanGroup; part += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + part));
        counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lf));
      }
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    total += static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < count; ++i) total += p[i] == '\n' ? 1 : 0;
  return total;
}

inline size_t LowestBit(GroupMask mask) { return static_cast<size_t>(__builtin_ctzll(mask)); }

#if defined(__SSE2__)
// Bit i set where p[i] is a '[' that follows a line end or a blank and comes
// before 'f', 'F' or a blank, for the 64 bytes at p (p[-1] and p[64] are
// read too).
inline GroupMask SectionCandidateMask(const char* p) {
  const auto set = [](char byte) { return _mm_set1_epi8(byte); };
  const auto either = [](__m128i a, __m128i b) { return _mm_or_si128(a, b); };
  const auto blank = [&](__m128i bytes) {
    return either(_mm_cmpeq_epi8(bytes, set(' ')), _mm_cmpeq_epi8(bytes, set('\t')));
  };
  GroupMask mask = 0;
  for (size_t part = 0; part < kScanGroup; part += 16) {
    const auto load = [&](ptrdiff_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part + at));
    };
    const __m128i before = load(-1);
    const __m128i after = load(1);
    const __m128i lineStart = either(_mm_cmpeq_epi8(before, set('\n')), blank(before));
    const __m128i nameStart =
        either(_mm_cmpeq_epi8(either(after, set(0x20)), set('f')), blank(after));
    const __m128i open =
        _mm_and_si128(_mm_cmpeq_epi8(load(0), set('[')), _mm_and_si128(lineStart, nameStart));
    mask |= static_cast<GroupMask>(static_cast<uint32_t>(_mm_movemask_epi8(open))) << part;
  }
  return mask;
}
#endif

// Whether the '[' at p may begin a livery's section name: it follows a line
// end or a blank and comes before 'f', 'F' or a blank (or the end). p[-1] is
// read.
inline bool IsSectionCandidate(const char* p, const char* end) {
  const auto blank = [](char byte) { return byte == ' ' || byte == '\t'; };
  return (p[-1] == '\n' || blank(p[-1])) && (p + 1 == end || (p[1] | 0x20) == 'f' || blank(p[1]));
}

#if defined(__SSE2__)
// Where '[' stand close together (a run of lines of "[" only), a group at a
// time: the groups that hold a '[' are looked at through
// SectionCandidateMask and their LFs counted. Stops at the first candidate
// (`*found` set), at the first group without '[', or near the end; returns
// where it stopped.
inline const char* ScanDenseOpens(const char* p, const char* end, uint64_t* lineEnds, bool* found) {
  for (; p + kScanGroup + 1 <= end; p += kScanGroup) {
    __m128i opens = _mm_setzero_si128();
    for (size_t part = 0; part < kScanGroup; part += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part));
      opens = _mm_or_si128(opens, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')));
    }
    if (_mm_movemask_epi8(opens) == 0) break;
    const GroupMask candidates = SectionCandidateMask(p);
    const GroupMask lfs = LfMask(p);
    if (candidates != 0) {
      const size_t at = LowestBit(candidates);
      *lineEnds += static_cast<uint64_t>(__builtin_popcountll(lfs & ((GroupMask{1} << at) - 1)));
      *found = true;
      return p + at;
    }
    *lineEnds += static_cast<uint64_t>(__builtin_popcountll(lfs));
  }
  return p;
}
#endif

// The first '[' in [from, end) that may begin a livery's section name, or
// end; `*lineEnds` gets the LFs before it added. The '[' are found with
// memchr, which costs next to nothing where they are few; where they stand
// close together (with SSE2) a group of 64 bytes at a time. `start` is the
// first byte that may be read: a '[' there has no byte before it to judge it
// by, and is returned for the caller to judge.
inline const char* ScanToSectionCandidate(const char* start, const char* from, const char* end,
                                          uint64_t* lineEnds) {
  [[maybe_unused]] constexpr size_t kDenseAfter = 8;  // '[' passed over close together
  const char* p = from;
  size_t close = 0;
  for (;;) {
#if defined(__SSE2__)
    if (close >= kDenseAfter) {
      bool found = false;
      p = ScanDenseOpens(p, end, lineEnds, &found);
      if (found) return p;
      close = 0;
    }
#endif
    const void* open = std::memchr(p, '[', static_cast<size_t>(end - p));
    const char* stop = open != nullptr ? static_cast<const char*>(open) : end;
    *lineEnds += CountLineEnds(p, static_cast<size_t>(stop - p));
    if (stop == end || stop == start || IsSectionCandidate(stop, end)) return stop;
    close = stop - p < static_cast<ptrdiff_t>(kScanGroup) ? close + 1 : 0;
    p = stop + 1;
  }
}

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

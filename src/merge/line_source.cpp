#include "merge/line_source.h"

#include <algorithm>
#include <cstring>

#include "merge/line_scan.h"
#include "merge/stop_rule.h"

namespace merge {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;
constexpr size_t kMinimumBlock = 16;

bool IsBlankOrCr(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

}  // namespace

uint64_t SourceLine::OffsetOf(size_t index) const {
  uint64_t before = 0;
  if (crs != nullptr) {
    for (const CrRun& run : *crs) {
      if (run.at > index) break;
      before += run.count;
    }
  }
  return textBegin + index + before;
}

LineSource::LineSource(files::File& file, size_t blockSize)
    : file_(file), buffer_(std::max(blockSize, kMinimumBlock)) {}

uint64_t LineSource::OffsetAt(const char* at) const {
  return base_ + static_cast<uint64_t>(at - buffer_.data());
}

// Keeps the unread rest at the front, so that the window is contiguous, and
// reads until `want` bytes are in it, the window is full or the text ends.
bool LineSource::Fill(size_t want) {
  want = std::min(want, buffer_.size());
  if (end_ - begin_ >= want || atEnd_) return error_.Ok();
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  base_ += begin_;
  end_ -= begin_;
  begin_ = 0;
  while (end_ < want && !atEnd_) ReadBlock();
  return error_.Ok();
}

void LineSource::ReadBlock() {
  size_t count = 0;
  error_ = file_.Read(buffer_.data() + end_, buffer_.size() - end_, &count);
  if (error_.Ok() && count > 0) {
    const void* ctrlZ = std::memchr(buffer_.data() + end_, kCtrlZ, count);
    if (ctrlZ != nullptr) {
      count = static_cast<size_t>(static_cast<const char*>(ctrlZ) - (buffer_.data() + end_));
      atEnd_ = true;  // nothing from the Ctrl-Z on is ever read
    }
    end_ += count;
  } else {
    atEnd_ = true;
  }
  if (atEnd_) textEnd_ = base_ + end_;
}

bool LineSource::Next(Lines which, SourceLine* line) {
  if (!started_) {
    started_ = true;
    Fill(kByteOrderMarkLength);
    if (end_ - begin_ >= kByteOrderMarkLength &&
        std::memcmp(buffer_.data() + begin_, kByteOrderMark, kByteOrderMarkLength) == 0) {
      begin_ += kByteOrderMarkLength;
      textStart_ = kByteOrderMarkLength;
    }
  }
  for (;;) {
    // Past what cannot matter, a window at a time; a line the window cannot
    // hold whole, and the last one, are taken byte by byte.
    while (which != Lines::kEvery && number_ > 1 && !PassOver() && !atEnd_ &&
           end_ - begin_ < buffer_.size() && Fill(end_ - begin_ + 1)) {
    }
    if (!TakeLine(line)) return false;
    if (Wanted(which, *line)) return true;
  }
}

// Passes over whole lines in the window that cannot begin a livery's
// section, nor end the head, nor be blank without a look: true when the window
// stands at one that may be, false when it ends inside a line.
bool LineSource::PassOver() {
  const char* const data = buffer_.data();
  size_t at = begin_;
  size_t group = begin_;  // the group whose LFs `mask` holds, those not yet taken
  GroupMask mask = 0;
  bool inGroup = false;
  bool atLooked = false;  // the first byte of the line at `at` was looked at
  for (;;) {
    size_t lf = 0;
    if (inGroup && mask != 0) {
      lf = group + LowestBit(mask);
      mask &= mask - 1;
    } else {
      const size_t next = inGroup ? group + kScanGroup : at;
      if (next + kScanGroup <= end_) {
        group = next;
        mask = LfMask(data + group);
        inGroup = true;
        atLooked = PassOverGroup(group, mask, atLooked, &at);
        if (atLooked) mask = 0;
        continue;
      }
      inGroup = false;
      const void* found = std::memchr(data + next, '\n', end_ - next);
      if (found == nullptr) break;
      lf = static_cast<size_t>(static_cast<const char*>(found) - data);
    }
    const size_t length = lf - at;
    if (length > 0) {
      const char first = data[at];
      const char second = length > 1 ? data[at + 1] : '\n';
      // Where no CR stands among its first bytes, its bytes are its text.
      const bool mayStop =
          !stopped_ &&
          (length >= kPieceLimit ||
           (MayEndHead(first) &&
            (std::memchr(data + at, '\r', std::min(length, kStopPrefixLength)) != nullptr ||
             EndsHead(data + at, length))));
      const bool section = first == '[' && (StopFolded(second) == 'f' || IsBlankOrCr(second));
      if (mayStop || section || IsBlankOrCr(first)) {
        begin_ = at;
        return true;
      }
      textBefore_ = true;
      lastTextEnd_ = OffsetAt(data + lf) + 1;
    }
    lastEmpty_ = length == 0;
    const bool cr = length > 0 && data[lf - 1] == '\r';
    lastBegin_ = OffsetAt(data + at);
    lastButOneBreak_ = lastBreak_;
    lastBreak_ = OffsetAt(data + lf) - (cr ? 1 : 0);
    if (length > 0) lastTextBreak_ = lastBreak_;
    ++number_;
    at = lf + 1;
  }
  begin_ = at;
  return false;
}

// Passes over the lines of the group at `group` (LFs `lfs`) at once, when
// none of those that begin in it needs a look (and the one under way, at
// `*at`, had its look or begins here) and none is long enough for a second
// piece before the stop is found: true, `*at` then after its last LF.
bool LineSource::PassOverGroup(size_t group, GroupMask lfs, bool atLooked, size_t* at) {
#if defined(__SSE2__)
  const char* const data = buffer_.data();
  const GroupMask starts = lfs << 1 | (*at == group ? 1 : 0);
  const size_t firstEnd = lfs != 0 ? group + LowestBit(lfs) : group + kScanGroup;
  if (group + kScanGroup + 1 > end_ || (!atLooked && *at != group) ||
      (!stopped_ && firstEnd - *at >= kPieceLimit) || (LookMask(data + group) & starts) != 0) {
    return false;
  }
  if (lfs == 0) return true;
  const auto breakOf = [&](size_t bit) {
    const bool empty = (starts >> bit & 1) != 0;
    return OffsetAt(data + group + bit) - (!empty && data[group + bit - 1] == '\r' ? 1 : 0);
  };
  number_ += BitCount(lfs);
  const GroupMask nonEmpty = lfs & ~starts;  // the LFs of lines that hold bytes
  if (nonEmpty != 0) {
    textBefore_ = true;
    lastTextEnd_ = OffsetAt(data + group + HighestBit(nonEmpty)) + 1;
    lastTextBreak_ = breakOf(HighestBit(nonEmpty));
  }
  const size_t last = HighestBit(lfs);
  const GroupMask before = lfs & ~(GroupMask{1} << last);
  lastButOneBreak_ = before != 0 ? breakOf(HighestBit(before)) : lastBreak_;
  lastBegin_ = before != 0 ? OffsetAt(data + group + HighestBit(before) + 1) : OffsetAt(data + *at);
  lastBreak_ = breakOf(last);
  lastEmpty_ = (starts >> last & 1) != 0;
  *at = group + last + 1;
  return true;
#else
  return false;
#endif
}

bool LineSource::Wanted(Lines which, const SourceLine& line) const {
  if (which == Lines::kEvery || line.stop) return true;
  if (line.blank || line.text.front() != '[') return false;
  const size_t name = line.text.find_first_not_of(" \t", 1);
  return name != std::string_view::npos && StopFolded(line.text[name]) == 'f';
}

// Takes the line at the window's start, reading on until its LF or the end
// of the text.
bool LineSource::TakeLine(SourceLine* line) {
  if (end_ == begin_ && (!Fill(1) || end_ == begin_)) return false;
  *line = SourceLine();
  line->number = number_;
  line->begin = OffsetAt(buffer_.data() + begin_);
  line->textBefore = textBefore_;
  line->lastTextEnd = lastTextEnd_;
  line->lastTextBreak = lastTextBreak_;
  line->lastBegin = number_ == 1 ? line->begin : lastBegin_;
  line->lastBreak = number_ == 1 ? line->begin : lastBreak_;
  line->lastButOneBreak = number_ <= 2 ? line->lastBegin : lastButOneBreak_;
  line->emptyBefore = number_ > 1 && lastEmpty_;
  text_.clear();
  crs_.clear();
  if (TakeWholeLine(line)) return true;
  Taking taking;
  taking.piecePos = number_ == 1 ? textStart_ : 0;
  for (;;) {
    if (end_ == begin_ && (!Fill(1) || end_ == begin_)) {
      EndLine(line, textEnd_, taking.lastCr, false, taking.piecePos == 0);
      return true;
    }
    const char* p = buffer_.data() + begin_;
    const char* const stop = buffer_.data() + end_;
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', stop - p));
    const char* const chunkEnd = lf != nullptr ? lf : stop;
    while (p < chunkEnd) {
      const char* past = PassOverBytes(p, chunkEnd, *line, taking);
      p = past != p ? past : TakeByte(p, line, taking);
    }
    begin_ = static_cast<size_t>(chunkEnd - buffer_.data());
    if (lf != nullptr) {
      ++begin_;
      EndLine(line, OffsetAt(lf), taking.lastCr, true, taking.piecePos == 0);
      return true;
    }
  }
}

// A line whole in the window without a CR but for that of a CR LF, in one
// go: its bytes are its text, and the stop test looks at each piece's
// start. False, having taken nothing, for any other.
bool LineSource::TakeWholeLine(SourceLine* line) {
  const char* const start = buffer_.data() + begin_;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
  if (lf == nullptr || number_ == 1) return false;
  const bool cr = lf > start && lf[-1] == '\r';
  const char* const textEnd = lf - (cr ? 1 : 0);
  const auto length = static_cast<size_t>(textEnd - start);
  if (std::memchr(start, '\r', length) != nullptr) return false;
  const char* const text =
      std::find_if_not(start, textEnd, [](char byte) { return byte == ' ' || byte == '\t'; });
  const auto blanks = static_cast<size_t>(text - start);
  text_.assign(text, std::min(length - blanks, kLineKept));
  line->textBegin = OffsetAt(text);
  for (size_t piece = 0; !stopped_ && !line->stop && piece < length; piece += kPieceLimit) {
    if (!EndsHead(start + piece, length - piece)) continue;
    line->stop = true;
    line->stopAt = line->begin + piece;
    line->headKept = std::min(piece - std::min(piece, blanks), kLineKept);
  }
  begin_ = static_cast<size_t>(lf + 1 - buffer_.data());
  EndLine(line, OffsetAt(lf), cr, true, length == 0);
  return true;
}

// Where the line under way needs no look, past what it keeps: to its end
// once the stop is found, else to the next piece's start, as far as no CR
// makes its text differ from its bytes. Returns `p` when it needs a look.
const char* LineSource::PassOverBytes(const char* p, const char* end, const SourceLine& line,
                                      Taking& taking) const {
  if (taking.leading || text_.size() < kLineKept || taking.matching) return p;
  if (stopped_ || line.stop) {
    taking.lastCr = end[-1] == '\r';
    return end;
  }
  const size_t toPiece = (kPieceLimit - taking.piecePos % kPieceLimit) % kPieceLimit;
  const size_t span = std::min(toPiece, static_cast<size_t>(end - p));
  const void* cr = std::memchr(p, '\r', span);
  const size_t plain = cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : span;
  if (plain > 0) taking.lastCr = false;
  taking.piecePos += plain;
  return p + plain;
}

// One byte of the line under way: a CR is dropped, a blank ahead of its
// text passed over, and every byte of text tested for the stop at a piece's
// start and kept up to kLineKept. Returns the next byte.
const char* LineSource::TakeByte(const char* p, SourceLine* line, Taking& taking) {
  const char byte = *p;
  taking.lastCr = byte == '\r';
  if (byte == '\r') {
    if (!taking.leading) ++taking.crsPending;
    return p + 1;
  }
  if (!stopped_ && !line->stop && taking.piecePos % kPieceLimit == 0) {
    taking.matching = true;
    taking.match = 0;
    taking.matchAt = OffsetAt(p);
    taking.matchKept = text_.size();
  }
  if (taking.matching) {
    taking.matching = StopFolded(byte) == StopFolded(kStopPrefix[taking.match]);
    if (taking.matching && ++taking.match == kStopPrefixLength) {
      taking.matching = false;
      line->stop = true;
      line->stopAt = taking.matchAt;
      line->headKept = taking.matchKept;
    }
  }
  ++taking.piecePos;
  if (taking.leading && (byte == ' ' || byte == '\t')) return p + 1;
  if (taking.leading) {
    taking.leading = false;
    line->textBegin = OffsetAt(p);
  }
  if (text_.size() < kLineKept) {
    if (taking.crsPending > 0) crs_.push_back({text_.size(), taking.crsPending});
    taking.crsPending = 0;
    text_ += byte;
  }
  return p + 1;
}

// The line's end: at `lfAt`, the offset of its LF, or of the text's end.
void LineSource::EndLine(SourceLine* line, uint64_t lfAt, bool crBeforeLf, bool hasLf, bool empty) {
  line->breakBegin = lfAt - (hasLf && crBeforeLf ? 1 : 0);
  line->end = hasLf ? lfAt + 1 : lfAt;
  line->blank = text_.empty();
  if (line->blank) line->textBegin = line->breakBegin;
  line->text = text_;
  line->crs = &crs_;
  stopped_ = stopped_ || line->stop;
  if (!line->blank) {
    textBefore_ = true;
    lastTextEnd_ = line->end;
    lastTextBreak_ = line->breakBegin;
  }
  lastBegin_ = line->begin;
  lastButOneBreak_ = lastBreak_;
  lastBreak_ = line->breakBegin;
  lastEmpty_ = empty;
  if (hasLf && firstBreak_.empty()) firstBreak_ = crBeforeLf ? "\r\n" : "\n";
  endsInBreak_ = hasLf;
  endsInCr_ = !hasLf && crBeforeLf;
  ++number_;
}

}  // namespace merge

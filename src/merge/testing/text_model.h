// A plain, slow model of the merge's byte rules, written straight from them
// and sharing no code with the engine but the rule's constants: one byte at a time, pieces as
// separate strings. Tests and the fuzz target compare the engine with it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "merge/stop_rule.h"

namespace merge::model {

// The input of a file in text mode: up to its first Ctrl-Z, without any CR.
inline std::string Input(const std::string& file) {
  std::string input;
  for (char byte : file) {
    if (byte == '\x1a') break;
    if (byte != '\r') input += byte;
  }
  return input;
}

// One read after another: each takes bytes until it has taken an LF or the
// piece limit's worth of bytes, or the input ends.
inline std::vector<std::string> Pieces(const std::string& input) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char byte : input) {
    piece += byte;
    if (byte == '\n' || piece.size() == kPieceLimit) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The stop test, as the two bytes that pass at each position of the prefix:
// the prefix's byte with bit 0x20 clear and with it set.
inline bool IsStopPiece(const std::string& piece) {
  if (piece.size() < kStopPrefixLength) return false;
  for (size_t i = 0; i < kStopPrefixLength; ++i) {
    const char clear = static_cast<char>(kStopPrefix[i] & ~0x20);
    const char set = static_cast<char>(kStopPrefix[i] | 0x20);
    if (piece[i] != clear && piece[i] != set) return false;
  }
  return true;
}

inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char byte : text) {
    if (byte == '\n') out += '\r';
    out += byte;
  }
  return out;
}

// The head of an aircraft.cfg file: its pieces ahead of the first stop piece.
inline std::string Head(const std::string& aircraftFile) {
  std::string head;
  for (const std::string& piece : Pieces(Input(aircraftFile))) {
    if (IsStopPiece(piece)) break;
    head += piece;
  }
  return head;
}

// One line as the livery reader takes it: without its line end, its CRs and
// its leading blanks, the first 1024 bytes of it; with the offsets in the
// file of its first byte and of the byte past its line end.
struct ReaderLine {
  std::string text;
  size_t begin;
  size_t end;
};

// The lines of a file for the livery reader, up to its first Ctrl-Z, a byte
// order mark at its start no part of the first.
inline std::vector<ReaderLine> ReaderLines(const std::string& file) {
  std::vector<ReaderLine> lines;
  const std::string text = file.substr(0, file.find('\x1a'));
  size_t begin = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (begin < text.size()) {
    const size_t lf = text.find('\n', begin);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    std::string line = Input(text.substr(begin, end - begin));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")), 1024);
    lines.push_back({line, begin, end});
    begin = end;
  }
  return lines;
}

// The bytes the merge writes for these two files.
inline std::string Merge(const std::string& aircraftFile, const std::string& coreFile) {
  return WithCrLf(Head(aircraftFile) + Input(coreFile));
}

}  // namespace merge::model

// A plain, slow model of the merge's byte rules, written straight from them
// and sharing no code with the engine: one byte at a time, pieces as separate
// strings. Tests and the fuzz target compare the engine with it.
#pragma once

#include <string>
#include <vector>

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

// One read after another: each takes bytes until it has taken an LF or 254
// bytes, or the input ends.
inline std::vector<std::string> Pieces(const std::string& input) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char byte : input) {
    piece += byte;
    if (byte == '\n' || piece.size() == 254) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The stop test, as the table of the two bytes that pass at each position.
inline bool IsStopPiece(const std::string& piece) {
  static const char* const kPass[9] = {"[{", "Gg", "Ee", "Nn", "Ee", "Rr", "Aa", "Ll", "]}"};
  if (piece.size() < 9) return false;
  for (int i = 0; i < 9; ++i) {
    if (piece[i] != kPass[i][0] && piece[i] != kPass[i][1]) return false;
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

// The bytes the merge writes for these two files.
inline std::string Merge(const std::string& aircraftFile, const std::string& coreFile) {
  return WithCrLf(Head(aircraftFile) + Input(coreFile));
}

}  // namespace merge::model

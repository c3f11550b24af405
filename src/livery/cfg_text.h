// Text in aircraft.cfg as the simulators read it: a value after its '=', the
// code page of its bytes, and names compared without regard to case as
// Windows compares them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merge {

// Blanks and tabs, which surround names and values.
inline bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }
std::string_view TrimBlanks(std::string_view text);

// The value of `key = value`, from the text after the '=': a value in double
// quotes is the text between them (to the line's end when the second quote
// is missing); otherwise the text up to a ';' or "//" comment. Blanks around
// the value are not part of it.
std::string_view ValueOf(std::string_view afterEquals);

bool IsUtf8(std::string_view bytes);

// Bytes in Windows-1252 (the Western code page) as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// Bytes in the code page the older simulators read files in, as UTF-8: the
// system's ANSI code page on Windows, Windows-1252 elsewhere.
std::string FromSystemCodePage(std::string_view bytes);

// The text of a value: valid UTF-8 as it is (files of the newer generation),
// anything else as text in the system's code page (the older generation).
std::string TextOf(std::string_view value);

// UTF-8 text with each letter upper-cased by itself, as Windows compares
// file names: no locale and no change of length in letters (the Latin,
// Greek, Cyrillic and Armenian alphabets and the full-width Latin letters).
std::string FoldCase(std::string_view utf8);

// Whether the file system finds a name in any case by itself (Windows) or
// the folder has to be listed to find it (POSIX).
bool FileSystemIgnoresCase();

}  // namespace merge

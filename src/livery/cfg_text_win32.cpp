// Text in aircraft.cfg on Windows. The programs declare UTF-8 as their own
// code page, so GetACP() says 65001; the older simulators read their files in
// the system's ANSI code page, which the system locale's settings tell.
#include <windows.h>

#include "livery/cfg_text.h"

namespace merge {
namespace {

// Windows-1252 where the system gives no answer, or answers UTF-8 (the
// setting "Use Unicode UTF-8 for worldwide language support"), in which
// bytes that are not UTF-8 read as nothing.
UINT SystemAnsiCodePage() {
  DWORD page = 0;
  const int got =
      GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(WCHAR));
  return got > 0 && page != 0 && page != CP_UTF8 ? page : 1252;
}

}  // namespace

std::string FromSystemCodePage(std::string_view bytes) {
  static const UINT page = SystemAnsiCodePage();
  const int size = static_cast<int>(bytes.size());
  const int wide = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
  if (bytes.empty() || wide <= 0) return Windows1252ToUtf8(bytes);
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), size, text.data(), wide);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), length, nullptr, nullptr);
  return out;
}

// NTFS and FAT find names in any case, and so does Wine on Unix folders.
bool FileSystemIgnoresCase() { return true; }

}  // namespace merge

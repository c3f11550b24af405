// What the Windows file operations conclude from the system's answers, apart
// from the calls that get them, so that tests can put every answer to it.
#pragma once

#include <windows.h>

#include "base/status.h"

namespace files {

// A failed call's `error` as a Status in the system's words ("Access is
// denied", without the period): NotFound for a missing file or path, Busy
// for one another program holds.
Status ErrorStatus(DWORD error);

// STATUS_DELETE_PENDING: the file is deleted once its last handle closes,
// and until then nobody may open it. CreateFile reports it as
// ERROR_ACCESS_DENIED.
constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

// What a failure to open a lock file means.
enum class LockOpenFailure {
  kHeld,            // another program has it: try again later
  kLeftoverFile,    // a read-only file, which no holder makes: remove it
  kLeftoverFolder,  // a folder: remove it when empty
  kRefused,         // the system's refusal, final (no right to create the file)
};

// From the open's error, the status under it (RtlGetLastNtStatus) and the
// attributes of what stands at the lock's name (INVALID_FILE_ATTRIBUTES when
// nothing can be seen there).
LockOpenFailure ClassifyLockOpenFailure(DWORD error, LONG ntStatus, DWORD attributes);

}  // namespace files

#pragma once

#include <filesystem>
#include <string>

namespace venqor {

// The temporary files of the one writer (base/ReplacingFile.h) say whose they are, so that
// those of a process killed outright (SIGKILL, a power cut) can be told from those of a
// writer still at work.

// The mkstemp pattern of a temporary file that is to replace `replaced`, beside it:
// ".NAME.venqor-PID@HOST-XXXXXX".
std::string TemporaryPattern(const std::filesystem::path& replaced);

// Removes the temporary files of `replaced` that a process of this host left and that is
// gone. Anything it cannot read or remove is left as it is: it never stops a write.
void RemoveLeftoverTemporaries(const std::filesystem::path& replaced) noexcept;

} // namespace venqor

#pragma once

#include "app/MainState.h"

#include <string>

namespace venqor {

// venqor.ini in ProgramDir, section "Init": NUMS, LgotName (empty until a data file is
// chosen), SQL1, SQL2, Query, PrinterPort, the device of the report viewer's paged output
// ("LPT1" on Windows, "/dev/lp0" elsewhere), LastDir, the folder of the file last chosen,
// and PostCodeFrom and PostCodeTo, the region's postal codes of the address correction
// (600000 and 602359), kept as written: the correction checks them.
// Windows-1251 bytes are kept as they are.
std::filesystem::path SettingsPath(const TMainState& state);

// Reads the keys into the state; a missing file, section or key gives its default. IoError
// when it is there but no regular file (a pipe would be waited for without end).
void ReadSettings(TMainState& state);

// Writes the keys from the state (the SQL texts unchanged, Query as "1" or "0"),
// keeping whatever else the file holds. Throws IoError when the file cannot be written or is
// no regular file.
void WriteSettings(const TMainState& state);

} // namespace venqor

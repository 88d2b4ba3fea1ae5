#pragma once

#include "app/MainState.h"
#include "app/PostCodes.h"
#include "run/ProcessingRun.h"
#include "run/RunHost.h"

#include <string>

namespace venqor {

// The address correction ("Правка адресов"): a corrected copy of the data file in which
// the addresses ADRREG and ADRFACT of every record line are mended by CorrectAddress, with
// the postal codes of venqor.ini (a range it refuses is said in a message, and the default
// range taken); the report's title line names the range. The copy goes to the output file
// chosen in the save dialog; the data file is only read.
RunResult CorrectAddresses(TMainState& state, RunHost& host);

// Mends one address of at most 200 characters in place: a leading comma is removed, then
// the first doubled comma is made single, then a leading number (after blanks; its first
// eight digits count) from 1 outside the region's postal codes is replaced, with the blanks
// before it, by the region's first code (six digits: "600000" by default). Sets `changed`
// when it altered the text; never clears it.
void CorrectAddress(std::string& address, bool& changed, const PostCodes& region = DefaultPostCodes);

} // namespace venqor

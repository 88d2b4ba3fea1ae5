/*
 * Defines the help text of fix-addresses and its command entry, built by WindowCommand from the
 * entry FindCommand finds under that name, a summary and this text.
 */
#include "cli/FixAddressesCommand.h"

#include "cli/WindowCommand.h"

namespace venqor::cli {

namespace {

// The postal-code keys and defaults named here are text only and nothing in this file reads
// venqor.ini, so they must be kept in step with the code that does; the help shares the
// copy-writing blocks with assign but has no register option.
const std::string Usage
    = std::string("Usage: venqor-cli fix-addresses DATAFILE --output FILE [options]\n"
                  "\n"
                  "The address correction: in the addresses ADRREG and ADRFACT of every record line of\n"
                  "DATAFILE a leading comma is removed, a doubled comma made single, and a leading postal\n"
                  "number outside the region's postal codes replaced by the first of them: the keys\n"
                  "PostCodeFrom and PostCodeTo of venqor.ini (section Init; six digits each, 600000 and\n"
                  "602359 unless set; a range refused is said on standard error and the default taken).\n"
                  "The report's title line names the range. The corrected copy is written to FILE\n"
                  "(code page 866, CR LF), replacing an earlier FILE only when complete. The report goes to\n"
                  "standard output (UTF-8), the summary to standard error. DATAFILE is only read.\n"
                  "\n")
    + std::string(CopyRefusals) + "\n" + std::string(OptionsIntro) + std::string(CopyOutputOption)
    + std::string(MarkerOptions) + std::string(ReportOptions) + std::string(FindingsOption)
    + std::string("\n"
                  "Exit status: 0 the correction ran to its end, 1 it could not run, 2 a usage error,\n"
                  "3 it ran to its end but FILE could not be written (the reason on standard error).\n");

} // namespace

// FindCommand must find fix-addresses, since its result is dereferenced unchecked.
const Command FixAddressesCommand = WindowCommand(
    *FindCommand("fix-addresses"), "the address correction into a corrected copy of a data file", Usage);

} // namespace venqor::cli

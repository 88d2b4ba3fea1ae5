/*
 * Holds the fixed table of window commands read by both front ends. CommandList gives it in button
 * order, and FindCommand searches it by command-line name. Each entry ties a name to its button,
 * its output and findings flags, the controls it reads, and the function that runs it.
 */
#include "commands/CommandList.h"

#include "commands/AddressCorrection.h"
#include "commands/NameCheck.h"
#include "commands/NumberAssignment.h"
#include "commands/TextConversion.h"

namespace venqor {

namespace {

constexpr std::string_view CheckControls[] = { "cbxFrmtList", "cbxSchList", "edtCopyValue", "dedtNUMS",
    "chkByQuery", "chkAnkList", "chkNoBirthErrors", "chkNoStatErrors" };
constexpr std::string_view AssignControls[]
    = { "cbxFrmtList", "cbxSchList", "edtCopyValue", "dedtNUMS", "chkByQuery", "chkFoundOnly" };
constexpr std::string_view AddressControls[] = { "cbxFrmtList", "cbxSchList", "edtCopyValue" };
constexpr std::string_view ConvertControls[]
    = { "cbxFrmtList", "cbxSchList", "edtTblName", "cbxCopyCond", "cbxCopyValue", "edtCopyValue" };

constexpr CommandInfo Commands[] = {
    { "check", "btnCheckStrNum", false, true, CheckControls, CheckNames },
    { "assign", "btnSetStrNum", true, true, AssignControls, AssignNumbers },
    { "fix-addresses", "bbtnCorrAdres", true, true, AddressControls, CorrectAddresses },
    { "convert", "btnText2Table", false, false, ConvertControls, ConvertText },
};

} // namespace

std::span<const CommandInfo> CommandList()
{
    return Commands;
}

const CommandInfo* FindCommand(std::string_view name)
{
    // A linear scan over the four entries; the names are distinct, and an unknown name gives
    // nullptr.
    for (const CommandInfo& command : Commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace venqor

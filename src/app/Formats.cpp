/*
 * Maps each exchange format name to the schema, table name and record marker it sets, and guesses
 * a data file's format from its first line. All rows sit in one constant table. FormatTable
 * exposes that table and ApplyFormat searches it by exact name. DetectFormat reads the header
 * line, fills the format label, picks a format name from the version tag and passes that name to
 * ApplyFormat.
 */
#include "app/Formats.h"

#include "base/Cp1251Literal.h"
#include "base/Errors.h"
#include "scan/ScanCSV.h"
#include "scan/TextFile.h"

#include <filesystem>

namespace venqor {

namespace {

constexpr FormatRow Rows[] = {
    { "ЕДВ-3"_w, "EDV3"_w, "EDV3.DBF", "О"_w },
    { "ЕДВ-4"_w, "EDV4"_w, "EDV4.DBF", "О"_w },
    { "ЕДВ-4В"_w, "EDV4V"_w, "EDV4V.DBF", "О"_w },
    { "ФОМС"_w, "FOMS"_w, "FOMS.DBF", "М"_w },
    { "ФСС"_w, "FSS"_w, "FSS.DBF", "О"_w },
    { "ОСЗН"_w, "OSZN"_w, "OSZN.DBF", "О"_w },
};

} // namespace

std::span<const FormatRow> FormatTable()
{
    return Rows;
}

bool ApplyFormat(TMainState& state)
{
    for (const FormatRow& row : Rows) {
        if (state.format != row.format)
            continue;
        state.schema = row.schema;
        state.tableName = row.tableName;
        state.recordType = row.recordType;
        return true;
    }
    return false;
}

void DetectFormat(TMainState& state)
{
    std::error_code ec;
    const std::filesystem::path& path = state.dataFile;
    // The Running test keeps detection away from fields that a command is reading. The error_code
    // form of is_regular_file turns a missing or unreachable path into false instead of throwing.
    if (state.Running || !std::filesystem::is_regular_file(path, ec))
        return;
    try {
        LineScanner scan; // recodes from code page 866, as every scanner starts
        InTextFile file(path);
        scan.ReadLineBuf(file);
        // head holds the characters that are compared with the two version tags below. The label
        // gets the wider cut, CopyLineBuf(1, 6).
        const std::string_view head = scan.CopyLineBuf(1, 4);
        state.formatLabel = "Формат "_w + Cp1251View(scan.CopyLineBuf(1, 6));
        if (Cp1251View(head) == "В3.0"_w)
            state.format = "ЕДВ-3"_w;
        else if (Cp1251View(head) == "В4.0"_w)
            state.format = "ЕДВ-4"_w;
        else
            return;
        // Both names chosen above are rows of the table, so the result is not checked.
        ApplyFormat(state);
    } catch (const IoError&) {
        // An unreadable file leaves the controls as they are.
    }
}

} // namespace venqor

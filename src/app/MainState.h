#pragma once

#include "app/ProgramPlaces.h"
#include "base/Cp1251String.h"
#include "scan/FldLists.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace venqor {

// What the main window holds, without widgets: the values of its controls, the state that
// outlives a command, and the run flag. The desktop window copies its controls in here
// before a command; the command line fills it from venqor.ini and its arguments.
// Texts are Windows-1251; file names (and the register location, which may be one) stay
// as the system spells them, so that any file the system can name can be opened.
struct TMainState {
    // Controls (their names in the window in the comments).
    std::filesystem::path dataFile;  // FilenameEdit1
    std::string registerLocation;    // dedtNUMS: directory with NUMS, or a database location
    Cp1251String format;             // cbxFrmtList
    Cp1251String schema;             // cbxSchList
    std::filesystem::path tableName; // edtTblName
    Cp1251String copyCondition;      // cbxCopyCond
    Cp1251String copyMatchKind;      // cbxCopyValue
    Cp1251String recordType;         // edtCopyValue: record marker, selection text
    bool foundOnly = false;          // chkFoundOnly
    bool noStatusErrors = false;     // chkNoStatErrors
    bool noBirthErrors = false;      // chkNoBirthErrors
    bool byQuery = false;            // chkByQuery
    bool collectNotFound = false;    // chkAnkList
    Cp1251String formatLabel;        // lblFmt
    Cp1251String recordCountLabel;   // lblRecCount

    // The window's own fields.
    TFieldList Fields {};
    std::int64_t RecordCount = 0;
    std::int64_t ErrorCount = 0;
    Cp1251String SchemaName;
    Cp1251String CopyValue;
    std::string Sql1Text;
    std::string Sql2Text;
    std::uint8_t CopyMatch = 0;
    std::uint8_t CopyMode = 0;
    bool CollectNotFound = false;
    bool UseQuery = false;

    // The printer port of the report viewer's paged output, a device as the system names it.
    std::string PrinterPort;

    // The folder where the user last chose a file, where the file choosers open next
    // (empty: the user's home).
    std::filesystem::path LastDir;

    // The postal codes of the region, as venqor.ini writes them (Windows-1251): the address
    // correction replaces a leading postal number outside this range (see PostCodes).
    Cp1251String PostCodeFrom;
    Cp1251String PostCodeTo;

    // Lines a processing run reads ahead of their treatment, whose register lookups are
    // made together (at least 1). Lookups in key order gain once a block holds more keys
    // than the register's table has pages; a block costs some 2 KiB of memory per line.
    int LinesPerBlock = 65536;

    // Where venqor.ini and ANKT.DB live, and where schema files are looked for.
    std::filesystem::path ProgramDir;
    std::vector<std::filesystem::path> SchemaDirs;

    // Set while a command runs on this state: one command at a time per window. The command
    // reads and writes the controls and fields above while it runs, so nothing else may
    // change them meanwhile (the format detection leaves a running state alone).
    bool Running = false;
};

// The window as designed, before the settings file is read.
TMainState DefaultMainState(const ProgramPlaces& places);

} // namespace venqor

/*
 * Tests for where the program looks for its schemas, guide and settings, for the settings file
 * round trip, and for choosing a data format by name or from a data file's first line. Most tests
 * build their files in a fresh TempDir and pass its paths in, so nothing outside it is read or
 * written. The format tests set the format through DefaultMainState and ApplyFormat before calling
 * DetectFormat, and then check the format, its label and its schema together.
 */
#include "app/Formats.h"
#include "app/MainState.h"
#include "app/ProgramPlaces.h"
#include "app/Settings.h"

#include "base/CodePage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace venqor {

// gtest finds this PrintTo through argument-dependent lookup in the type's namespace, so a failed
// EXPECT_EQ on ProgramPlaces prints the schema directories in search order and then the files
// directory.
void PrintTo(const ProgramPlaces& places, std::ostream* out)
{
    *out << "schemas in";
    for (const auto& dir : places.SchemaDirs)
        *out << ' ' << dir;
    *out << ", files in " << places.ProgramDir;
}

namespace {

using test::TempDir;

TEST(ProgramPlaces, EachLayoutFindsItsSchemasAndKeepsItsFilesWhereItMay)
{
    TempDir dir;
    const std::filesystem::path root = dir.path();
    // Each layout's directories must exist, and a schema in "portable" but none in "prefix/bin" is
    // the only difference between the portable and installed cases below.
    for (const char* place : { "portable", "prefix/share/venqor", "prefix/bin", "home/.config/venqor" })
        std::filesystem::create_directories(root / place);
    dir.write("portable/EDV4.SCH", "schema");
    dir.write("prefix/share/venqor/EDV4.SCH", "installed");
    const std::filesystem::path config = root / "home/.config/venqor";
    const std::filesystem::path share = root / "prefix/share/venqor";
    // The three PlaceFacts paths are, in order, the VENQOR_HOME directory, the configuration
    // directory and the program's directory.
    struct Case {
        const char* layout;
        PlaceFacts facts;
        ProgramPlaces places;
    } cases[] = {
        { "VENQOR_HOME names one directory for everything", { root / "elsewhere", config, root / "portable" },
            ProgramPlaces(root / "elsewhere") },
        { "a portable copy: schemas beside the program, which may be written",
            { {}, config, root / "portable" },
            ProgramPlaces({ config, root / "portable", root / "share/venqor" }, root / "portable") },
        { "an installed or unpacked package: files in the configuration directory",
            { {}, config, root / "prefix/bin" },
            ProgramPlaces({ config, root / "prefix/bin", share }, config) },
        { "no configuration directory known", { {}, {}, root / "prefix/bin" },
            ProgramPlaces({ root / "prefix/bin", share }, {}) },
    };
    // The layout text goes into the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePlaces(c.facts), c.places) << c.layout;

    // A schema of the user's own comes before the one installed; the others are still found.
    dir.write("home/.config/venqor/EDV4.SCH", "the user's own");
    // The schema search order is the configuration directory, the program's directory, then
    // share/venqor under the program directory's parent.
    const ProgramPlaces installed = ChoosePlaces({ {}, config, root / "prefix/bin" });
    EXPECT_EQ(FindSchemaFile(installed.SchemaDirs, "EDV4.SCH"), config / "EDV4.SCH");
    dir.write("prefix/share/venqor/FOMS.SCH", "installed");
    EXPECT_EQ(FindSchemaFile(installed.SchemaDirs, "FOMS.SCH"), share / "FOMS.SCH");
    // When no directory holds the schema, the name is joined to the first directory in the search
    // order, so the result is a path that does not exist yet.
    EXPECT_EQ(FindSchemaFile(installed.SchemaDirs, "NONE.SCH"), config / "NONE.SCH");
}

TEST(ProgramPlaces, TheGuideIsLookedForInTheSharedDocumentsThenBesideTheProgram)
{
    TempDir dir;
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "prefix/bin");
    std::filesystem::create_directories(root / "prefix/share/doc/venqor");
    const std::filesystem::path installed = root / "prefix/share/doc/venqor/guide-ru.md";
    const std::filesystem::path portable = root / "prefix/bin/guide-ru.md";
    // With neither copy present, the installed path is still returned. With both present, the
    // installed one wins over the copy beside the program.
    EXPECT_EQ(FindGuideFile(root / "prefix/bin"), installed) << "neither: where it is installed";
    dir.write("prefix/bin/guide-ru.md", "portable");
    EXPECT_EQ(FindGuideFile(root / "prefix/bin"), portable);
    dir.write("prefix/share/doc/venqor/guide-ru.md", "installed");
    EXPECT_EQ(FindGuideFile(root / "prefix/bin"), installed);
}

TEST(Settings, QueryFlagTakesTheFirstCharacterOfTheValue)
{
    struct Case {
        const char* value;
        bool useQuery;
    } cases[] = { { "y", true }, { "yes", true }, { "Y", true }, { "1", true }, { "T", false }, { "", false },
        { "0", false } };
    for (const Case& c : cases) {
        TempDir dir;
        // The file uses CR LF line ends and an [Init] section, the form WriteSettings produces.
        dir.write("venqor.ini", std::string("[Init]\r\nQuery=") + c.value + "\r\n");
        TMainState s = DefaultMainState(dir.path());
        ReadSettings(s);
        EXPECT_EQ(s.UseQuery, c.useQuery) << "Query=" << c.value;
    }
}

TEST(Settings, FirstStartGivesTheDefaultsAndClosingWritesEveryKey)
{
    TempDir dir;
    TMainState s = DefaultMainState(dir.path());
    ReadSettings(s);
    EXPECT_EQ(s.registerLocation, "");
    EXPECT_EQ(s.dataFile, ""); // not the program's folder, which may be a hidden one
    EXPECT_EQ(s.LastDir, "");
    EXPECT_EQ(s.PostCodeFrom.bytes(), "600000");
    EXPECT_EQ(s.PostCodeTo.bytes(), "602359");
    EXPECT_EQ(s.Sql1Text, "SELECT * FROM NUMS WHERE NUM=:NUM");
    EXPECT_EQ(s.Sql2Text, "SELECT * FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH");
    EXPECT_FALSE(s.UseQuery);

    s.byQuery = true; // a change of the box that no command took up is not saved
    WriteSettings(s);
    const std::string ini = test::readFile(dir.file("venqor.ini"));
    // LgotName and SQL2 are matched by prefix only, so their values, or what follows them, are not
    // checked.
    for (const char* line :
        { "[Init]\r\n", "NUMS=\r\n", "LgotName=", "SQL1=SELECT * FROM NUMS WHERE NUM=:NUM\r\n",
            "SQL2=SELECT * FROM NUMS WHERE FAM=:FAM", "Query=0\r\n", "PrinterPort=/dev/lp0\r\n",
            "LastDir=\r\n", "PostCodeFrom=600000\r\n", "PostCodeTo=602359\r\n" })
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST(Settings, WindowsTextAndOtherKeysSurviveARoundTrip)
{
    TempDir dir;
    // The ini holds the location in code page 1251. ReadSettings must give it back as UTF-8, and
    // WriteSettings must write the same 1251 bytes again.
    const std::string location = Utf8ToCp1251("Д:\\Реестр\\БД").bytes();
    // A postal code the address correction refuses is kept as the user wrote it.
    dir.write("venqor.ini",
        "[Other]\r\nKeep=me\r\n[Init]\r\nNUMS=" + location + "\r\nQuery=1\r\nPostCodeFrom=61000\r\n");
    TMainState s = DefaultMainState(dir.path());
    ReadSettings(s);
    EXPECT_EQ(s.registerLocation, "Д:\\Реестр\\БД"); // as the system spells names
    EXPECT_TRUE(s.UseQuery);
    WriteSettings(s);
    const std::string ini = test::readFile(dir.file("venqor.ini"));
    EXPECT_NE(ini.find("NUMS=" + location + "\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Keep=me"), std::string::npos);
    EXPECT_NE(ini.find("Query=1"), std::string::npos);
    EXPECT_NE(ini.find("PostCodeFrom=61000\r\n"), std::string::npos);
}

TEST(Formats, ApplyFormatSetsSchemaTableAndMarkerOnlyForAnExactName)
{
    struct Case {
        const char* format;
        const char* schema;
        const char* table;
        const char* marker;
    } cases[] = {
        { "ЕДВ-3", "EDV3", "EDV3.DBF", "О" },
        { "ЕДВ-4", "EDV4", "EDV4.DBF", "О" },
        { "ЕДВ-4В", "EDV4V", "EDV4V.DBF", "О" },
        { "ФОМС", "FOMS", "FOMS.DBF", "М" },
        { "ФСС", "FSS", "FSS.DBF", "О" },
        { "ОСЗН", "OSZN", "OSZN.DBF", "О" },
        { "фомс", "EDV4", "edv.dbf", "О" }, // lower case: nothing changes
        { "", "EDV4", "edv.dbf", "О" },
    };
    for (const Case& c : cases) {
        TMainState s = DefaultMainState(ProgramPlaces());
        s.format = Utf8ToCp1251(c.format);
        ApplyFormat(s);
        EXPECT_EQ(s.schema.bytes(), c.schema) << c.format;
        EXPECT_EQ(s.tableName, c.table) << c.format;
        EXPECT_EQ(Cp1251ToUtf8(s.recordType), c.marker) << c.format;
    }
}

TEST(Formats, DetectFormatReadsTheFirstLineInCodePage866)
{
    struct Case {
        const char* name;
        std::string firstLine; // code page 866 bytes
        const char* format;
        const char* label;
        const char* schema;
    } cases[] = {
        { "EDV-3",
            "\x82"
            "3.0 header",
            "ЕДВ-3", "Формат В3.0 h", "EDV3" },
        { "EDV-4",
            "\x82"
            "4.0",
            "ЕДВ-4", "Формат В4.0", "EDV4" },
        { "other version",
            "\x82"
            "5.0 xx",
            "ФОМС", "Формат В5.0 x", "FOMS" },
        { "empty file", "", "ФОМС", "Формат ", "FOMS" },
    };
    for (const Case& c : cases) {
        TempDir dir;
        TMainState s = DefaultMainState(dir.path());
        // ФОМС is set before detection, so the "other version" and "empty file" rows expect the
        // format that was already there.
        s.format = Utf8ToCp1251("ФОМС");
        ApplyFormat(s);
        // A second line follows the first so that only the first line is examined. The empty case
        // writes a file of zero bytes.
        s.dataFile = dir.write("data.txt", c.firstLine.empty() ? "" : c.firstLine + "\r\nnext\r\n");
        DetectFormat(s);
        EXPECT_EQ(Cp1251ToUtf8(s.format), c.format) << c.name;
        EXPECT_EQ(Cp1251ToUtf8(s.formatLabel), c.label) << c.name;
        EXPECT_EQ(s.schema.bytes(), c.schema) << c.name;
    }
}

TEST(Formats, DetectFormatLeavesEverythingForANameThatIsNoFileOrDuringARun)
{
    TempDir dir;
    TMainState s = DefaultMainState(dir.path());
    s.dataFile = dir.file("missing.txt");
    DetectFormat(s);
    EXPECT_EQ(Cp1251ToUtf8(s.formatLabel), "Формат");
    // A directory is treated like a missing file: the label keeps its plain form, with no trailing
    // blank.
    s.dataFile = dir.path().string(); // a directory
    DetectFormat(s);
    EXPECT_EQ(Cp1251ToUtf8(s.formatLabel), "Формат");
    s.dataFile = dir.write("data.txt",
        "\x82"
        "3.0\r\n");
    // During a run, detection changes nothing: the default ЕДВ-4 stays even though the file's
    // first line is of version 3.0.
    s.Running = true;
    DetectFormat(s);
    EXPECT_EQ(Cp1251ToUtf8(s.format), "ЕДВ-4");
}

} // namespace
} // namespace venqor

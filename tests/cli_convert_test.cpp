// End-to-end runs of venqor-cli convert on the bundled sample, the built program in VENQOR_BIN.
#include "base/CodePage.h"
#include "support/FileSizeLimit.h"
#include "support/PythonReaders.h"
#include "support/RunCli.h"
#include "support/SampleHome.h"
#include "support/Samples.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace venqor {
namespace {

using test::TempDir;

// Counts LF bytes, so a CR LF line counts once and a last line without a line end is not counted.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The data file is copied into a subdirectory, so the default table, named after the schema, must
// appear beside it and not in the home directory.
TEST(CliConvert, SampleRecordLinesIntoTheFormatsTableBesideTheDataFile)
{
    test::SampleHome home;
    const std::filesystem::path office = home.dir.path() / "office";
    std::filesystem::create_directory(office);
    const std::string data = home.dir.write("office/data.txt", test::readFile(home.dir.file("data.txt")));
    const auto run = home.run({ "convert", data });
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = (office / "EDV4.DBF").string();
    // The record count goes to standard error as the summary and is repeated at the end of the
    // report on standard output.
    EXPECT_EQ(run.err, "Записей в таблице: 21, таблица \"" + table + "\"\n");
    EXPECT_EQ(run.out,
        "Преобразование текстового файла \"" + data + "\" по схеме \"EDV4\"\n в таблицу " + table
            + "\nЗаписей в таблице: 21\n");
    EXPECT_FALSE(std::filesystem::exists(home.dir.file("EDV4.DBF")));
    const std::string dump = test::dumpDbf(table);
    EXPECT_EQ(lineCount(dump), 1 + 12 + 21) << dump; // language, fields, the record lines
    EXPECT_NE(dump.find("\nfield summa N 20 9\n"), std::string::npos) << dump; // a float of 10 characters
    // The dump separates fields with | and shows the birth date as 1950-03-15.
    EXPECT_NE(dump.find("\nО|112-233-445 95|Иванов|Иван|Иванович|1950-03-15|М|"), std::string::npos) << dump;
}

TEST(CliConvert, TableWithADirectoryAndEveryLineAsCsv)
{
    test::SampleHome home;
    const TempDir elsewhere;
    // --condition Все takes every line of the file, not only record lines, so the CSV has 27 rows
    // under its header against 21 records. --quiet leaves standard output empty.
    const auto run = home.run({ "convert", test::SourceFile("samples/sample-edv4.txt"), "--table",
        elsewhere.file("all.csv"), "--condition", "Все", "--quiet" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lineCount(test::readFile(elsewhere.file("all.csv"))), 1 + 27); // the header row, every line
}

// A Cyrillic table name is one name: the file is named as it was given, and a SQLite table
// inside carries the same name, readable to any reader of the file.
TEST(CliConvert, CyrillicTableNameNamesTheFileAndTheTableAlike)
{
    test::SampleHome home;
    const TempDir elsewhere;
    // A name without an extension gets .DB and a SQLite table of the same name; a name ending in
    // .dbf is used as given.
    for (const std::string name : { "Таблица", "Список.dbf" }) {
        const auto run = home.run({ "convert", test::SourceFile("samples/sample-edv4.txt"), "--table",
            elsewhere.file(name), "--quiet" });
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_TRUE(std::filesystem::exists(elsewhere.file(name.ends_with(".dbf") ? name : name + ".DB")))
            << name;
    }
    // sqlite_schema lists exactly one table, and it carries the Cyrillic name unchanged.
    EXPECT_EQ(
        test::SqliteRows(elsewhere.file("Таблица.DB"), "SELECT name FROM sqlite_schema WHERE type = 'table'"),
        std::vector<test::SqlRow> { { "Таблица" } });
    EXPECT_EQ(test::SqliteRows(elsewhere.file("Таблица.DB"), "SELECT COUNT(*) FROM \"Таблица\""),
        std::vector<test::SqlRow> { { "21" } });
}

// Two monthly files joined as DOS copy joins them: the records of both parts are stored, and
// the report and the summary say where the Ctrl-Z between them was passed over.
TEST(CliConvert, TwoFilesJoinedByDosCopyGiveTheRecordsOfBoth)
{
    test::SampleHome home;
    const std::string part = test::readFile(test::SourceFile("samples/sample-edv4.txt"));
    const std::string file = home.dir.write("joined.txt", part + "\x1A" + part + "\x1A");
    const auto run = home.run({ "convert", file });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
        "Записей в таблице: 42, таблица \"" + home.dir.file("EDV4.DBF")
            + "\"\r\nСимвол конца файла (Ctrl-Z) внутри файла пропущен, чтение продолжено: строк 1, "
              "первая - строка 28\n");
    EXPECT_NE(run.out.find("\n   28 Символ конца файла (Ctrl-Z) внутри файла пропущен"), std::string::npos)
        << run.out;
    // Both parts' 21 records are stored, after the language line and the 12 field lines.
    EXPECT_EQ(lineCount(test::dumpDbf(home.dir.file("EDV4.DBF"))), 1 + 12 + 2 * 21);
}

TEST(CliConvert, ALineTheTableCannotTakeIsNamedAndExitsWithThree)
{
    test::SampleHome home;
    std::string data = test::readFile(test::SourceFile("samples/sample-edv4.txt"));
    // The sum of the first record line, line 3, written with a comma.
    const std::size_t line3 = data.find('\n', data.find('\n') + 1) + 1;
    // Ten characters at offset 214 of that line are replaced by "1,5" padded to ten. The line
    // keeps its length and only the value is wrong.
    data.replace(line3 + 214, 10, "1,5       ");
    const std::string file = home.dir.write("data.txt", data);
    const auto run = home.run({ "convert", file, "--quiet", "--report", home.dir.file("report.txt") });
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Строк, не записанных в таблицу: 1; первая - строка 3: "), std::string::npos)
        << run.err;
    // The saved report is in Windows-1251 with CR LF, and its line number is right-aligned in five
    // columns before the E: mark.
    EXPECT_NE(Cp1251ToUtf8(Cp1251View(test::readFile(home.dir.file("report.txt"))))
                  .find("\r\n    3 E: Строка не записана в таблицу: " + home.dir.file("EDV4.DBF")
                      + ", поле \"SUMMA\": \"1,5\" не число\r\n"),
        std::string::npos);
    EXPECT_EQ(lineCount(test::dumpDbf(home.dir.file("EDV4.DBF"))), 1 + 12 + 20) << "every other record line";
}

TEST(CliConvert, FailuresExitWithTheirStatus)
{
    struct Case {
        const char* edge;
        std::vector<std::string> args;
        int status;
        const char* message; // on standard error
        // Only the last case lowers the file size limit; the others run without one.
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        { "missing data file", { "none.txt" }, 1,
            "не удается открыть \"none.txt\": нет такого файла или папки" },
        { "missing directory of the table",
            { test::SourceFile("samples/sample-edv4.txt"), "--table", "none/t.dbf" }, 1, "none" },
        { "a table name beyond Windows-1251",
            { test::SourceFile("samples/sample-edv4.txt"), "--table", "HOME/表.dbf" }, 1,
            "В имени таблицы \"?.dbf\" есть символы, которых нет в Windows-1251" },
        { "an option of another command", { test::SourceFile("samples/sample-edv4.txt"), "--register", "x" },
            2, "unknown option --register" },
        { "a table that cannot be written whole", { "HOME/data.txt" }, 1,
            "Файл результата не записан: ", 1024 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // A fresh home per case keeps one case's table from showing up in the next case's check.
        test::SampleHome home;
        test::CliOutcome run;
        {
            // The limit is lifted at the end of the block, so it covers only the child run and not
            // the checks that follow.
            const test::FileSizeLimit limit(c.fileSizeLimit);
            std::vector<std::string> args { "convert" };
            args.insert(args.end(), c.args.begin(), c.args.end());
            run = home.run(args);
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No failing run leaves a table in the home directory, whole or partial.
        EXPECT_FALSE(std::filesystem::exists(home.dir.file("EDV4.DBF")));
    }
}

} // namespace
} // namespace venqor

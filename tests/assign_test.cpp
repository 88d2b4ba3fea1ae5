/*
 * Tests the number assignment command end to end against a small register. Each test builds an
 * AssignRun: a program directory with the fixed-width test schema and the Register rows imported
 * as the register. It feeds record lines to AssignNumbers as a code page 866 data file, then
 * compares the report findings, the summary line, the host's messages and the rewritten output
 * file with expected values. The table of cases in assignCases runs once in table mode and once in
 * query mode. The other tests cover the limit on listed namesakes, finding kinds, search-only
 * mode, the whole report with its styling, a Windows-1251 input file, an unreachable register and
 * a lookup that fails.
 */
#include "commands/NumberAssignment.h"

#include "base/CodePage.h"
#include "register/RegisterImport.h"
#include "register/StrNum.h"
#include "report/ReportDocument.h"
#include "support/CodePage866.h"
#include "support/CommandRun.h"
#include "support/NumberedLines.h"
#include "support/RecordLines.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace venqor {
namespace {

using test::Cp866File;
using test::pad;
using test::TempDir;

// Fields of a record line; the record length is 80. Data files are in code page 866.
constexpr std::string_view Schema = "[TEST]\r\n"
                                    "FILETYPE = FIXED\r\n"
                                    "CHARSET = CYRR\r\n"
                                    "Field1 = TYPE,CHAR,1,00,00\r\n"
                                    "Field2 = STRNUM,CHAR,14,00,01\r\n"
                                    "Field3 = FAM,CHAR,15,00,15\r\n"
                                    "Field4 = NAM,CHAR,15,00,30\r\n"
                                    "Field5 = OTCH,CHAR,15,00,45\r\n"
                                    "Field6 = BIRTH,DATE,10,00,60\r\n"
                                    "Field7 = SEX,CHAR,1,00,70\r\n"
                                    "Field8 = REST,CHAR,9,00,71\r\n";

// The two ПЕТРОВА rows differ only in NUM, so a lookup by name and birth date finds two namesakes.
// The БЕЗДАТОВ row has an empty birth date.
constexpr std::string_view Register = "NUM,FAM,NAM,OTCH,BIRTH\n"
                                      "112233445,ИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n"
                                      "123456789,СИДОРОВА,АННА,ПЕТРОВНА,1948-07-01\n"
                                      "234567891,СМИРНОВ,ПЁТР,СЕРГЕЕВИЧ,1939-11-20\n"
                                      "345678912,БЕЗДАТОВ,ИЛЬЯ,ИЛЬИЧ,\n"
                                      "100000000,ПЕТРОВА,ОЛЬГА,ИВАНОВНА,1960-05-05\n"
                                      "777777777,ПЕТРОВА,ОЛЬГА,ИВАНОВНА,1960-05-05\n";

// The register number 112233445 of ИВАНОВ in the text form with separators and check sum that the
// command writes and reports.
const std::string Ivanov = "112-233-445 95";

// A record line of 80 characters (Windows-1251) with the number text `num`.
std::string record(std::string_view num, std::string_view fam = "ИВАНОВ", std::string_view nam = "ИВАН",
    std::string_view otch = "ИВАНОВИЧ", std::string_view birth = "1950-03-15")
{
    // The widths 1+14+15+15+15+10+1+9 add up to 80 and follow the field offsets of Schema, so each
    // argument lands in its field.
    return pad("О", 1) + pad(num, 14) + pad(fam, 15) + pad(nam, 15) + pad(otch, 15) + pad(birth, 10)
        + pad("М", 1) + pad("ЛЬГОТА", 9);
}

// A program directory with the test schema and a register (table or query mode).
class AssignRun : public test::CommandRun {
public:
    // Each instance gets its own directory, register and output, so no case sees what an earlier
    // one wrote.
    explicit AssignRun(bool query = false)
        : CommandRun(Schema)
    {
        // Imports the CSV into the register directory before any run, so lookups in both modes see
        // the six rows.
        ImportRegister(dir.write("register.csv", Register), registerDir());
        state.byQuery = query;
        // Only the query mode uses this text; its parameters are filled from the FAM, NAM, OTCH
        // and BIRTH fields of the line.
        state.Sql2Text = "SELECT * FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH";
    }

    // Runs the assignment over the lines (Windows-1251) and returns the report.
    std::vector<std::string> run(const std::vector<std::string>& lines)
    {
        // Writes the lines as a code page 866 data file and runs AssignNumbers through the shared
        // run helper, returning the whole report.
        return CommandRun::run(AssignNumbers, Cp866File(lines));
    }
    // The report lines between the start and the end line.
    std::vector<std::string> findings(const std::vector<std::string>& lines)
    {
        // The report is dropped here; only the lines between the start and end lines are returned,
        // which keeps the header lines out of every case.
        run(lines);
        return CommandRun::findings();
    }
};

const std::string Header = "N строки Сообщение";

// One row of the case table: the name labels failures, `in` and `out` are whole data and output
// files, `findings` are the report lines between start and end, and `summary` is the last report
// line.
struct AssignCase {
    const char* name;
    std::vector<std::string> in, out; // lines of the data file and of the output (Windows-1251)
    std::vector<std::string> findings;
    const char* summary;
};

std::vector<AssignCase> assignCases()
{
    // Prefix of the error line; the number after it is the text as read, before any repair.
    const std::string checkSumError = "Ошибка в контр. сумме у стр.№ ";
    return {
        { "empty number, person found", { record("") }, { record(Ivanov) },
            { "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" }, "Проставлено 1 номеров, исправлено: 0" },
        { "empty number, person not found", { record("", "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "1950-03-16") },
            { record("", "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "1950-03-16") }, {},
            "Проставлено 0 номеров, исправлено: 0" },
        // A namesake without a birth date is no proof of identity, in either mode.
        { "empty birth date finds no namesake without one", { record("", "БЕЗДАТОВ", "ИЛЬЯ", "ИЛЬИЧ", "") },
            { record("", "БЕЗДАТОВ", "ИЛЬЯ", "ИЛЬИЧ", "") }, {}, "Проставлено 0 номеров, исправлено: 0" },
        { "unreadable birth date finds no namesake without one",
            { record("", "БЕЗДАТОВ", "ИЛЬЯ", "ИЛЬИЧ", "1950-02-30") },
            { record("", "БЕЗДАТОВ", "ИЛЬЯ", "ИЛЬИЧ", "1950-02-30") }, {},
            "Проставлено 0 номеров, исправлено: 0" },
        { "nine zeros are cleared without a correction", { record("000-000-000 00", "ПЕТРОВ") },
            { record("", "ПЕТРОВ") }, {}, "Проставлено 0 номеров, исправлено: 0" },
        { "dashes and blanks are cleared", { record("--- - -", "ПЕТРОВ") }, { record("", "ПЕТРОВ") }, {},
            "Проставлено 0 номеров, исправлено: 0" },
        { "cleared field gets the number found", { record("-") }, { record(Ivanov) },
            { "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" }, "Проставлено 1 номеров, исправлено: 0" },
        { "eleven digits take the canonical form", { record("11223344595", "ПЕТРОВ") },
            { record(Ivanov, "ПЕТРОВ") }, {}, "Проставлено 0 номеров, исправлено: 1" },
        { "blanks for separators are repaired and counted once", { record("112 233 445 95") },
            { record(Ivanov) }, {}, "Проставлено 0 номеров, исправлено: 1" },
        { "check sum error, person found", { record("112-233-445 00") }, { record(Ivanov) },
            { Header, "    1 " + checkSumError + "112-233-445 00",
                "    1 Для стр.№ 112-233-445    \"ИВАНОВ ИВАН\" найден двойник со стр.№ " + Ivanov,
                "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" },
            "Проставлено 1 номеров, исправлено: 0" },
        { "check sum error, person not found", { record("112-233-445 00", "ПЕТРОВ") },
            { record("112-233-445   ", "ПЕТРОВ") }, { Header, "    1 " + checkSumError + "112-233-445 00" },
            "Проставлено 0 номеров, исправлено: 1" },
        { "check sum error with its separators repaired", { record("112 233 445 00", "ПЕТРОВ") },
            { record("112-233-445 00", "ПЕТРОВ") }, { Header, "    1 " + checkSumError + "112-233-445 00" },
            "Проставлено 0 номеров, исправлено: 1" },
        { "valid number of 1000 or more is kept", { record("123-456-789 64") }, { record("123-456-789 64") },
            { "    1 Для стр.№ 123-456-789 64 \"ИВАНОВ ИВАН\" найден двойник со стр.№ " + Ivanov },
            "Проставлено 0 номеров, исправлено: 0" },
        { "valid number of exactly 1000 is kept", { record(StrNumToText(1000).bytes()) },
            { record(StrNumToText(1000).bytes()) },
            { "    1 Для стр.№ " + StrNumToText(1000).bytes() + " \"ИВАНОВ ИВАН\" найден двойник со стр.№ "
                + Ivanov },
            "Проставлено 0 номеров, исправлено: 0" },
        { "valid number below 1000 is replaced", { record(StrNumToText(500).bytes()) }, { record(Ivanov) },
            { "    1 Для стр.№ " + StrNumToText(500).bytes() + " \"ИВАНОВ ИВАН\" найден двойник со стр.№ "
                    + Ivanov,
                "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" },
            "Проставлено 1 номеров, исправлено: 0" },
        { "the register's own number", { record(Ivanov) }, { record(Ivanov) }, {},
            "Проставлено 0 номеров, исправлено: 0" },
        { "short record line is padded", { record("").substr(0, 60) },
            { record("").substr(0, 60) + std::string(20, ' ') }, {}, "Проставлено 0 номеров, исправлено: 0" },
        { "long record line keeps its length", { record("") + pad("ДАЛЬШЕ", 6) },
            { record(Ivanov) + pad("ДАЛЬШЕ", 6) }, { "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" },
            "Проставлено 1 номеров, исправлено: 0" },
        // The register holds the names in capitals; the line keeps its own letters.
        { "names in mixed case find the person",
            { record("", "Смирнов", "Пётр", "Сергеевич", "1939-11-20"), record("", "ПЕТРОВ") },
            { record("234-567-891 00", "Смирнов", "Пётр", "Сергеевич", "1939-11-20"), record("", "ПЕТРОВ") },
            { "    1 Найден стр.№ 234-567-891 00 для СМИРНОВ ПЁТР" },
            "Проставлено 1 номеров, исправлено: 0" },
        // Which of two namesakes the line means is not known: no number goes in, whatever
        // the line holds; the next line is treated as without them.
        { "namesakes in the register",
            { record("", "ПЕТРОВА", "ОЛЬГА", "ИВАНОВНА", "1960-05-05"),
                record("100-000-000 00", "ПЕТРОВА", "ОЛЬГА", "ИВАНОВНА", "1960-05-05"), record("") },
            { record("", "ПЕТРОВА", "ОЛЬГА", "ИВАНОВНА", "1960-05-05"),
                record("100-000-000   ", "ПЕТРОВА", "ОЛЬГА", "ИВАНОВНА", "1960-05-05"), record(Ivanov) },
            { "    1 Для ПЕТРОВА ОЛЬГА найдено стр.№ в БД: 2 (100-000-000 09, 777-777-777 12), номер не "
              "проставлен",
                Header, "    2 " + checkSumError + "100-000-000 00",
                "    2 Для ПЕТРОВА ОЛЬГА найдено стр.№ в БД: 2 (100-000-000 09, 777-777-777 12), номер не "
                "проставлен",
                "    3 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" },
            "Проставлено 1 номеров, исправлено: 1" },
        { "nothing of one record passes to the next",
            { record(""), record("", "ПЕТРОВ"), record("000-000-000 00", "ПЕТРОВ"),
                record("123-456-789 64", "ПЕТРОВ") },
            { record(Ivanov), record("", "ПЕТРОВ"), record("", "ПЕТРОВ"),
                record("123-456-789 64", "ПЕТРОВ") },
            { "    1 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН" }, "Проставлено 1 номеров, исправлено: 0" },
    };
}

// Every case is checked for report, summary and output, and also for a run that started and left
// no shortfalls.
TEST(NumberAssignment, WriteBackInTableAndQueryMode)
{
    for (const bool query : { false, true }) {
        for (const AssignCase& c : assignCases()) {
            // A fresh run per case and mode, since the output file and register state of one case
            // must not feed the next.
            AssignRun run(query);
            const std::string label = std::string(c.name) + (query ? " (query)" : " (table)");
            EXPECT_EQ(run.findings(c.in), c.findings) << label;
            EXPECT_EQ(run.lastSummary(), c.summary) << label;
            EXPECT_EQ(run.output(), Cp866File(c.out)) << label;
            EXPECT_TRUE(run.result.started) << label;
            EXPECT_TRUE(run.result.shortfalls.empty()) << label;
        }
    }
}

// Up to ten namesakes are named; more are told as more, in table and query mode.
TEST(NumberAssignment, NamesakesBeyondTenAreToldAsMore)
{
    // Ten namesakes are all listed as "10 (...)". Twelve give "более 10 (...)" with only the first
    // ten numbers followed by ", ...".
    for (const int count : { 10, 12 }) {
        for (const bool query : { false, true }) {
            AssignRun run(query);
            std::string csv = "NUM,FAM,NAM,OTCH,BIRTH\n";
            std::string numbers;
            for (int i = 1; i <= count; ++i) {
                csv += std::to_string(200000000 + i) + ",КУЗНЕЦОВ,ИВАН,ИВАНОВИЧ,1970-01-01\n";
                // Only the first ten numbers enter the expected list, matching what the report
                // names.
                if (i <= 10)
                    numbers += (i > 1 ? ", " : "") + StrNumToText(200000000 + i).bytes();
            }
            // Adds the generated CSV through the same import used by the constructor, into the
            // run's register directory.
            ImportRegister(run.dir.write("many.csv", csv), run.registerDir());
            const std::string told = count > 10 ? "более 10 (" + numbers + ", ...)" : "10 (" + numbers + ")";
            EXPECT_EQ(run.findings({ record("", "КУЗНЕЦОВ", "ИВАН", "ИВАНОВИЧ", "1970-01-01") }),
                std::vector<std::string> {
                    "    1 Для КУЗНЕЦОВ ИВАН найдено стр.№ в БД: " + told + ", номер не проставлен" })
                << count << (query ? " (query)" : " (table)");
            // Namesakes never place a number, so the counts stay at zero in both cases.
            EXPECT_EQ(run.lastSummary(), "Проставлено 0 номеров, исправлено: 0");
        }
    }
}

TEST(NumberAssignment, EveryNumberedLineIsAFindingOfItsKind)
{
    AssignRun run;
    run.run({ record("112-233-445 00"), record("123-456-789 64"), record(""), record("11223344595", "ПЕТРОВ"),
        record("777-777-777 12", "ПЕТРОВА", "ОЛЬГА", "ИВАНОВНА", "1960-05-05") });
    test::ExpectFindingsAreTheNumberedLines(run);
    const std::vector<std::tuple<std::int64_t, std::string, std::string>> expected = {
        { 1, std::string(FindingKinds::ChecksumError), "112-233-445 00" },
        { 1, std::string(FindingKinds::TwinFound), "112-233-445   " },
        { 1, std::string(FindingKinds::NumberFound), Ivanov },
        { 2, std::string(FindingKinds::TwinFound), "123-456-789 64" },
        { 3, std::string(FindingKinds::NumberFound), Ivanov },
        { 5, std::string(FindingKinds::NamesakesFound), "777-777-777 12" },
    };
    std::vector<std::tuple<std::int64_t, std::string, std::string>> found;
    for (const Finding& f : run.host.report.findings())
        found.emplace_back(f.line, f.kind, Cp1251ToUtf8(f.number));
    EXPECT_EQ(found, expected);

    // In query mode the lookup selects only FAM, and the expected result is a single LineFailed
    // finding for the one line.
    AssignRun failing(/*query=*/true);
    failing.state.Sql2Text
        = "SELECT FAM FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH";
    failing.run({ record("") });
    test::ExpectFindingsAreTheNumberedLines(failing);
    ASSERT_EQ(failing.host.report.findings().size(), 1u);
    EXPECT_EQ(failing.host.report.findings()[0].kind, FindingKinds::LineFailed);
}

TEST(NumberAssignment, SearchOnlyReportsAndCountsButWritesNoFoundNumber)
{
    AssignRun run;
    run.state.foundOnly = true;
    const auto report = run.run({ record(""), record("11223344595", "ПЕТРОВ"), record("112-233-445 00") });
    // The third report line marks the run as search only.
    EXPECT_EQ(report[2], " Только поиск");
    EXPECT_EQ(run.output(), Cp866File({ record(""), record(Ivanov, "ПЕТРОВ"), record("112-233-445   ") }));
    EXPECT_EQ(run.lastSummary(), "Проставлено 2 номеров, исправлено: 2");
    EXPECT_EQ(Cp1251ToUtf8(Cp1251View(run.host.messages.back())),
        "Прочитано 3 строк, проставлено 2 номеров, исправлено: 2");
}

TEST(NumberAssignment, WholeReportAndOutputOfARun)
{
    AssignRun run;
    // The format appears in the report's description line of the record type.
    run.state.format = Utf8ToCp1251("ЕДВ-4");
    // Six input lines: one header, three records, one benefit line and one empty line. These give
    // the counts in the report's read line.
    const std::vector<std::string> in = {
        Utf8ToCp1251("В4.0       01.12.2026    Управление соцзащиты").bytes(),
        record(""),
        Utf8ToCp1251("Л001 выплата").bytes(),
        "",
        record("112-233-445 00", "ПЕТРОВ"),
        record("", "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "1939-11-20"),
    };
    const auto report = run.run(in);
    const std::vector<std::string> expected = {
        "Простановка отcутствующих стр. номеров льготников по БД Dalmeth",
        " с исправлением ошибок в формате стр. номера",
        " Обрабатывается файл \"" + run.state.dataFile.string() + "\"",
        "  Строки формата \"ЕДВ-4\" типа \"О\" по схеме \"TEST\"",
        " Результат обработки в Файле \"" + run.dir.file("OUT.TXT") + "\"",
        " Начало  10.20.30 45",
        "01.12.2026     \"Управление соцзащиты\"",
        "    2 Найден стр.№ " + Ivanov + " для ИВАНОВ ИВАН",
        Header,
        "    5 Ошибка в контр. сумме у стр.№ 112-233-445 00",
        "    6 Найден стр.№ 234-567-891 00 для СМИРНОВ ПЁТР",
        " Конец   10.20.30 45",
        "Прочитано 6 строк, найдено заголовков: 1, записей: 3, льгот: 1",
        "Проставлено 2 номеров, исправлено: 1",
    };
    EXPECT_EQ(report, expected);
    // The header is bold; the error line red and the notes plain, all in the report's font.
    const auto& lines = run.host.report.lines();
    // Indexes into the expected report: 7 is the first note, 8 the header, 9 the error line and 10
    // the next note.
    EXPECT_TRUE(lines[8].runs.at(0).bold);
    EXPECT_EQ(lines[9].runs.at(0).color, ReportColor::Red);
    EXPECT_FALSE(lines[9].runs.at(0).bold);
    EXPECT_EQ(lines[10].runs.at(0).color, ReportColor::WindowText);
    EXPECT_EQ(lines[7].runs.at(0).color, ReportColor::WindowText);

    // The output holds five lines; the empty fourth input line does not appear in it.
    EXPECT_EQ(run.output(),
        Cp866File({ in[0], record(Ivanov), in[2], record("112-233-445   ", "ПЕТРОВ"),
            record("234-567-891 00", "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "1939-11-20") }));
    EXPECT_EQ(run.host.questions, std::vector<std::string> { Utf8ToCp1251("Начать простановку?").bytes() });
    // The save file offered to the user is the data file's path with "new" appended.
    EXPECT_EQ(run.host.proposedSaveFile, run.dir.path() / "DATA.TXTnew");
    EXPECT_EQ(run.host.messages,
        std::vector<std::string> {
            Utf8ToCp1251("Прочитано 6 строк, проставлено 2 номеров, исправлено: 1").bytes() });
    EXPECT_EQ(run.host.reportsShown, 1);
    // Only the three record lines are counted; the header, benefit and empty lines are not.
    EXPECT_EQ(run.state.RecordCount, 3);
    // After the run the running flag is cleared and the progress display is hidden.
    EXPECT_FALSE(run.state.Running);
    EXPECT_FALSE(run.host.progressVisible);
}

TEST(NumberAssignment, AWindows1251DataFileComesOutInCodePage866)
{
    AssignRun run;
    std::string schema(Schema);
    // Removes the 16 characters of "CHARSET = CYRR\r\n", so the schema no longer declares code
    // page 866 for the data file.
    schema.erase(schema.find("CHARSET = CYRR\r\n"), 16);
    run.dir.write("TEST.SCH", schema);
    // The data file is written directly as Windows-1251 bytes, bypassing Cp866File, and the
    // command is called without the run helper.
    run.state.dataFile
        = run.dir.write("DATA.TXT", record("") + "\r\n" + Utf8ToCp1251("Лёгкая строка").bytes() + "\r\n");
    AssignNumbers(run.state, run.host);
    EXPECT_EQ(run.output(), Cp866File({ record(Ivanov), Utf8ToCp1251("Лёгкая строка").bytes() }));
}

TEST(NumberAssignment, UnavailableRegisterIsReportedAndCountedAsWorkNotDone)
{
    AssignRun run;
    // Points the register at a path that does not exist, so the register cannot be opened.
    run.state.registerLocation = run.dir.file("nowhere");
    const auto report = run.run({ record(""), record("11223344595", "ПЕТРОВ") });
    ASSERT_GE(report.size(), 7u);
    // The unavailability note comes before the start line, at index 5.
    EXPECT_TRUE(report[5].starts_with("Реестр NUMS недоступен, поиск не выполнялся: ")) << report[5];
    EXPECT_EQ(report[6], " Начало  10.20.30 45");
    EXPECT_EQ(run.output(), Cp866File({ record(""), record(Ivanov, "ПЕТРОВ") }));
    EXPECT_EQ(run.lastSummary(), "Проставлено 0 номеров, исправлено: 1");
    ASSERT_EQ(run.result.shortfalls.size(), 1u);
    // The same note is recorded as the run's only shortfall and ends the last message.
    EXPECT_TRUE(Cp1251ToUtf8(run.result.shortfalls[0]).starts_with("Реестр NUMS недоступен"));
    EXPECT_NE(
        Cp1251ToUtf8(Cp1251View(run.host.messages.back())).find("Реестр NUMS недоступен"), std::string::npos);
}

TEST(NumberAssignment, AFailedLineIsReportedAndCopiedAsRead)
{
    AssignRun run(/*query=*/true);
    // Selects only FAM, which the test expects to make the line's lookup fail.
    run.state.Sql2Text = "SELECT FAM FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH";
    // Seventy characters cut off the sex and REST fields of the record.
    const std::string shortLine = record("").substr(0, 70);
    EXPECT_EQ(run.findings({ shortLine, record("11223344595", "ПЕТРОВ") }),
        (std::vector<std::string> { Header, "    1 Неизвестно что" }));
    // The failed line is copied as read, unpadded, unlike the padded short line of the case table.
    // The next line is still processed and repaired.
    EXPECT_EQ(run.output(), Cp866File({ shortLine, record(Ivanov, "ПЕТРОВ") }));
}

} // namespace
} // namespace venqor

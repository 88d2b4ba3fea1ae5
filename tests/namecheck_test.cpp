/*
 * Tests the CheckNames command from end to end. Each test builds a program directory with the test
 * schema and a register of People, feeds record lines through NameCheckRun, and checks the report
 * text, structured findings, summary counts, calls to the host, and the ANKT table. NameCheckRun
 * adds CR LF to each line and passes the data to CommandRun::run. findings() then gives the lines
 * between the start and end lines, and lastSummary() gives the final counts. The cases cover name,
 * birth-date, status and check-sum findings in table and query mode, marked name differences, the
 * cap on format messages, register and ANKT failures, collection of people not found, and
 * progress.
 */
#include "commands/NameCheck.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "engine/TableEngine.h"
#include "register/NotFoundTable.h"
#include "register/StrNum.h"
#include "report/ReportDocument.h"
#include "support/CommandRun.h"
#include "support/NumberedLines.h"
#include "support/RecordLines.h"
#include "support/TempDir.h"
#include "support/TestRegister.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace venqor {
namespace {

using test::TempDir;

using test::RecordLine;

// Register rows: number, surname, first name, patronymic, birth date and status. Statuses C, E, F
// and G each lead to their own finding. The empty patronymic and empty birth date test values
// missing from the register, and the last row matches the first in everything but the number.
const test::RegisterPerson People[] = {
    { 112233445, "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "15.03.1950", "" },
    { 123456789, "СИДОРОВА", "АННА", "ПЕТРОВНА", "01.07.1948", "" },
    { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "20.11.1939", "" },
    { 345678912, "КУЗНЕЦОВА", "МАРИЯ", "ИВАНОВНА", "28.02.1955", "" },
    { 456789123, "ПОПОВ", "АЛЕКСЕЙ", "НИКОЛАЕВИЧ", "09.05.1944", "" },
    { 567891234, "ВАСИЛЬЕВ", "ОЛЕГ", "ПЕТРОВИЧ", "30.09.1951", "C" },
    { 678912345, "ПЕТРОВА", "ЕЛЕНА", "ЮРЬЕВНА", "31.12.1960", "E" },
    { 789123456, "СОКОЛОВ", "ИГОРЬ", "ВИКТОРОВИЧ", "12.04.1947", "F" },
    { 912345678, "НОВИКОВ", "СЕМЁН", "ФЁДОРОВИЧ", "07.01.1936", "G" },
    { 102030405, "ОРЛОВ", "ЮРИЙ", "", "03.03.1953", "" },
    { 111222333, "БЕЗДАТОВ", "ИЛЬЯ", "ИЛЬИЧ", "", "" },
    { 468024680, "ЛЕБЕДЕВ", "ПАВЕЛ", "ОЛЕГОВИЧ", "17.07.1957", "" },
    // A namesake of the first, under another number.
    { 777777777, "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "15.03.1950", "" },
};

// Formats a number body as the data lines and report show it. For example, 112233445 becomes
// "112-233-445 95", the two trailing digits being added by StrNumToText.
std::string num(std::int32_t body)
{
    return StrNumToText(body).bytes();
}

// A program directory with the test schema and a register.
class NameCheckRun : public test::CommandRun {
public:
    // Passing false writes the register without its status column, which the failing-line tests
    // depend on.
    explicit NameCheckRun(bool registerWithCond = true)
        : CommandRun(test::EveryFieldSchema)
    {
        std::filesystem::create_directory(dir.path() / "reg");
        test::WriteNums(registerDir(), People, { .withCond = registerWithCond });
        // The lookup by number; :NUM is bound for each record.
        state.Sql1Text = "SELECT * FROM NUMS WHERE NUM=:NUM";
    }

    // Runs the check over the lines (Windows-1251, CR LF added) and returns the report.
    std::vector<std::string> run(const std::vector<std::string>& lines)
    {
        // Every line, the last included, gets CR LF, so each record ends the same way.
        std::string data;
        for (const std::string& l : lines)
            data += l + "\r\n";
        return CommandRun::run(CheckNames, data);
    }
    // The lines between the start and the end line.
    std::vector<std::string> findings(const std::vector<std::string>& lines)
    {
        // Runs first; findings() reads what that run left in the report.
        run(lines);
        return CommandRun::findings();
    }
};

// The column header placed before a block of findings. Not-found lines get their own block after
// an empty line, as the not-found cases show.
const std::string Header = "N строки Сообщение";

struct FindingCase {
    const char* name;
    std::vector<std::string> lines; // one record, or several where state could leak between them
    std::vector<std::string> findings;
    const char* summary; // last summary line
};

std::vector<FindingCase> findingCases()
{
    // Each summary counts records without a number, numbers not found in the register, and errors.
    // Errors include silent ones: a number written with blanks for hyphens adds one with no report
    // line. So a blank-separated number that also fails its check sum counts two errors but shows
    // one line.
    return {
        { "clean match in mixed case",
            { RecordLine(num(112233445), "Иванов", "иван", "Иванович", "1950-03-15") }, {},
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "namesakes each check clean under their own number",
            { RecordLine(num(777777777), "Иванов", "Иван", "Иванович", "1950-03-15"),
                RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15") },
            {}, "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "surname differs",
            { RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-01", "Ж") },
            { Header, "    1 E: Расхождения в ФИО у стр.№ 123-456-789 64",
                "   -  Указано  СИДОРАВА АННА ПЕТРОВНА", "   -  Числится СИДОРОВА АННА ПЕТРОВНА" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "latin C in the surname shows small",
            { RecordLine(num(234567891), "Cмирнов", "Пётр", "Сергеевич", "1939-11-20") },
            { Header, "    1 E: Расхождения в ФИО у стр.№ " + num(234567891),
                "   -  Указано  cМИРНОВ ПЁТР СЕРГЕЕВИЧ", "   -  Числится СМИРНОВ ПЁТР СЕРГЕЕВИЧ" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "birth date differs",
            { RecordLine(num(456789123), "Попов", "Алексей", "Николаевич", "1944-05-19") },
            { Header,
                "    1 E: Расхождение в д/р 19.05.1944 у стр.№ " + num(456789123) + " вместо 09.05.1944" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "empty birth date is the zero date",
            { RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "") },
            { Header, "    1 E: Расхождение в д/р 30.12.1899 у стр.№ 112-233-445 95 вместо 15.03.1950" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "register without birth date",
            { RecordLine(num(111222333), "Бездатов", "Илья", "Ильич", "1950-01-01") },
            { Header, "    1 E: Расхождение в д/р 01.01.1950 у стр.№ " + num(111222333) + " вместо " },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "status C", { RecordLine(num(567891234), "Васильев", "Олег", "Петрович", "1951-09-30") },
            { Header, "    1 E: Отмененный стр.№ " + num(567891234) + " ВАСИЛЬЕВ ОЛЕГ ПЕТРОВИЧ" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "status E", { RecordLine(num(678912345), "Петрова", "Елена", "Юрьевна", "1960-12-31", "Ж") },
            { Header, "    1 E: Отмененный стр.№ " + num(678912345) + " ПЕТРОВА ЕЛЕНА ЮРЬЕВНА" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "status F with equal names",
            { RecordLine(num(789123456), "Соколов", "Игорь", "Викторович", "1947-04-12") },
            { Header, "    1 E: У стр.№ " + num(789123456) + " не может быть ФИО СОКОЛОВ ИГОРЬ ВИКТОРОВИЧ" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "status F with other names",
            { RecordLine(num(789123456), "Соколов", "Игорь", "Викторовна", "1947-04-12") },
            { Header, "    1 E: Расхождения в ФИО у стр.№ " + num(789123456),
                "   -  Указано  СОКОЛОВ ИГОРЬ ВИКТОРОВНА", "   -  Числится СОКОЛОВ ИГОРЬ ВИКТОРОВИЧ",
                "    1 E: У стр.№ " + num(789123456)
                    + " СОКОЛОВ ИГОРЬ ВИКТОРОВНА неизвестны правильные ФИО" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 2" },
        { "status G", { RecordLine(num(912345678), "Новиков", "Семён", "Фёдорович", "1936-01-07") },
            { Header, "    1 E: Отсутствует в БД стр.№ " + num(912345678) + " НОВИКОВ СЕМЁН ФЁДОРОВИЧ" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "number not in the register",
            { RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03") },
            { "", Header, "    1 Не найден стр.№ " + num(246813579) + " ВОЛКОВ АНДРЕЙ МИХАЙЛОВИЧ" },
            "Нет номеров у 0, не найдено в БД: 1, обнаружено ошибок: 0" },
        { "check sum error",
            { RecordLine("135-792-468 00", "Фёдоров", "Николай", "Андреевич", "1949-10-10") },
            { Header, "    1 E: Ошибка в контр. сумме у стр.№ 135-792-468 00" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "check sum error gets its separators",
            { RecordLine("135 792 468 00", "Фёдоров", "Николай", "Андреевич", "") },
            { Header, "    1 E: Ошибка в контр. сумме у стр.№ 135-792-468 00" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 2" },
        { "blanks for hyphens count silently",
            { RecordLine("112 233 445 95", "Иванов", "Иван", "Иванович", "1950-03-15") }, {},
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "only nine digits is a check sum error",
            { RecordLine("112-233-445", "Иванов", "Иван", "Иванович", "1950-03-15") },
            { Header, "    1 E: Ошибка в контр. сумме у стр.№ 112-233-445" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "empty number", { RecordLine("", "Морозова", "Татьяна", "Васильевна", "1952-06-06", "Ж") }, {},
            "Нет номеров у 1, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "nine zeros is no number",
            { RecordLine("000-000-000 00", "Морозова", "Татьяна", "Васильевна", "1952-06-06") }, {},
            "Нет номеров у 1, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "dashes only is no number",
            { RecordLine("---", "Морозова", "Татьяна", "Васильевна", "1952-06-06") }, {},
            "Нет номеров у 1, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "shifted first name", { RecordLine(num(468024680), "Лебедев", " Павел", "Олегович", "1957-07-17") },
            { Header, "    1 E: Ошибка форматирования строки \" ПАВЕЛ\"",
                "    1 E: Расхождения в ФИО у стр.№ " + num(468024680),
                "   -  Указано  ЛЕБЕДЕВ  ПАВЕЛ ОЛЕГОВИЧ", "   -  Числится ЛЕБЕДЕВ ПАВЕЛ ОЛЕГОВИЧ" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 2" },
        { "impossible birth date", { RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-02-30") },
            { Header, "    1 E: Ошибка форматирования даты \"30.02.1950\"",
                "    1 E: Расхождение в д/р 30.12.1899 у стр.№ 112-233-445 95 вместо 15.03.1950" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 2" },
        { "birth date of one record does not pass to the next",
            { RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"),
                RecordLine(num(111222333), "Бездатов", "Илья", "Ильич", "") },
            {}, "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 0" },
        { "hyphen where the blank belongs counts silently",
            { RecordLine("112-233-445-95", "Иванов", "Иван", "Иванович", "1950-03-15") }, {},
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1" },
        { "birth date without separators",
            { RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "19500315") },
            { Header, "    1 E: Ошибка форматирования даты \".31.1950\"",
                "    1 E: Расхождение в д/р 30.12.1899 у стр.№ 112-233-445 95 вместо 15.03.1950" },
            "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 2" },
    };
}

// Each case gets a fresh NameCheckRun, so nothing carries from one case to the next. Table mode
// and query mode must give the same findings and summary.
TEST(NameCheck, FindingsInTableAndQueryMode)
{
    for (const bool query : { false, true }) {
        for (const FindingCase& c : findingCases()) {
            NameCheckRun run;
            run.state.byQuery = query;
            EXPECT_EQ(run.findings(c.lines), c.findings) << c.name << (query ? " (query)" : "");
            EXPECT_EQ(run.lastSummary(), c.summary) << c.name;
            // The run must report as started even when it writes no findings.
            EXPECT_TRUE(run.result.started);
        }
    }
}

// Feeds one record per finding kind and checks the structured findings the report keeps alongside
// its text, in the order they were written. The second, third and eighth records each give two
// findings.
TEST(NameCheck, EveryNumberedLineIsAFindingOfItsKind)
{
    NameCheckRun run;
    run.run({ RecordLine("135-792-468 00", "Фёдоров", "Николай", "Андреевич", "1949-10-10"),
        RecordLine(num(468024680), "Лебедев", " Павел", "Олегович", "1957-07-17"),
        RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-02-30"),
        RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-01", "Ж"),
        RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-16"),
        RecordLine(num(567891234), "Васильев", "Олег", "Петрович", "1951-09-30"),
        RecordLine(num(789123456), "Соколов", "Игорь", "Викторович", "1947-04-12"),
        RecordLine(num(789123456), "Соколов", "Игорь", "Викторовна", "1947-04-12"),
        RecordLine(num(912345678), "Новиков", "Семён", "Фёдорович", "1936-01-07"),
        RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03") });
    test::ExpectFindingsAreTheNumberedLines(run);
    struct Expected {
        std::int64_t line;
        std::string_view kind;
        std::string number, given, registered;
    };
    // Kinds that compare nothing leave the names empty. A check-sum error keeps the number as
    // written, and format errors carry no number.
    const std::vector<Expected> expected = {
        { 1, FindingKinds::ChecksumError, "135-792-468 00", "", "" },
        { 2, FindingKinds::LineFormatError, "", "", "" },
        { 2, FindingKinds::NameMismatch, num(468024680), "ЛЕБЕДЕВ  ПАВЕЛ ОЛЕГОВИЧ",
            "ЛЕБЕДЕВ ПАВЕЛ ОЛЕГОВИЧ" },
        { 3, FindingKinds::DateFormatError, "", "", "" },
        { 3, FindingKinds::BirthMismatch, num(112233445), "30.12.1899", "15.03.1950" },
        { 4, FindingKinds::NameMismatch, num(123456789), "СИДОРАВА АННА ПЕТРОВНА", "СИДОРОВА АННА ПЕТРОВНА" },
        { 5, FindingKinds::BirthMismatch, num(112233445), "16.03.1950", "15.03.1950" },
        { 6, FindingKinds::CancelledNumber, num(567891234), "", "" },
        { 7, FindingKinds::NamesNotAllowed, num(789123456), "", "" },
        { 8, FindingKinds::NameMismatch, num(789123456), "СОКОЛОВ ИГОРЬ ВИКТОРОВНА",
            "СОКОЛОВ ИГОРЬ ВИКТОРОВИЧ" },
        { 8, FindingKinds::NamesUnknown, num(789123456), "", "" },
        { 9, FindingKinds::AbsentFromRegister, num(912345678), "", "" },
        { 10, FindingKinds::NotFound, num(246813579), "", "" },
    };
    const std::vector<Finding>& findings = run.host.report.findings();
    ASSERT_EQ(findings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(findings[i].line, expected[i].line);
        EXPECT_EQ(findings[i].kind, expected[i].kind);
        // The finding fields are held in Windows-1251 and converted to UTF-8 only for comparison.
        EXPECT_EQ(Cp1251ToUtf8(findings[i].number), expected[i].number);
        EXPECT_EQ(Cp1251ToUtf8(findings[i].given), expected[i].given);
        EXPECT_EQ(Cp1251ToUtf8(findings[i].registered), expected[i].registered);
    }

    // A line that fails, in a register without status.
    NameCheckRun failing(/*registerWithCond=*/false);
    failing.run({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15") });
    test::ExpectFindingsAreTheNumberedLines(failing);
    ASSERT_EQ(failing.host.report.findings().size(), 1u);
    EXPECT_EQ(failing.host.report.findings()[0].kind, FindingKinds::LineFailed);
}

TEST(NameCheck, MarkedStretchIsTheDifferingPartOfTheRegisterName)
{
    // Splits the register-name line's runs by colour into three parts: before the first red run,
    // the red text, and everything after. The red stretch is where the register name differs: a
    // single letter, a whole patronymic missing from the line, or nothing when the register has no
    // patronymic.
    struct Case {
        const char* name;
        std::string line;
        std::string before, red, after; // the "Числится" line's runs, UTF-8
    } cases[] = {
        { "one letter", RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-01"),
            "   -  Числится СИДОР", "О", "ВА АННА ПЕТРОВНА" },
        { "line without patronymic", RecordLine(num(345678912), "Кузнецова", "Мария", "", "1955-02-28"),
            "   -  Числится КУЗНЕЦОВА МАРИЯ ", "ИВАНОВНА", "" },
        { "register without patronymic", RecordLine(num(102030405), "Орлов", "Юрий", "Юрьевич", "1953-03-03"),
            "   -  Числится ОРЛОВ ЮРИЙ ", "", "" },
    };
    for (const Case& c : cases) {
        NameCheckRun run;
        run.run({ c.line });
        const auto& lines = run.host.report.lines();
        // The register-name line is found by its leading text, so its place in the report does not
        // matter.
        const auto marked = std::find_if(lines.begin(), lines.end(),
            [](const ReportLine& l) { return Cp1251ToUtf8(l.text()).starts_with("   -  Числится "); });
        ASSERT_NE(marked, lines.end()) << c.name;
        std::string before, red, after;
        bool seenRed = false;
        // Non-red runs after the first red one go to `after`, and all red runs are joined into
        // `red`.
        for (const ReportRun& r : marked->runs) {
            if (r.color == ReportColor::Red) {
                red += Cp1251ToUtf8(r.text);
                seenRed = true;
            } else {
                (seenRed ? after : before) += Cp1251ToUtf8(r.text);
            }
        }
        EXPECT_EQ(before, c.before) << c.name;
        EXPECT_EQ(red, c.red) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
    }
}

// Runs a mix of two header lines, records, a benefit line, an empty line and an unrecognised line,
// then checks the whole report in order. Header lines are shown as a date and a quoted name, and
// only the record with a bad check sum gives a finding.
TEST(NameCheck, WholeReportOfARunWithHeadersBenefitsAndAnError)
{
    NameCheckRun run;
    run.state.format = Utf8ToCp1251("ЕДВ-4");
    const auto report = run.run({
        Utf8ToCp1251("В4.0       01.12.2026    Управление соцзащиты").bytes(),
        Utf8ToCp1251("В4.0       ОТДЕЛ").bytes(),
        RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"),
        Utf8ToCp1251("Л001 выплата").bytes(),
        "",
        RecordLine("", "Морозова", "Татьяна", "Васильевна", "1952-06-06"),
        Utf8ToCp1251("X other line").bytes(),
        RecordLine("135-792-468 00", "Фёдоров", "Николай", "Андреевич", "1949-10-10"),
    });
    // The finding is numbered 8 because lines are counted in the data, empty and unrecognised
    // lines included; eight lines are read in all.
    const std::vector<std::string> expected = {
        "Проверка реестра льготников на соответствие ФИО указанному стр.номеру",
        " Обрабатывается файл \"" + run.state.dataFile.string() + "\"",
        "  Строки формата \"ЕДВ-4\" типа \"О\" по схеме \"TEST\"",
        " Начало  10.20.30 45",
        "01.12.2026     \"Управление соцзащиты\"",
        "ОТДЕЛ \"\"",
        Header,
        "    8 E: Ошибка в контр. сумме у стр.№ 135-792-468 00",
        " Конец   10.20.30 45",
        "Прочитано 8 строк, найдено заголовков: 2, записей: 3, льгот: 1",
        "Нет номеров у 1, не найдено в БД: 0, обнаружено ошибок: 1",
    };
    EXPECT_EQ(report, expected);
    // The column header is bold; the error line is blue, in Courier New.
    const auto& lines = run.host.report.lines();
    // Counting from the title at index 0, lines[6] is Header and lines[7] is the finding.
    ASSERT_EQ(lines[6].runs.size(), 1u);
    EXPECT_TRUE(lines[6].runs[0].bold);
    ASSERT_EQ(lines[7].runs.size(), 1u);
    EXPECT_EQ(lines[7].runs[0].color, ReportColor::Blue);
    EXPECT_FALSE(lines[7].runs[0].bold);
    EXPECT_EQ(run.host.report.fonts()[lines[7].runs[0].font], "Courier New");
    EXPECT_EQ(lines[8].runs[0].color, ReportColor::WindowText);
    // One closing message, one question before processing starts, the report shown once, and the
    // progress bar hidden at the end.
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(Cp1251View(run.host.messages[0])),
        "Прочитано 8 строк и записей: 3, нет номеров у 1, найдено ошибок: 1");
    EXPECT_EQ(run.host.questions, std::vector<std::string> { Utf8ToCp1251("Начать обработку?").bytes() });
    EXPECT_EQ(run.host.reportsShown, 1);
    EXPECT_FALSE(run.host.progressVisible);
    EXPECT_EQ(run.host.recordCount, "3");
    EXPECT_EQ(run.state.RecordCount, 3);
    EXPECT_FALSE(run.state.Running);
}

// Silencing removes both the findings and their counts. The number missing from the register is
// still counted as not found.
TEST(NameCheck, OptionsSilenceBirthAndStatusFindings)
{
    NameCheckRun run;
    run.state.noBirthErrors = true;
    run.state.noStatusErrors = true;
    EXPECT_EQ(run.findings({
                  RecordLine(num(456789123), "Попов", "Алексей", "Николаевич", "1944-05-19"),
                  RecordLine(num(567891234), "Васильев", "Олег", "Петрович", "1951-09-30"),
                  RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03"),
              }),
        std::vector<std::string> {});
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 0, не найдено в БД: 1, обнаружено ошибок: 0");
}

// 120 records, all without a number, each with a format error: 60 with a shifted first name and 60
// with an impossible month. Only 99 messages appear and the error total stops at 99, while all 120
// are counted as lacking a number.
TEST(NameCheck, AtMostNinetyNineFormatMessagesAndThoseBeyondAreNotCounted)
{
    NameCheckRun run;
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back(RecordLine("", "Фамилия", " Имя", "Отчество", "1950-01-01"));
        lines.push_back(RecordLine("", "Фамилия", "Имя", "Отчество", "1950-99-01"));
    }
    const auto findings = run.findings(lines);
    EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                  [](const std::string& l) { return l.find("Ошибка форматирования") != std::string::npos; }),
        99);
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 120, не найдено в БД: 0, обнаружено ошибок: 99");
}

// The register location points at a missing file. The run reports this as its fourth report line,
// with a reason after the colon, and carries on. No number is counted as not found, but the
// check-sum error is still reported, since it needs no lookup.
TEST(NameCheck, UnavailableRegisterIsReportedAndNoLookupIsMade)
{
    NameCheckRun run;
    run.state.registerLocation = run.dir.file("nowhere");
    const auto report = run.run({ RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03"),
        RecordLine("135-792-468 00", "Фёдоров", "Николай", "Андреевич", "1949-10-10") });
    ASSERT_GE(report.size(), 4u);
    EXPECT_TRUE(report[3].starts_with("Реестр NUMS недоступен, поиск не выполнялся: ")) << report[3];
    EXPECT_GT(report[3].size(), std::string("Реестр NUMS недоступен, поиск не выполнялся: ").size());
    EXPECT_EQ(report[4], " Начало  10.20.30 45");
    EXPECT_EQ(report[6], "    2 E: Ошибка в контр. сумме у стр.№ 135-792-468 00");
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 0, не найдено в БД: 0, обнаружено ошибок: 1");
}

// The first line fails because the register has no status column. Its failure is reported as an
// error, and the second line is still looked up and reported as not found in its own block.
TEST(NameCheck, AFailingLineIsReportedAndTheRunGoesOn)
{
    NameCheckRun run(/*registerWithCond=*/false);
    EXPECT_EQ(run.findings({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"),
                  RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03") }),
        (std::vector<std::string> { Header, "    1 E: Неизвестно что", "", Header,
            "    2 Не найден стр.№ " + num(246813579) + " ВОЛКОВ АНДРЕЙ МИХАЙЛОВИЧ" }));
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 0, не найдено в БД: 1, обнаружено ошибок: 1");
}

// Name and birth findings come before the failure, which arises only where the status is read.
// With noStatusErrors set, that read is skipped and the line ends without failing.
TEST(NameCheck, ARegisterWithoutStatusFailsOnlyWhereTheStatusIsRead)
{
    const std::string line = RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-02", "Ж");
    const std::vector<std::string> findings = { Header, "    1 E: Расхождения в ФИО у стр.№ 123-456-789 64",
        "   -  Указано  СИДОРАВА АННА ПЕТРОВНА", "   -  Числится СИДОРОВА АННА ПЕТРОВНА",
        "    1 E: Расхождение в д/р 02.07.1948 у стр.№ 123-456-789 64 вместо 01.07.1948" };
    for (const bool query : { false, true }) {
        NameCheckRun run(/*registerWithCond=*/false);
        run.state.byQuery = query;
        std::vector<std::string> withFailure = findings;
        withFailure.push_back("    1 E: Неизвестно что");
        EXPECT_EQ(run.findings({ line }), withFailure) << (query ? "query" : "table");

        // The same run object is reused with the option set, so this run starts from the state the
        // previous one left behind.
        run.state.noStatusErrors = true;
        EXPECT_EQ(run.findings({ line }), findings) << (query ? "query" : "table");
    }
}

// The rows of ANKT in `dir` as "NUM|FAM|NAM|OTCH|BIRTH|SEX" for the given numbers, and its row count.
std::vector<std::string> anktRows(const std::string& dir, std::initializer_list<std::int32_t> numbers)
{
    auto db = OpenDatabase(dir);
    auto count = db->query();
    count->setSql("SELECT COUNT(*) AS N FROM ANKT");
    count->prepare();
    count->open();
    // The row count comes first, so rows stored under numbers not asked for still show in the
    // result.
    std::vector<std::string> rows { "rows: " + std::to_string(count->fieldInt("N")) };
    auto query = db->query();
    query->setSql("SELECT * FROM ANKT WHERE NUM=:NUM");
    query->prepare();
    for (const std::int32_t n : numbers) {
        query->setParam("NUM", static_cast<std::int64_t>(n));
        query->open();
        // Numbers missing from ANKT are skipped and leave no entry.
        if (query->eof())
            continue;
        // A zero date prints as empty.
        const Date birth = query->fieldDate("BIRTH");
        rows.push_back(std::to_string(query->fieldInt("NUM")) + "|"
            + Cp1251ToUtf8(Cp1251View(query->fieldText("FAM"))) + "|"
            + Cp1251ToUtf8(Cp1251View(query->fieldText("NAM"))) + "|"
            + Cp1251ToUtf8(Cp1251View(query->fieldText("OTCH"))) + "|"
            + (birth.isZero() ? "" : FormatDmy(birth)) + "|"
            + Cp1251ToUtf8(Cp1251View(query->fieldText("SEX"))));
    }
    return rows;
}

// One run stores each person not found once, leaving out a repeated number and a record whose date
// is impossible. One record is reported as refused by ANKT. A second run leaves out a number ANKT
// already holds, without reporting a refusal, and stores a new person with an empty patronymic and
// date.
TEST(NameCheck, NotFoundPeopleAreCollectedIntoAnktOnceAcrossRuns)
{
    NameCheckRun run;
    run.state.collectNotFound = true;
    run.state.noStatusErrors = true; // still collected
    const auto report = run.run({
        RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03"),
        RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03"),  // twice: dropped alone
        RecordLine(num(135792468), "Фёдоров", "Николай", "Андреевич", "1950-02-30"), // no date: dropped
        RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"),
    });
    // The report's fourth line announces that people not found are being collected.
    EXPECT_EQ(report[3], "   со сбором ненайденных ФИО");
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 0, не найдено в БД: 3, обнаружено ошибок: 1");
    EXPECT_EQ(anktRows(run.dir.path().string(), { 246813579, 135792468 }),
        (std::vector<std::string> {
            "rows: 1", std::to_string(246813579) + "|ВОЛКОВ|АНДРЕЙ|МИХАЙЛОВИЧ|03.03.1961|М" }));

    ASSERT_EQ(run.result.shortfalls.size(), 1u);
    EXPECT_TRUE(
        Cp1251ToUtf8(run.result.shortfalls[0]).starts_with("Таблица ANKT не приняла записей: 1, первая: "))
        << Cp1251ToUtf8(run.result.shortfalls[0]);

    // A number ANKT holds already is left out, not refused.
    run.run({ RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03"),
        RecordLine(num(975318642), "Зайцева", "Вера", "", "", "Ж") });
    // The closing message of the second run must not mention ANKT.
    EXPECT_TRUE(run.result.shortfalls.empty()) << Cp1251ToUtf8(run.result.shortfalls.front());
    EXPECT_EQ(Cp1251ToUtf8(Cp1251View(run.host.messages.back())).find("ANKT"), std::string::npos)
        << Cp1251ToUtf8(Cp1251View(run.host.messages.back()));
    EXPECT_EQ(anktRows(run.dir.path().string(), { 246813579, 975318642 }),
        (std::vector<std::string> { "rows: 2",
            std::to_string(246813579) + "|ВОЛКОВ|АНДРЕЙ|МИХАЙЛОВИЧ|03.03.1961|М",
            std::to_string(975318642) + "|ЗАЙЦЕВА|ВЕРА|||Ж" }));
}

// SQLite's count of the transactions that changed a file (its header's change counter).
std::uint32_t changeCounter(const std::string& file)
{
    // The header's bytes 24 to 27 are read as a big-endian 32-bit number. bytes.at throws if the
    // file is shorter.
    const std::string bytes = test::readFile(file);
    std::uint32_t counter = 0;
    for (std::size_t i = 24; i < 28; ++i)
        counter = counter << 8 | static_cast<unsigned char>(bytes.at(i));
    return counter;
}

TEST(NameCheck, TheNotFoundPeopleOfARunGoIntoAnktInOneTransaction)
{
    // One transaction: other runs see all of them or none, and wait for it rather than meet
    // its rows one by one.
    TempDir dir;
    // Creating the table is expected to create ANKT.DB, whose counter is read before anything is
    // added.
    NotFoundTable table(dir.path());
    const std::uint32_t before = changeCounter(dir.file("ANKT.DB"));
    for (const std::int32_t n : { 246813579, 975318642, 135792468 })
        table.Add(n, {}, {}, {}, {}, {});
    // Three rows are added and committed together; the counter must rise by exactly one.
    EXPECT_EQ(table.Commit().stored, 3);
    EXPECT_EQ(changeCounter(dir.file("ANKT.DB")), before + 1);
    EXPECT_EQ(anktRows(dir.path().string(), {})[0], "rows: 3");
}

TEST(NameCheck, AnAnktFileNamedInOtherLettersKeepsItsRows)
{
    NameCheckRun run;
    run.state.collectNotFound = true;
    run.run({ RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03") });
    // After the rename, the second run must use ankt.db rather than create a new ANKT.DB, so the
    // first run's row is kept.
    std::filesystem::rename(run.dir.path() / "ANKT.DB", run.dir.path() / "ankt.db");
    run.run({ RecordLine(num(975318642), "Зайцева", "Вера", "", "", "Ж") });
    EXPECT_TRUE(run.result.shortfalls.empty());
    EXPECT_FALSE(std::filesystem::exists(run.dir.path() / "ANKT.DB"));
    EXPECT_EQ(anktRows(run.dir.path().string(), { 246813579, 975318642 }),
        (std::vector<std::string> { "rows: 2",
            std::to_string(246813579) + "|ВОЛКОВ|АНДРЕЙ|МИХАЙЛОВИЧ|03.03.1961|М",
            std::to_string(975318642) + "|ЗАЙЦЕВА|ВЕРА|||Ж" }));
}

TEST(NameCheck, AnAnktThatIsNoDatabaseIsReportedAndTheRunGoesOn)
{
    NameCheckRun run;
    // The file holds plain text rather than a database.
    run.dir.write("ANKT.DB", "this is not a database");
    run.state.collectNotFound = true;
    // The run reports the open error, turns CollectNotFound off, still counts the number as not
    // found, and leaves the file's bytes as they were.
    const auto report
        = run.run({ RecordLine(num(246813579), "Волков", "Андрей", "Михайлович", "1961-03-03") });
    EXPECT_NE(std::find(report.begin(), report.end(), "Ошибка при открытии таблицы ANKT"), report.end());
    EXPECT_FALSE(run.state.CollectNotFound);
    EXPECT_EQ(run.lastSummary(), "Нет номеров у 0, не найдено в БД: 1, обнаружено ошибок: 0");
    EXPECT_EQ(test::readFile(run.dir.file("ANKT.DB")), "this is not a database");
}

TEST(NameCheck, AMissingDataFileOrSchemaEndsTheCommandWithAnErrorNamingIt)
{
    // A missing data file must throw IoError naming the file and leave Running false. An unknown
    // schema must throw IoError as well.
    NameCheckRun run;
    run.state.dataFile = run.dir.file("missing.txt");
    EXPECT_THROW(
        {
            try {
                // Called directly rather than through run(), so the exception reaches the test; it
                // is rethrown after its message is checked.
                CheckNames(run.state, run.host);
            } catch (const IoError& e) {
                EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
                throw;
            }
        },
        IoError);
    EXPECT_FALSE(run.state.Running);

    run.state.schema = Cp1251View("NOSUCH");
    EXPECT_THROW(CheckNames(run.state, run.host), IoError);
}

// The bar moves every tenth record by the bytes read, and reaches its end when the whole
// file has been read, with the counter at the last record, before the summary shows.
TEST(NameCheck, ProgressMovesEveryTenthRecordByBytesReadAndEndsAtTheFileSize)
{
    NameCheckRun run;
    // 25 records without a number, all of equal length, so each progress step is an exact multiple
    // of one line.
    std::vector<std::string> lines(25, RecordLine("", "Фамилия", "Имя", "Отчество", "1950-01-01"));
    run.run(lines);
    // Two bytes are added for the CR LF that run() appends to each line.
    const std::uint64_t lineBytes = lines[0].size() + 2;
    EXPECT_EQ(
        run.host.progress, (std::vector<std::uint64_t> { 10 * lineBytes, 20 * lineBytes, 25 * lineBytes }));
    EXPECT_EQ(run.host.progressMaximum, 25 * lineBytes);
    // The record counter must show 25 by the time the closing message appears.
    EXPECT_EQ(run.host.recordCountAtMessage, "25");
}

} // namespace
} // namespace venqor

/*
 * Tests the conversion of a fixed-width text file into a dBASE, CSV or SQLite table through
 * ConvertText, together with the date reading of TextToDate and the line selection of
 * SetCopySelection and LineSelected. The Conversion fixture writes a schema into a temporary
 * program directory and points the window state at it. Each run writes the data file and calls
 * ConvertText with a ScriptedHost, which records the question, the messages, the report lines and
 * the progress. Tables are checked through separate readers (dumpDbf, readCsv, SqliteRows) and
 * through the directory listing. That lets refusals and failures be shown to leave an earlier
 * table, the data file and the set of files as they were.
 */
#include "commands/TextConversion.h"
#include "commands/TextToDate.h"

#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/Errors.h"
#include "support/CodePage866.h"
#include "support/FileSizeLimit.h"
#include "support/PythonReaders.h"
#include "support/ScriptedHost.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

namespace venqor {
namespace {

namespace fs = std::filesystem;
using test::ScriptedHost;
using test::TempDir;
using test::Utf8ToCp866;

// Lines in code page 866: TYPE, FAM, KOLVO, SUMMA, BIRTH and two address fields whose names
// are the same in their first 10 characters.
constexpr std::string_view Cp866Schema = "[CONV]\r\n"
                                         "FILETYPE = FIXED\r\n"
                                         "CHARSET = CYRR\r\n"
                                         "Field1 = TYPE,CHAR,1,00,00\r\n"
                                         "Field2 = FAM,CHAR,12,00,01\r\n"
                                         "Field3 = KOLVO,NUMBER,6,00,13\r\n"
                                         "Field4 = SUMMA,FLOAT,9,00,19\r\n"
                                         "Field5 = BIRTH,DATE,10,00,28\r\n"
                                         "Field6 = ADDRESS_REGISTERED,CHAR,8,00,38\r\n"
                                         "Field7 = ADDRESS_RESIDENCE,CHAR,8,00,46\r\n";

// Windows-1251 lines: a marker and one text field.
constexpr std::string_view PlainSchema = "[PLAIN]\r\n"
                                         "FILETYPE = FIXED\r\n"
                                         "Field1 = TYPE,CHAR,1,00,00\r\n"
                                         "Field2 = NAME,CHAR,10,00,01\r\n";

// A program directory with a schema, and the window's state for a conversion in it.
struct Conversion {
    // The initializer of state uses home.path(), which works only because home is declared before
    // state; reordering the fields would hand DefaultMainState a directory not yet made.
    explicit Conversion(std::string_view schema, std::string_view schemaName = "CONV")
        : state(DefaultMainState(home.path()))
    {
        // The schema file is the schema name plus ".SCH", so the default "CONV" gives CONV.SCH,
        // and state.schema names it in Windows-1251.
        home.write(std::string(schemaName) + ".SCH", schema);
        state.schema = Cp1251View(schemaName);
    }

    // Writes the data file (bytes as given) and runs the conversion.
    RunResult run(const std::string& data)
    {
        // Each call rewrites data.txt, so a second run on the same fixture converts new data,
        // which is how a later run replacing the first is tested.
        state.dataFile = home.write("data.txt", data);
        return ConvertText(state, host);
    }

    // Lists the program directory alone (not its subdirectories), sorted so that comparisons do
    // not depend on directory order; tests compare it before and after a run to prove that no
    // extra or temporary file is left.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir home;
    TMainState state;
    ScriptedHost host;
};

// A line of the code page 866 schema: each value (UTF-8) padded to its field's width.
std::string line(std::string_view type, std::string_view fam, std::string_view kolvo = "",
    std::string_view summa = "", std::string_view birth = "", std::string_view address1 = "",
    std::string_view address2 = "")
{
    // Values are converted first and padded after, so widths count code page 866 bytes, one per
    // character: "Ли" takes 2 of FAM's 12 bytes and 10 blanks follow.
    std::string out;
    // Widths match the schema's offsets, each being the previous offset plus its width: TYPE 0+1
    // gives FAM at 1, 1+12 gives KOLVO at 13, and so on to ADDRESS_RESIDENCE at 46. A longer value
    // is cut to its width by resize.
    const std::pair<std::string_view, std::size_t> values[] = { { type, 1 }, { fam, 12 }, { kolvo, 6 },
        { summa, 9 }, { birth, 10 }, { address1, 8 }, { address2, 8 } };
    for (const auto& [value, width] : values) {
        std::string field = Utf8ToCp866(value);
        field.resize(width, ' ');
        out += field;
    }
    return out;
}

// Every line ends in CR LF, the last one too, so a file always ends in a line break; no lines give
// an empty file.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

TEST(TextToDate, FormsOfTheDataFiles)
{
    struct Case {
        const char* edge;
        const char* text;
        int year, month, day; // 0: no date
    };
    // A worked case: "      1950.01.31" is 16 characters, and its first 15 end with "3", so the
    // day read is 3. Years 10 and above widen to the 1900s and years below 10 to the 2000s, as
    // "01.01.10" and "01.01.09" show.
    const Case cases[] = {
        { "eight digits year first", "19500131", 1950, 1, 31 },
        { "eight digits day first when the month would be above 12", "31011950", 1950, 1, 31 },
        { "eight digits day first when the day would be above 31", "01121950", 1950, 12, 1 },
        { "eight digits day first when the day alone would be above 31", "01022024", 2024, 2, 1 },
        { "eight digits giving a month of 0", "19500031", 0, 0, 0 },
        { "day first, one-digit parts, two-digit year in the 1900s", "1.2.50", 1950, 2, 1 },
        { "day first, any separator, year below 10 in the 2000s", "5/3/07", 2007, 3, 5 },
        { "day first, four-digit year", "31.12.1999", 1999, 12, 31 },
        { "year 10 widened to 1910", "01.01.10", 1910, 1, 1 },
        { "year 9 widened to 2009", "01.01.09", 2009, 1, 1 },
        { "year first with hyphens", "1950-01-31", 1950, 1, 31 },
        { "leading blanks skipped", "   1950-01-31", 1950, 1, 31 },
        { "only the first 15 characters count", "      1950.01.31", 1950, 1, 3 },
        { "no calendar date", "31.02.1950", 0, 0, 0 },
        { "29 February of a leap year", "29.02.2000", 2000, 2, 29 },
        { "29 February of a common year", "29.02.1900", 0, 0, 0 },
        { "four characters are too few", "1950", 0, 0, 0 },
        { "four characters are too few even for a day and a month", "1.12", 0, 0, 0 },
        { "a year alone", "1950 ", 0, 0, 0 },
        { "missing day reads as 0", "1950.01", 0, 0, 0 },
        { "three digits first", "195.01.31", 0, 0, 0 },
        { "separator of two characters", "01..02.1950", 0, 0, 0 },
        { "letters", "abcdefgh", 0, 0, 0 },
        { "month above 12", "01.13.1950", 0, 0, 0 },
        { "six digits", "310150", 0, 0, 0 },
        { "empty", "", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // A year of 0 marks a text that must give ZeroDate; the others build their date with
        // MakeDate, and both sides are compared as FormatDmy text.
        const Date expected = c.year ? *MakeDate(c.year, c.month, c.day) : ZeroDate;
        EXPECT_EQ(FormatDmy(TextToDate(c.text)), FormatDmy(expected)) << c.text;
    }
}

// The conditions are all ("Все"), only ("Только") and all but ("Кроме"); the match kinds are
// starting with, containing and lacking the text in recordType. A condition in other case still
// counts as all. A match kind that differs from the listed ones by one letter matches no line, so
// under all but it takes every line.
TEST(TextConversion, SelectionByConditionMatchKindAndText)
{
    struct Case {
        const char* edge;
        const char* condition;
        const char* match;
        const char* text;
        const char* taken; // which of the lines "ОА", "АО", "АБ", "" are taken, as 1 and 0
    };
    const Case cases[] = {
        { "all lines, whatever the match", "Все", "содержащие", "Щ", "1111" },
        { "a typed condition counts as all", "все", "начинаюшиеся с", "О", "1111" },
        { "only lines starting with", "Только", "начинаюшиеся с", "О", "1000" },
        { "only lines containing", "Только", "содержащие", "О", "1100" },
        { "only lines lacking", "Только", "не содержащие", "О", "0011" },
        { "all but lines starting with", "Кроме", "начинаюшиеся с", "О", "0111" },
        { "all but lines containing", "Кроме", "содержащие", "О", "0011" },
        { "all but lines lacking", "Кроме", "не содержащие", "О", "1100" },
        { "case counts", "Только", "содержащие", "о", "0000" },
        { "empty text starts no line", "Только", "начинаюшиеся с", "", "0000" },
        { "empty text is in no line", "Только", "содержащие", "", "0000" },
        { "empty text is lacking in every line", "Только", "не содержащие", "", "1111" },
        { "all but: empty text inverted", "Кроме", "содержащие", "", "1111" },
        { "a typed match kind matches nothing", "Только", "начинающиеся с", "О", "0000" },
        { "all but a typed match kind takes all", "Кроме", "с", "О", "1111" },
        { "a text of two characters", "Только", "содержащие", "АБ", "0010" },
    };
    // The three lines are Windows-1251 bytes from the _w literal and the fourth is empty; each
    // case's taken string gives one digit per line in this order. For example, only with
    // containing "О" takes "ОА" and "АО", giving "1100".
    const std::string lines[]
        = { std::string("ОА"_w.bytes()), std::string("АО"_w.bytes()), std::string("АБ"_w.bytes()), "" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Each case starts from a fresh state so that the selection one case sets does not carry
        // into the next.
        TMainState state = DefaultMainState(std::filesystem::path("."));
        state.copyCondition = Utf8ToCp1251(c.condition);
        state.copyMatchKind = Utf8ToCp1251(c.match);
        state.recordType = Utf8ToCp1251(c.text);
        // SetCopySelection has to run before LineSelected, which is given only the state and a
        // line.
        SetCopySelection(state);
        std::string taken;
        for (const std::string& line : lines)
            taken += LineSelected(state, line) ? '1' : '0';
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(TextConversion, DbaseTableReadBackByAnIndependentReader)
{
    Conversion conversion(Cp866Schema);
    conversion.state.recordType = "О"_w;
    const std::string data = crlf({
        Utf8ToCp866("ВЗаголовок файла"), line("О", "Ёлкин №1", "42", "1200.5", "19500131", "ул.Мира", "д.5"),
        line("О", "Пётр", "abc", "1.5", "01.02.1950", "нет"),          // integer holding text
        line("О", "Иван", "7", "1,5", "01.02.1950", "нет"),            // float with a comma
        line("О", "Ян", "-3", "-0.25", "31.02.1950", "дата", "пуста"), // no calendar date: empty
        line("О", "  Ли \t", "  0", "", "  1.2.50"),                   // trimmed on both sides
        Utf8ToCp866("ЛЛьгота"),
        std::string("\x8E\xC4\xC4\x80\x8B", 5), // О──АЛ: box drawing has no place in Windows-1251
        Utf8ToCp866("ОЯ") + "\r\n",             // a short line, then an empty line
    });
    // The data mixes a heading, good records, two lines the table refuses ("abc" as an integer,
    // "1,5" as a float), a date that is no calendar date, blanks to trim, bytes with no
    // Windows-1251 form and a short line.
    const RunResult result = conversion.run(data);
    ASSERT_TRUE(result.started);

    // The dump shows the dBASE shapes: NUMBER 6 becomes N 11 0 and FLOAT 9 becomes N 18 8. Names
    // are cut to 10 characters, and the second name that would repeat ADDRESS_RE ends in "_1".
    // Each character with no Windows-1251 form is stored as "?". An impossible date, an empty
    // float and fields past the end of a short line are stored empty (None), while the record
    // itself is kept.
    EXPECT_EQ(test::dumpDbf(conversion.home.file("edv.dbf")),
        "language 0xc9\n"
        "field type C 1 0\n"
        "field fam C 12 0\n"
        "field kolvo N 11 0\n"
        "field summa N 18 8\n"
        "field birth D 8 0\n"
        "field address_re C 8 0\n"
        "field address__1 C 8 0\n"
        "О|Ёлкин №1|42|1200.5|1950-01-31|ул.Мира|д.5\n"
        "О|Ян|-3|-0.25|None|дата|пуста\n"
        "О|Ли|0|None|1950-02-01||\n"
        "О|??АЛ|None|None|None||\n"
        "О|Я|None|None|None||\n");
    // The conversion asks exactly one question before it writes.
    EXPECT_EQ(conversion.host.questions,
        std::vector<std::string> { std::string("Преобразовать файл в таблицу?"_w.bytes()) });
    const std::string table = conversion.home.file("edv.dbf");
    const std::string kolvo = table + ", поле \"KOLVO\": \"abc\" не целое число";
    // The closing message puts the record count and table path, then the shortened names, then the
    // count of refused lines with the first one's number and reason, each separated by CR LF.
    EXPECT_EQ(conversion.host.messages,
        std::vector<std::string> { Utf8ToCp1251("Записей в таблице: 5, таблица \"" + table
            + "\"\r\n"
              "Имена полей сокращены для формата таблицы: ADDRESS_REGISTERED "
              "-> ADDRESS_RE, ADDRESS_RESIDENCE -> ADDRESS__1\r\n"
              "Строк, не записанных в таблицу: 2; первая - строка 3: "
            + kolvo)
                                       .bytes() });
    // Both refused lines go into one shortfall entry.
    EXPECT_EQ(result.shortfalls.size(), 1u);
    // The report has two heading lines, a column heading, one "E:" line per refused line (its
    // number right-aligned in five places) and the closing count.
    EXPECT_EQ(conversion.host.reportLines(),
        (std::vector<std::string> { "Преобразование текстового файла \"" + conversion.state.dataFile.string()
                + "\" по схеме \"CONV\"",
            " в таблицу " + table, "N строки Сообщение", "    3 E: Строка не записана в таблицу: " + kolvo,
            "    4 E: Строка не записана в таблицу: " + table + ", поле \"SUMMA\": \"1,5\" не число",
            "Записей в таблице: 5" }));
    EXPECT_EQ(conversion.host.reportsShown, 1);
    // Only the schema, the data and the table remain, so the conversion leaves no temporary file
    // behind.
    EXPECT_EQ(conversion.files(), (std::vector<std::string> { "CONV.SCH", "data.txt", "edv.dbf" }));
    EXPECT_EQ(test::readFile(conversion.state.dataFile), data) << "the data file is only read";
    // After the run the state holds the selection it applied, with CopyValue being the recordType
    // text.
    EXPECT_EQ(conversion.state.CopyMode, 1);
    EXPECT_EQ(conversion.state.CopyMatch, 1);
    EXPECT_EQ(conversion.state.CopyValue, "О"_w);
}

TEST(TextConversion, CsvTableWithQuotingAndDates)
{
    // An upper-case ".CSV" extension still selects CSV.
    Conversion conversion(Cp866Schema);
    conversion.state.tableName = "out.CSV";
    conversion.state.copyCondition = "Все"_w;
    const RunResult result = conversion.run(crlf({
        line("О", "Ёлкин, \"Ё\"", "42", "1200.5", "19500131", "ул.Мира", "д.5"),
        line("О", "", "abc"),
        line("О", "два\nряда"), // a lone line feed belongs to the line
        Utf8ToCp866("О"),
        // A text a spreadsheet would run as a formula is marked as text; numbers stay.
        line("О", "=1+2", "-5", "-1.5", "", "@A1", "+7"),
    }));
    ASSERT_TRUE(result.started);
    // CSV keeps the full field names and writes dates as dd.mm.yyyy. A field with a comma, a quote
    // or a line feed is quoted, with inner quotes doubled. Texts starting with "=", "@" or "+" get
    // a leading apostrophe, while the numbers -5 and -1.5 are written as they are.
    EXPECT_EQ(test::readFile(conversion.home.file("out.CSV")),
        "\xEF\xBB\xBF"
        "TYPE,FAM,KOLVO,SUMMA,BIRTH,ADDRESS_REGISTERED,ADDRESS_RESIDENCE\r\n"
        "О,\"Ёлкин, \"\"Ё\"\"\",42,1200.5,31.01.1950,ул.Мира,д.5\r\n"
        "О,\"два\nряда\",,,,,\r\n"
        "О,,,,,,\r\n"
        "О,'=1+2,-5,-1.5,,'@A1,'+7\r\n");
    ASSERT_EQ(conversion.host.messages.size(), 1u);
    // Only the start of the message is checked; the reason after the line number is not compared.
    EXPECT_TRUE(conversion.host.messages[0].starts_with(Utf8ToCp1251("Записей в таблице: 4, таблица \""
        + conversion.home.file("out.CSV") + "\"\r\nСтрок, не записанных в таблицу: 1; первая - строка 2: ")
                                                            .bytes()))
        << "CSV keeps long names, and says the line whose integer is a text: "
        << Cp1251ToUtf8(Cp1251View(conversion.host.messages[0]));
}

// Two lines into each format of table, the second with a date that is no calendar date:
// nothing of the first record is left in the second, and a text with quotes comes back whole.
TEST(TextConversion, EachFormatTakesTwoRecordsWithoutCarryingAValueOver)
{
    // The schema has no FILETYPE or CHARSET, and its lines are written in Windows-1251 like
    // PlainSchema's; NAME is 20 wide at offset 1 and BIRTH 10 wide at offset 21.
    const std::string schema = "[TWO]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = NAME,CHAR,20,00,01\r\n"
                               "Field3 = BIRTH,DATE,10,00,21\r\n";
    // Pads after converting, so widths count Windows-1251 bytes, one per character.
    const auto text = [](std::string_view utf8, std::size_t width) {
        std::string s = Utf8ToCp1251(utf8).bytes();
        s.resize(width, ' ');
        return s;
    };
    const std::string data = crlf({ text("О", 1) + text("ООО \"Ромашка\"", 20) + text("01.02.1950", 10),
        text("О", 1) + text("Иванов", 20) + text("31.02.1950", 10) });
    using Rows = std::vector<std::vector<std::optional<std::string>>>;
    // Dates are expected in year-month-day form, and the second record's BIRTH is expected empty,
    // not the first record's date.
    const Rows expected = { { "ООО \"Ромашка\"", "1950-02-01" }, { "Иванов", std::nullopt } };
    // Each table kind gets its own fixture, so no table from an earlier pass is in the directory.
    for (const char* table : { "X.DB", "x.dbf", "x.csv" }) {
        SCOPED_TRACE(table);
        Conversion conversion(schema, "TWO");
        // SQLite is chosen by a name without an extension: "X" is written as X.DB with a table X.
        conversion.state.tableName = table == std::string_view("X.DB") ? "X" : table;
        ASSERT_TRUE(conversion.run(data).started);
        const std::string file = conversion.home.file(table);
        Rows rows;
        if (table == std::string_view("X.DB")) {
            for (const test::SqlRow& row : test::SqliteRows(file, "SELECT NAME, BIRTH FROM X"))
                rows.push_back({ row[0], row[1] });
        } else if (table == std::string_view("x.dbf")) {
            std::istringstream dump(test::dumpDbf(file));
            for (std::string l; std::getline(dump, l);) {
                if (!l.starts_with("О|"))
                    continue; // the header lines
                // Dump lines here are TYPE|NAME|BIRTH. NAME lies between the first and last bar,
                // and BIRTH follows the last, with "None" meaning empty.
                const std::size_t bar = l.rfind('|');
                const std::string birth = l.substr(bar + 1);
                rows.push_back({ l.substr(l.find('|') + 1, bar - l.find('|') - 1),
                    birth == "None" ? std::nullopt : std::optional<std::string>(birth) });
            }
        } else {
            // The raw text shows the quoted name with doubled quotes, before the CSV reader undoes
            // them.
            EXPECT_NE(
                test::readFile(file).find("О,\"ООО \"\"Ромашка\"\"\",01.02.1950\r\n"), std::string::npos);
            const auto csv = test::readCsv(file);
            // The header row plus two records.
            ASSERT_EQ(csv.size(), 3u);
            for (std::size_t i = 1; i < csv.size(); ++i) {
                const std::string& birth = csv[i][2];
                // dd.mm.yyyy is rearranged to compare with the others: "01.02.1950" gives "1950"
                // from position 6, "02" from position 3 and "01" from position 0, so "1950-02-01".
                rows.push_back({ csv[i][1],
                    birth.empty() ? std::nullopt
                                  : std::optional<std::string>(birth.substr(6) + "-" + birth.substr(3, 2)
                                      + "-" + birth.substr(0, 2)) });
            }
        }
        EXPECT_EQ(rows, expected);
    }
}

// The three kinds of table, as edtTblName names them and as their file is called.
struct TableKind {
    const char* name;
    const char* file;
};
// A SQLite table is named without an extension and written with ".DB" added, so "t" becomes t.DB;
// readBack queries the table t.
constexpr TableKind TableKinds[] = { { "t.dbf", "t.dbf" }, { "t.csv", "t.csv" }, { "t", "t.DB" } };

// The records of a converted table as an independent reader gives them, each value as text,
// an empty one as "": dBASE through python3-dbf, CSV through Python's csv module, SQLite
// through its C API with `columns` (a real as quote() writes it, which reads back whole).
std::vector<std::vector<std::string>> readBack(const std::string& file, const std::string& columns)
{
    std::vector<std::vector<std::string>> rows;
    if (file.ends_with(".dbf")) {
        std::istringstream dump(test::dumpDbf(file));
        for (std::string l; std::getline(dump, l);) {
            // Header lines of the dump are skipped, so only records remain.
            if (l.starts_with("language ") || l.starts_with("field "))
                continue;
            std::vector<std::string>& row = rows.emplace_back();
            std::istringstream values(l);
            for (std::string value; std::getline(values, value, '|');)
                row.push_back(value == "None" ? "" : value);
        }
    } else if (file.ends_with(".csv")) {
        rows = test::readCsv(file);
        // Drops the header row, which holds the field names.
        rows.erase(rows.begin()); // the field names
    } else {
        for (const test::SqlRow& sqlRow : test::SqliteRows(file, "SELECT " + columns + " FROM t")) {
            std::vector<std::string>& row = rows.emplace_back();
            for (const auto& value : sqlRow)
                row.push_back(value && *value != "NULL" ? *value : "");
        }
    }
    return rows;
}

// A number as a reader gives it, compared as a number; nothing for an empty value.
std::optional<double> number(const std::string& text)
{
    // An empty value stays empty, so it equals an empty expected value instead of making stod
    // throw.
    if (text.empty())
        return std::nullopt;
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // stod must use the whole text; a trailing part it cannot read fails the check here.
    EXPECT_EQ(used, text.size()) << text;
    return value;
}

// Integers and floats come back as the data file writes them, in every kind of table; what a
// dBASE number field cannot hold is said as a line not stored.
TEST(TextConversion, NumbersReadBackAsTheDataFileWritesThem)
{
    // KOLVO is INTEGER 12 at offset 1 and SUMMA is FLOAT 20 at offset 13; each case below is one
    // line, so case i is line i + 1.
    const std::string schema = "[NUMS]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = KOLVO,INTEGER,12,00,01\r\n"
                               "Field3 = SUMMA,FLOAT,20,00,13\r\n";
    struct Case {
        const char* edge;
        const char* kolvo;
        const char* summa;
        const char* dbaseRefusal; // the reason when dBASE cannot hold the line's numbers
    };
    // For the 12-digit integer, dBASE's N 11 field is too narrow, while 11 nines and the
    // 11-character "-9999999999" fit. The values 1e300 and 1e-25 do not fit N(40,19).
    const Case cases[] = {
        { "seven decimals", "1", "0.1234567", nullptr },
        { "a value below the sixth decimal", "2", "0.000000125", nullptr },
        { "fifteen digits across the point", "3", "123456789.123456", nullptr },
        { "fourteen digits before the point", "4", "12345678901234.5", nullptr },
        { "the most decimals the text holds", "5", ".0000000000000000001", nullptr },
        { "negative in exponent form", "6", "-2.5E-3", nullptr },
        { "beyond any dBASE number field", "7", "1e300", "1e+300 не помещается в поле N(40,19)" },
        { "more decimals than the field has", "8", "1e-25", "1e-25 не помещается в поле N(40,19)" },
        { "an integer beyond 32 bits", "2147483648", "", nullptr },
        { "the widest integer of dBASE", "99999999999", "", nullptr },
        { "the most negative integer of dBASE", "-9999999999", "", nullptr },
        { "an integer of 12 digits", "123456789012", "", "\"123456789012\" шире поля (11)" },
    };
    std::string data;
    for (const Case& c : cases) {
        std::string kolvo = c.kolvo;
        std::string summa = c.summa;
        kolvo.resize(12, ' ');
        summa.resize(20, ' ');
        // The marker is not checked, as "Все" below takes every line whatever it starts with.
        data += "O" + kolvo + summa + "\r\n";
    }
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.name);
        Conversion conversion(schema, "NUMS");
        conversion.state.tableName = kind.name;
        conversion.state.copyCondition = "Все"_w;
        const RunResult result = conversion.run(data);
        ASSERT_TRUE(result.started);
        const std::string file = conversion.home.file(kind.file);
        const bool dbase = file.ends_with(".dbf");
        if (dbase) {
            // FLOAT 20 is stored as N 40 19 and INTEGER 12 as N 11 0.
            EXPECT_NE(
                test::dumpDbf(file).find("\nfield kolvo N 11 0\nfield summa N 40 19\n"), std::string::npos);
        } else if (!file.ends_with(".csv")) {
            // SQLite stores every non-empty SUMMA as a real.
            EXPECT_EQ(test::SqliteRows(file, "SELECT DISTINCT typeof(SUMMA) FROM t WHERE SUMMA IS NOT NULL"),
                std::vector<test::SqlRow> { { "real" } });
        }
        const auto rows = readBack(file, "TYPE, KOLVO, quote(SUMMA)");
        std::vector<std::string> said;
        std::size_t row = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.edge);
            // A line dBASE refuses is only expected as a report line naming SUMMA when its float
            // is given, else KOLVO; it adds no row, so `row` does not advance.
            if (dbase && c.dbaseRefusal) {
                said.push_back(std::to_string(i + 1) + " E: Строка не записана в таблицу: " + file
                    + ", поле \"" + (c.summa[0] ? "SUMMA" : "KOLVO") + "\": " + c.dbaseRefusal);
                continue;
            }
            ASSERT_LT(row, rows.size());
            EXPECT_EQ(number(rows[row][1]), number(c.kolvo));
            EXPECT_EQ(number(rows[row][2]), number(c.summa));
            if (file.ends_with(".csv")) {
                // CSV must keep the float's text exactly as written, exponent form included.
                EXPECT_EQ(rows[row][2], c.summa) << "the text as written";
            }
            ++row;
        }
        EXPECT_EQ(row, rows.size());
        std::vector<std::string> errorLines;
        for (const std::string& l : conversion.host.reportLines())
            if (l.find(" E: ") != std::string::npos)
                errorLines.push_back(l.substr(l.find_first_not_of(' ')));
        EXPECT_EQ(errorLines, said);
        // Any number of refused lines gives a single shortfall entry, and none gives no entry.
        EXPECT_EQ(result.shortfalls.size(), said.empty() ? 0u : 1u);
    }
}

// Two good lines around 101 lines whose integer is a text, after a line not taken: the first
// 99 of those are said with their number in the data file, all of them are counted, and the
// good records are the table.
TEST(TextConversion, LinesTheTableCannotTakeAreSaidWithTheirNumbers)
{
    const std::string schema = "[INT]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = KOLVO,INTEGER,5,00,01\r\n";
    std::vector<std::string> lines = { Utf8ToCp1251("ВЗаголовок").bytes(), Utf8ToCp1251("О1").bytes() };
    lines.insert(lines.end(), 101, Utf8ToCp1251("Оабв").bytes());
    lines.push_back(Utf8ToCp1251("О2").bytes());
    const std::string data = crlf(lines);
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.name);
        Conversion conversion(schema, "INT");
        conversion.state.tableName = kind.name;
        const RunResult result = conversion.run(data);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(readBack(conversion.home.file(kind.file), "TYPE, KOLVO"),
            (std::vector<std::vector<std::string>> { { "О", "1" }, { "О", "2" } }));

        const std::vector<std::string> report = conversion.host.reportLines();
        ASSERT_EQ(report.size(), 2u + 1 + 99 + 1);
        EXPECT_EQ(report[2], "N строки Сообщение");
        const std::string reason = "поле \"KOLVO\": \"абв\" не целое число";
        EXPECT_TRUE(report[3].starts_with("    3 E: Строка не записана в таблицу: ")) << report[3];
        EXPECT_TRUE(report[3].ends_with(reason)) << report[3];
        EXPECT_TRUE(report[report.size() - 2].starts_with("  101 E: ")) << report[report.size() - 2];
        EXPECT_EQ(report.back(), "Записей в таблице: 2");
        ASSERT_EQ(result.shortfalls.size(), 1u);
        const std::string shortfall = Cp1251ToUtf8(result.shortfalls[0]);
        EXPECT_TRUE(shortfall.starts_with("Строк, не записанных в таблицу: 101; первая - строка 3: "))
            << shortfall;
        EXPECT_TRUE(shortfall.ends_with(reason)) << shortfall;
        // The closing message is the count line, CR LF, then the shortfall text.
        EXPECT_EQ(conversion.host.messages,
            std::vector<std::string> {
                Utf8ToCp1251("Записей в таблице: 2, таблица \"" + conversion.home.file(kind.file) + "\"\r\n")
                    .bytes()
                + result.shortfalls[0].bytes() });
        EXPECT_EQ(conversion.host.reportsShown, 1);
    }
}

// A table that cannot be written whole (a full disk, here a limit on the size of files) ends
// the run at its first failed write, as a failure naming the table: no line is taken for a
// bad one, no temporary file is left and an earlier table stays as it was.
TEST(TextConversion, AFailedWriteOfTheTableEndsTheRunAndKeepsTheEarlierTable)
{
    // Each data line is 251 bytes, so 12000 of them are far beyond the 256 KiB limit set below.
    const std::string schema = "[BIG]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = TEXT,CHAR,250,00,01\r\n";
    // More than the write buffers and SQLite's cache hold, so that a record's write fails.
    const std::string data
        = crlf(std::vector<std::string>(12000, Utf8ToCp1251("О").bytes() + std::string(250, 'x')));
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.name);
        Conversion conversion(schema, "BIG");
        conversion.state.tableName = kind.name;
        // The earlier table sits under the very name the run would write, so keeping it shows the
        // new table never replaced it.
        const std::string earlier = conversion.home.write(kind.file, "an earlier table");
        conversion.state.dataFile = conversion.home.write("data.txt", data);
        const std::vector<std::string> before = conversion.files();
        const std::string table = conversion.home.file(kind.file);
        // The expected start of the failure text differs per kind: dBASE names the table and the
        // record, CSV the file it could not write, SQLite the table and its directory.
        const std::string failed = kind.file == std::string_view("t.dbf") ? table + ", запись "
            : kind.file == std::string_view("t.csv")
            ? "не удается записать \"" + table + "\": "
            : "таблица \"t\" в \"" + conversion.home.path().string() + "\": не удается записать запись (";
        try {
            // The limit holds only inside the try block, so the checks below read and list files
            // without it.
            const test::FileSizeLimit limit(256 * 1024);
            ConvertText(conversion.state, conversion.host);
            ADD_FAILURE() << "the run ended without a failure";
        } catch (const IoError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("Файл результата не записан: " + failed)) << message;
        }
        // Only the report's two heading lines are there, so the failing record was not reported as
        // a refused line.
        EXPECT_EQ(conversion.host.reportLines().size(), 2u) << "no line taken for a bad one";
        EXPECT_EQ(conversion.host.reportsShown, 0);
        EXPECT_FALSE(conversion.host.progressVisible);
        // The listing includes the earlier table and the data, so equality shows that no temporary
        // file is left.
        EXPECT_EQ(conversion.files(), before);
        EXPECT_EQ(test::readFile(earlier), "an earlier table");
    }
}

TEST(TextConversion, NameWithoutExtensionGivesTheDefaultFormat)
{
    Conversion conversion(PlainSchema, "PLAIN");
    // With no extension the table goes to SQLite as EDVTAB.DB, and the line starting with "В" is
    // not in it.
    conversion.state.tableName = "EDVTAB";
    conversion.run(crlf({ Utf8ToCp1251("ОИванов").bytes(), Utf8ToCp1251("ВЗаголовок").bytes(),
        Utf8ToCp1251("ОЁж").bytes() }));
    EXPECT_EQ(test::SqliteRows(conversion.home.file("EDVTAB.DB"), "SELECT TYPE, NAME FROM EDVTAB"),
        (std::vector<test::SqlRow> { { "О", "Иванов" }, { "О", "Ёж" } }));
}

TEST(TextConversion, ProgressEveryFiftyLinesLongLinesAndASecondRunReplacingTheFirst)
{
    // FAR is read at offset 3000, far past the start of the line.
    const std::string schema = "[LONG]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = FAR,CHAR,5,00,3000\r\n";
    Conversion conversion(schema, "LONG");
    // Each line is 1 + 2999 + 5 = 3005 bytes and 3007 with CR LF.
    std::string line = std::string("О"_w.bytes()) + std::string(2999, 'x') + "FAR  ";
    std::vector<std::string> lines(120, line);
    lines[7] = std::string("В"_w.bytes()); // not taken
    std::string data;
    for (const std::string& l : lines)
        data += l + "\r\n";
    ASSERT_TRUE(conversion.run(data).started);
    // The data is 119 × 3007 + 3 = 357836 bytes (the short line is 3), and 357836 / 3007 gives 119
    // in integer division.
    EXPECT_EQ(conversion.host.progressMaximum, data.size() / (3005 + 2));
    // Progress is reported at 50 and 100 and is hidden when the run ends.
    EXPECT_EQ(conversion.host.progress, (std::vector<std::uint64_t> { 50, 100 }));
    EXPECT_FALSE(conversion.host.progressVisible);
    const std::string first = test::dumpDbf(conversion.home.file("edv.dbf"));
    // Three dump header lines and 119 records give 122 line breaks.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 3 + 119) << first;
    EXPECT_NE(first.find("\nО|FAR\n"), std::string::npos) << "a field beyond 2047 characters";

    // The second data's lines end long before offset 3000, so FAR is empty; the dump having two
    // records only shows the first table was replaced, not appended to.
    ASSERT_TRUE(conversion.run(crlf({ Utf8ToCp1251("ОA").bytes(), Utf8ToCp1251("ОB").bytes() })).started);
    EXPECT_EQ(test::dumpDbf(conversion.home.file("edv.dbf")),
        "language 0xc9\nfield type C 1 0\nfield far C 5 0\nО|\nО|\n");
    EXPECT_EQ(conversion.files(), (std::vector<std::string> { "LONG.SCH", "data.txt", "edv.dbf" }));
}

TEST(TextConversion, RefusalsAndFailuresLeaveAnEarlierTableAsItWas)
{
    struct Case {
        const char* edge;
        std::string schema;
        // "@dir/" is replaced below by the temporary directory's path.
        std::string table;   // edtTblName; "@dir/" stands for the program directory
        bool removeData;     // the data file is missing
        const char* message; // shown before anything is written, or "" when the run fails
        const char* failure; // in the message of the failure that ends the run
        const char* dataName = "data.txt";
    };
    // A case with a message expects a refusal before anything is written; a case without one
    // expects an Error whose text holds `failure`. The data file name is compared regardless of
    // case (data.dbf against DATA.DBF). A SQLite name is compared as its file would be called,
    // "LIST" against list.DB.
    const Case cases[] = {
        { "schema without fields", "[EMPTY]\r\nFILETYPE = FIXED\r\n", "edv.dbf", false, "Ошибка в схеме!",
            "" },
        { "a table named like the data file, as the engine names its file", std::string(PlainSchema), "LIST",
            false, "Файл результата совпадает с исходным файлом", "", "list.DB" },
        { "a dBASE data file named in another case", std::string(PlainSchema), "DATA.DBF", false,
            "Файл результата совпадает с исходным файлом", "", "data.dbf" },
        { "the table ANKT", std::string(PlainSchema), "ankt", false,
            "Файл результата совпадает с таблицей ANKT", "" },
        { "a database location", std::string(PlainSchema), "sqlite:@dir/x.DB", false,
            "Таблица записывается в файл, а не в базу данных", "" },
        { "no name", std::string(PlainSchema), "", false, "Не задан файл результата", "" },
        { "missing data file", std::string(PlainSchema), "edv.dbf", true, "", "data.txt" },
        { "missing directory of the table", std::string(PlainSchema), "@dir/none/t.dbf", false,
            "Нет папки для файла результата", "" },
        { "text field wider than dBASE allows",
            "[WIDE]\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = WIDE,CHAR,300,00,1\r\n", "edv.dbf", false, "",
            "WIDE" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        Conversion conversion(c.schema);
        const std::string earlier = conversion.home.write("edv.dbf", "an earlier table");
        const std::string data = crlf({ Utf8ToCp1251("ОИванов").bytes() });
        conversion.state.dataFile = conversion.home.write(c.dataName, data);
        std::string table = c.table;
        if (const std::size_t at = table.find("@dir/"); at != std::string::npos)
            table.replace(at, 5, conversion.home.path().string() + "/");
        conversion.state.tableName = table;
        // Removed after the state names it, so the run sees a path to no file.
        if (c.removeData)
            fs::remove(conversion.state.dataFile);
        // Taken after the setup, so any file the run leaves or removes shows as a difference.
        const std::vector<std::string> before = conversion.files();
        try {
            const RunResult result = ConvertText(conversion.state, conversion.host);
            EXPECT_FALSE(result.started);
            ASSERT_EQ(conversion.host.messages.size(), 1u);
            EXPECT_TRUE(conversion.host.messages[0].starts_with(Utf8ToCp1251(c.message).bytes()))
                << Cp1251ToUtf8(Cp1251View(conversion.host.messages[0]));
            // A refusal means the case named no failure; the catch branch checks the reverse.
            EXPECT_STREQ(c.failure, "");
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.failure), std::string::npos) << error.what();
            EXPECT_STREQ(c.message, "");
            // A failure must leave no progress shown.
            EXPECT_FALSE(conversion.host.progressVisible);
        }
        EXPECT_EQ(conversion.host.reportsShown, 0);
        EXPECT_EQ(conversion.files(), before);
        EXPECT_EQ(test::readFile(earlier), "an earlier table");
        // With the data file removed there is nothing to compare.
        if (!c.removeData) {
            EXPECT_EQ(test::readFile(conversion.state.dataFile.string()), data);
        }
    }
}

// A bare table name goes to the folder of the data file, where the clerk finds it, not to
// the program's folder (which may be a hidden one); the report and the closing message name
// its full path and the records written.
TEST(TextConversion, ABareTableNameGoesBesideTheDataFile)
{
    Conversion conversion(PlainSchema, "PLAIN");
    fs::create_directory(conversion.home.path() / "office");
    conversion.state.tableName = "list.dbf";
    // The data file is in a subdirectory, and the bare table name goes beside it there, not into
    // the program directory.
    conversion.state.dataFile = conversion.home.write("office/data.txt",
        crlf({ Utf8ToCp1251("ОИванов").bytes(), Utf8ToCp1251("ВЗаголовок").bytes(),
            Utf8ToCp1251("ОПетров").bytes() }));
    const RunResult result = ConvertText(conversion.state, conversion.host);
    ASSERT_TRUE(result.started);
    const std::string table = conversion.home.file("office/list.dbf");
    EXPECT_EQ(readBack(table, "TYPE, NAME"),
        (std::vector<std::vector<std::string>> { { "О", "Иванов" }, { "О", "Петров" } }));
    EXPECT_FALSE(fs::exists(conversion.home.path() / "list.dbf"));
    const std::vector<std::string> report = conversion.host.reportLines();
    ASSERT_EQ(report.size(), 3u);
    // The report names the table by its full path.
    EXPECT_EQ(report[1], " в таблицу " + table);
    EXPECT_EQ(report[2], "Записей в таблице: 2");
    // With no shortfall, the message ends after the table path with no CR LF.
    EXPECT_EQ(conversion.host.messages,
        std::vector<std::string> { Utf8ToCp1251("Записей в таблице: 2, таблица \"" + table + "\"").bytes() });
}

// Makes a directory the working directory while it lives.
struct WorkingDirectory {
    // `before` is a default member initializer, so it records the old directory before the
    // constructor body changes it; the destructor returns to it.
    explicit WorkingDirectory(const fs::path& directory) { fs::current_path(directory); }
    ~WorkingDirectory() { fs::current_path(before); }
    const fs::path before = fs::current_path();
};

// A data file named without a directory (as on the command line) is in the working
// directory, and so is the table beside it, in each table format.
TEST(TextConversion, ABareDataFileNamePutsTheTableInTheWorkingDirectory)
{
    // The SQLite name "LIST" is written as LIST.DB.
    for (const std::string table : { "list.dbf", "list.csv", "LIST" }) {
        Conversion conversion(PlainSchema, "PLAIN");
        conversion.home.write(
            "data.txt", crlf({ Utf8ToCp1251("ОИванов").bytes(), Utf8ToCp1251("ОПетров").bytes() }));
        conversion.state.tableName = table;
        conversion.state.dataFile = "data.txt";
        RunResult result;
        {
            // The working directory is restored at the end of this block, before the checks, which
            // use full paths from home.
            const WorkingDirectory in(conversion.home.path());
            EXPECT_NO_THROW(result = ConvertText(conversion.state, conversion.host)) << table;
        }
        ASSERT_TRUE(result.started) << table;
        EXPECT_TRUE(result.shortfalls.empty()) << table;
        const std::string written = table == "LIST" ? "LIST.DB" : table;
        EXPECT_EQ(conversion.host.reportLines().back(), "Записей в таблице: 2") << table;
        EXPECT_TRUE(fs::is_regular_file(conversion.home.path() / written)) << table;
    }
}

TEST(TextConversion, DeclinedQuestionChangesNothing)
{
    Conversion conversion(PlainSchema, "PLAIN");
    // The host answers no to the question, so the conversion must stop there.
    conversion.host.answer = false;
    conversion.host.report.AppendLine(Cp1251View("earlier report"));
    EXPECT_FALSE(conversion.run(crlf({ Utf8ToCp1251("ОИванов").bytes() })).started);
    // The earlier report line alone remains, so a declined run neither clears nor adds to the
    // report.
    EXPECT_EQ(conversion.host.reportLines(), std::vector<std::string> { "earlier report" });
    EXPECT_EQ(conversion.files(), (std::vector<std::string> { "PLAIN.SCH", "data.txt" }));
}

} // namespace
} // namespace venqor

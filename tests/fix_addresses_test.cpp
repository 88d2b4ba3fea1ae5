/*
 * Tests the address-mending command at two levels: CorrectAddress on one Windows-1251 string, and
 * CorrectAddresses run through the CommandRun harness over code-page-866 data files laid out by a
 * fixed-width schema. The worked cases pin down which leading or doubled commas are dropped, when
 * a leading postal number outside the range gives way to the range's first code, where the result
 * is cut, and that the changed flag is only ever set. FixRun ties the schema to the command, so
 * each case writes its lines, runs, and compares the output file, the summary line, the report and
 * what the host was asked or told. Later cases vary the configured postal range, which address
 * fields the schema names and the line lengths, and end with a random comparison of a copy against
 * its data file.
 */
#include "commands/AddressCorrection.h"

#include "base/CodePage.h"
#include "support/CodePage866.h"
#include "support/CommandRun.h"
#include "support/RecordLines.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace venqor {
namespace {

using test::Cp866File;
using test::pad;
using test::TempDir;

// Read together, the cases show that one call drops a single leading comma and only the first
// doubled comma, and replaces a leading digit run, after optional blanks, when it is outside
// 600000-602359 and not zero. So ",601234,,ул Мира,,5" keeps its second ",,", and ",,ул Мира"
// keeps one comma.
TEST(CorrectAddress, WorkedExamples)
{
    // The in and out texts are UTF-8 so that they stay readable; the loop converts them around the
    // call, because CorrectAddress works on Windows-1251 bytes.
    struct Case {
        const char* name;
        const char* in;
        const char* out;
        bool changed;
    } cases[] = {
        { "leading comma", ",601234,ул Мира,5", "601234,ул Мира,5", true },
        { "doubled comma", "601234,ул Мира,,5", "601234,ул Мира,5", true },
        { "leading comma and only the first doubled one", ",601234,,ул Мира,,5", "601234,ул Мира,,5", true },
        { "two leading commas lose one", ",,ул Мира", ",ул Мира", true },
        { "short number", "123,ул Мира", "600000,ул Мира", true },
        { "number after blanks", "  12 ул Мира", "600000 ул Мира", true },
        { "just above the range", "602360,ул Мира", "600000,ул Мира", true },
        { "ten digits, eight count", "1234567890,ул Мира", "600000,ул Мира", true },
        { "leading zeros", "0000012,ул Мира", "600000,ул Мира", true },
        { "digits up to a hyphen", "12-34,ул Мира", "600000-34,ул Мира", true },
        { "number alone", "123", "600000", true },
        { "lowest in range", "600000,ул Мира", "600000,ул Мира", false },
        { "highest in range", "602359,ул Мира", "602359,ул Мира", false },
        { "in range after a leading zero", "0601234,ул Мира", "0601234,ул Мира", false },
        { "zero", "000000,ул Мира", "000000,ул Мира", false },
        { "no number", "ул Мира,5", "ул Мира,5", false },
        { "comma after a blank", " ,123", " ,123", false },
        { "comma alone", ",", "", true },
        { "empty", "", "", false },
    };
    for (const Case& c : cases) {
        // Converting here means that a Cyrillic letter is one byte, as in the data files, so the
        // 200-character cut counts letters rather than UTF-8 bytes.
        std::string address = Utf8ToCp1251(c.in).bytes();
        bool changed = false;
        CorrectAddress(address, changed);
        EXPECT_EQ(Cp1251ToUtf8(Cp1251View(address)), c.out) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        // The flag is never cleared.
        changed = true;
        CorrectAddress(address, changed);
        EXPECT_TRUE(changed) << c.name;
    }
}

TEST(CorrectAddress, ResultIsCutTo200Characters)
{
    // The input is 3 + 197 = 200 characters. Replacing "12" with "600000" makes it 204, and the
    // cut keeps "600000," (7) plus 193 of the x's, which is again 200.
    std::string address = "12," + std::string(197, 'x');
    bool changed = false;
    CorrectAddress(address, changed);
    EXPECT_EQ(address, "600000," + std::string(193, 'x'));
}

// TYPE, NAME, ADRREG (20), ADRFACT (20), TAIL: record length 50. Data files in code page 866.
constexpr std::string_view Schema = "[TEST]\r\n"
                                    "FILETYPE = FIXED\r\n"
                                    "CHARSET = CYRR\r\n"
                                    "Field1 = TYPE,CHAR,1,00,00\r\n"
                                    "Field2 = NAME,CHAR,5,00,01\r\n"
                                    "Field3 = ADRREG,CHAR,20,00,06\r\n"
                                    "Field4 = ADRFACT,CHAR,20,00,26\r\n"
                                    "Field5 = TAIL,CHAR,4,00,46\r\n";

// Builds one 50-character record line in the layout of Schema, with type "О", the record type that
// the report says is mended. Only the two address fields vary.
std::string record(std::string_view reg, std::string_view fact)
{
    return pad("О", 1) + pad("ИМЯ", 5) + pad(reg, 20) + pad(fact, 20) + pad("ХВ", 4);
}

// Wraps CommandRun with Schema. run turns Windows-1251 lines into a code-page-866 data file, runs
// CorrectAddresses on it and returns the report lines.
class FixRun : public test::CommandRun {
public:
    FixRun()
        : CommandRun(Schema)
    {
    }

    std::vector<std::string> run(const std::vector<std::string>& lines)
    {
        return CommandRun::run(CorrectAddresses, Cp866File(lines));
    }
};

TEST(AddressCorrection, RecordLinesInAndOut)
{
    struct Case {
        const char* name;
        // The expected output goes through Cp866File like the input, so both sides are compared in
        // the data file's code page.
        std::vector<std::string> in, out; // Windows-1251
        // Counts record lines with at least one mended address, not addresses: "both change,
        // counted once" expects 1.
        int corrected;
    } cases[] = {
        { "nothing to mend", { record("600000,ул Мира", "") }, { record("600000,ул Мира", "") }, 0 },
        { "only the second address changes", { record("600000,ул Мира", ",600001,ул Мира") },
            { record("600000,ул Мира", "600001,ул Мира") }, 1 },
        { "both change, counted once", { record(",600000,ул Мира", "12,ул Мира") },
            { record("600000,ул Мира", "600000,ул Мира") }, 1 },
        { "second address only a comma", { record("600000", ",") }, { record("600000", "") }, 1 },
        { "two leading commas lose one per run", { record(",,ул Мира", "") }, { record(",ул Мира", "") }, 1 },
        { "a longer address is cut at the field", { record("12,ул Мира,д 1,кв 99", "") },
            { record("600000,ул Мира,д 1,к", "") }, 1 },
        { "short record line is padded", { record("600000", "").substr(0, 20) },
            { record("600000", "").substr(0, 20) + std::string(30, ' ') }, 0 },
        { "a change does not pass to the next line",
            { record(",600000", ""), record("600000", "600000"), record("600000", ",,") },
            { record("600000", ""), record("600000", "600000"), record("600000", ",") }, 2 },
    };
    for (const Case& c : cases) {
        // A fresh run for each case gives each one its own directory, output file and summary
        // count.
        FixRun run;
        run.run(c.in);
        EXPECT_EQ(run.output(), Cp866File(c.out)) << c.name;
        // The count in "a longer address is cut at the field" comes from "12,ул Мира,д 1,кв 99"
        // (20 characters) becoming "600000,ул Мира,д 1,кв 99" (24), which the 20-character field
        // cuts to "600000,ул Мира,д 1,к".
        EXPECT_EQ(run.lastSummary(), "Исправлено адресов: " + std::to_string(c.corrected)) << c.name;
    }
}

TEST(AddressCorrection, WholeReportAndOutputOfARun)
{
    FixRun run;
    // The format name shows up in the report's line about which lines are processed.
    run.state.format = Utf8ToCp1251("ЕДВ-4");
    // Besides one header and two record lines, the input has a benefit line and an empty line. The
    // benefit line's ",," is left alone because only record lines are mended.
    const std::vector<std::string> in = {
        Utf8ToCp1251("В4.0       01.12.2026    Управление соцзащиты").bytes(),
        record(",600000,ул Мира", ""),
        Utf8ToCp1251("Л001 выплата,,12").bytes(),
        "",
        record("600000,ул Мира", ""),
    };
    const auto report = run.run(in);
    const std::vector<std::string> expected = {
        "Правка адресов - удаление ведущих запятых, почтовые индексы 600000-602359",
        " Обрабатывается файл \"" + run.state.dataFile.string() + "\"",
        "  Строки формата \"ЕДВ-4\" типа \"О\" по схеме \"TEST\"",
        " Результат обработки в Файле \"" + run.dir.file("OUT.TXT") + "\"",
        "01.12.2026     \"Управление соцзащиты\"",
        "Прочитано 5 строк, найдено заголовков: 1, записей: 2, льгот: 1",
        "Исправлено адресов: 1",
    };
    EXPECT_EQ(report, expected);
    // The empty line in[3] does not reach the copy. Every other line is written, with only the
    // record line changed.
    EXPECT_EQ(run.output(), Cp866File({ in[0], record("600000,ул Мира", ""), in[2], in[4] }));
    EXPECT_EQ(
        run.host.questions, std::vector<std::string> { Utf8ToCp1251("Начать правку адресов?").bytes() });
    // The proposed save name is the data file's name with "new" appended, in the same directory.
    EXPECT_EQ(run.host.proposedSaveFile, run.dir.path() / "DATA.TXTnew");
    EXPECT_EQ(run.host.messages,
        std::vector<std::string> {
            Utf8ToCp1251("Прочитано 5 строк, проставлено 0 номеров, исправлено: 1").bytes() });
    EXPECT_EQ(run.host.reportsShown, 1);
    EXPECT_TRUE(run.result.started);
    // After the run the state no longer says it is running, and the result says the run started
    // once the question was answered.
    EXPECT_FALSE(run.state.Running);
}

// PostCodeFrom and PostCodeTo give the accepted range, and the first of them is the replacement. A
// value that is not six digits, or a start above the end, falls back to 600000-602359 and is
// reported before the question.
TEST(AddressCorrection, ThePostalCodesOfVenqorIniAreTheRangeAndItsFirstCodeTheReplacement)
{
    const std::vector<std::string> in = { record("610000,ул Мира", "612999,ул Мира"),
        record("600000,ул Мира", ""), record("12,ул Мира", "") };
    // Used where every non-empty address of the input is outside the range in force. With
    // 001000-001000, for example, 610000, 612999, 600000 and 12 all become 001000, while the empty
    // second addresses stay empty.
    const auto allBecome = [](std::string_view code) {
        const std::string address = std::string(code) + ",ул Мира";
        return std::vector<std::string> { record(address, address), record(address, ""),
            record(address, "") };
    };
    // Under 610000-612999 the first record is inside the range and kept, while "600000" and "12"
    // are both outside it and become 610000.
    const std::vector<std::string> regionKept
        = { in[0], record("610000,ул Мира", ""), record("610000,ул Мира", "") };
    const std::string refusal = "Диапазон почтовых индексов в venqor.ini не принят ";
    const std::string defaultTaken = ". Взят диапазон 600000-602359.";
    struct Case {
        const char* name;
        std::string from, to;
        std::string title;   // the range the title line names
        std::string refused; // the message before the question, empty when none
        std::vector<std::string> out;
    } cases[] = {
        { "the region's own range", "610000", "612999", "610000-612999", "", regionKept },
        { "one code with leading zeros", "001000", "001000", "001000-001000", "", allBecome("001000") },
        { "five digits", "61000", "612999", "600000-602359",
            refusal + "(PostCodeFrom=61000, PostCodeTo=612999): индекс - это шесть цифр" + defaultTaken,
            allBecome("600000") },
        { "a letter", "610000", "61299x", "600000-602359",
            refusal + "(PostCodeFrom=610000, PostCodeTo=61299x): индекс - это шесть цифр" + defaultTaken,
            allBecome("600000") },
        { "empty", "", "612999", "600000-602359",
            refusal + "(PostCodeFrom=, PostCodeTo=612999): индекс - это шесть цифр" + defaultTaken,
            allBecome("600000") },
        { "from above to", "612999", "610000", "600000-602359",
            refusal + "(PostCodeFrom=612999, PostCodeTo=610000): начало диапазона больше его конца"
                + defaultTaken,
            allBecome("600000") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixRun run;
        // These are set before run so that the command reads them as if they came from venqor.ini.
        run.state.PostCodeFrom = Cp1251View(c.from);
        run.state.PostCodeTo = Cp1251View(c.to);
        const auto report = run.run(in);
        ASSERT_FALSE(report.empty());
        // The title names the range actually used, so a refused range shows the default here.
        EXPECT_EQ(report[0], "Правка адресов - удаление ведущих запятых, почтовые индексы " + c.title);
        EXPECT_EQ(run.output(), Cp866File(c.out));
        // The summary message comes last; a refused range is said before the question.
        ASSERT_EQ(run.host.messages.size(), c.refused.empty() ? 1U : 2U);
        if (!c.refused.empty()) {
            // Host messages are in Windows-1251 and are converted so that they can be compared
            // with the UTF-8 text of the case.
            EXPECT_EQ(Cp1251ToUtf8(Cp1251View(run.host.messages[0])), c.refused);
        }
    }
}

// Renaming one address field to OTHER leaves the schema naming only the other one. Only that field
// is mended, and the renamed field's bytes pass through unchanged.
TEST(AddressCorrection, ASchemaWithOneAddressFieldMendsOnlyThatOne)
{
    for (const char* missing : { "ADRREG", "ADRFACT" }) {
        FixRun run;
        std::string schema(Schema);
        schema.replace(schema.find(missing), std::string_view(missing).size(), "OTHER");
        run.dir.write("TEST.SCH", schema);
        // ",1" shows that both rules apply in one call: the leading comma goes, and the remaining
        // "1" is below the range and becomes 600000.
        run.run({ record(",1", ",1") });
        const bool regKept = std::string_view(missing) == "ADRREG";
        EXPECT_EQ(run.output(), Cp866File({ record(regKept ? ",1" : "600000", regKept ? "600000" : ",1") }))
            << missing;
        // The count stays 1 because it counts the one record line, however many of its fields
        // exist.
        EXPECT_EQ(run.lastSummary(), "Исправлено адресов: 1") << missing;
    }
}

TEST(AddressCorrection, AnAddressBeyond200CharactersIsWrittenBackWithItsFirst200)
{
    FixRun run;
    // A schema with only a type field and a 250-character ADRREG starting at offset 1, so that the
    // address is longer than the 200 characters CorrectAddress keeps.
    run.dir.write(
        "TEST.SCH", "CHARSET = CYRR\r\nField1 = TYPE,CHAR,1,00,00\r\nField2 = ADRREG,CHAR,250,00,01\r\n");
    // "12," plus 247 x's fills the 250-character field. After mending and the cut it is 200
    // characters, and the field is padded back with 50 blanks.
    const std::string address = "12," + std::string(247, 'x');
    run.run({ pad("О", 1) + address });
    EXPECT_EQ(
        run.output(), Cp866File({ pad("О", 1) + "600000," + std::string(193, 'x') + std::string(50, ' ') }));
}

// A corrected copy differs from its data file only where the command corrected it. Random
// lines of every byte value but the line ends (NUL, control characters, box drawing, the
// bytes Windows-1251 lacks), some longer than the line buffer, half of them record lines,
// a third with an address to mend: each line of the copy is the line as read outside the two
// address fields of a record line, and blanks where a short record line was padded; every
// line longer than the buffer is noted once in the report.
TEST(AddressCorrection, ACopyDiffersFromItsDataFileOnlyInTheCorrectedFields)
{
    // A fixed seed makes the same 400 lines every run, so a failure can be repeated.
    std::mt19937 random(20261213);
    std::vector<std::string> lines;
    int longLines = 0;
    for (int i = 0; i < 400; ++i) {
        // Every fortieth line, starting at index 7, is long: 10 of the 400 lines, with lengths
        // from 2040 to 5039.
        const bool longLine = i % 40 == 7;
        longLines += longLine;
        const std::size_t length = longLine ? 2040 + random() % 3000 : random() % 70;
        std::string line;
        while (line.size() < length) {
            const auto byte = static_cast<char>(random() % 256);
            // CR and LF would split a line, and Ctrl-Z would end the text as read, so these three
            // bytes are left out to keep one input line per output line.
            if (byte != '\r' && byte != '\n' && byte != '\x1A')
                line += byte;
        }
        if (i % 2 == 0 && !line.empty())
            line[0] = '\x8E'; // О in code page 866: a record line
        // Offset 6 is where ADRREG starts, so every third line longer than 12 begins its first
        // address with a doubled comma and a short number, which gives the command something to
        // mend.
        if (i % 3 == 0 && line.size() > 12)
            line.replace(6, 5, ",,12,");
        lines.push_back(line);
    }
    std::string data;
    for (const std::string& line : lines)
        data += line + "\r\n";
    FixRun run;
    // The base run is called directly, because the lines are already raw code-page-866 bytes and
    // must not be converted by FixRun::run.
    const std::vector<std::string> report = run.CommandRun::run(CorrectAddresses, data);

    std::vector<std::string> copy;
    const std::string output = run.output();
    // Splits the copy at CRLF. The assertion requires every line, including the last, to end in
    // one.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        copy.push_back(output.substr(at, end - at));
        at = end + 2;
    }
    std::vector<std::string> read;
    // Empty input lines are not written to the copy, as the whole-run test shows, so they are left
    // out of the lines compared.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(read),
        [](const std::string& l) { return !l.empty(); });
    ASSERT_EQ(copy.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const std::string& in = read[i];
        const std::string& out = copy[i];
        // A record line is one whose first byte the generator set to the type marker.
        const bool record = in[0] == '\x8E';
        // A copy line is never shorter than its input, only padded.
        ASSERT_GE(out.size(), in.size());
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Offsets 6 to 45 are ADRREG and ADRFACT, 20 characters each.
            if (record && k >= 6 && k < 46)
                continue; // the two address fields
            if (k < in.size())
                ASSERT_EQ(out[k], in[k]) << "at " << k;
            else
                ASSERT_TRUE(record && out[k] == ' ') << "at " << k;
        }
    }
    // Each long line must be noted exactly once, so the count of notes is compared with the number
    // of long lines made above.
    const auto noted = std::count_if(report.begin(), report.end(), [](const std::string& line) {
        return line.find("Строка длиннее 2047 символов") != std::string::npos;
    });
    EXPECT_EQ(noted, longLines);
}

} // namespace
} // namespace venqor

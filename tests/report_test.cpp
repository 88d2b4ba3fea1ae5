/*
 * Tests ReportDocument, which holds report lines as runs of text that each carry a colour, a bold
 * flag and a font index, together with the functions that save a document as plain CR LF text and
 * read such a file back line by line. Each case sets attributes with SetColor, SetBold and
 * SetFont, writes with AppendLine and InsertText, and then compares lines(), LineText, PlainLines,
 * the font table and the findings against expected values. One test writes well past
 * TempFile::BufferSize and checks that lines and findings still read back correctly. FileSizeLimit
 * forces write failures, which must raise IoError with a message that names the file.
 */
#include "base/Errors.h"
#include "report/ReportDocument.h"
#include "report/ReportText.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace venqor {

// Lets gtest print a ReportRun in failure messages as its bytes, its colour name, an optional bold
// mark and its font index.
void PrintTo(const ReportRun& run, std::ostream* os)
{
    // The array is indexed by the integer value of run.color, so its entries must stay in the
    // order of the ReportColor values WindowText, Blue, Red.
    static const char* const colors[] = { "WindowText", "Blue", "Red" };
    *os << '{' << testing::PrintToString(run.text.bytes()) << ' ' << colors[static_cast<int>(run.color)]
        << (run.bold ? " bold" : "") << " font " << run.font << '}';
}

namespace {

using Runs = std::vector<ReportRun>;
using test::FileSizeLimit;

// Builds an expected run in the default attributes: window-text colour, not bold, and font index
// 0, which the font-table test shows is the default font.
ReportRun plain(std::string text, std::uint16_t font = 0)
{
    return { Cp1251String(std::move(text)), ReportColor::WindowText, false, font };
}

ReportRun colored(std::string text, ReportColor color)
{
    return { Cp1251String(std::move(text)), color, false, 0 };
}

ReportRun bold(std::string text)
{
    return { Cp1251String(std::move(text)), ReportColor::WindowText, true, 0 };
}

// One named script of calls made on a fresh document, with the runs each resulting line must hold;
// an empty Runs entry stands for a line with no run.
struct DocumentCase {
    const char* name;
    std::function<void(ReportDocument&)> write;
    std::vector<Runs> lines;
};

TEST(ReportDocument, WritesLinesAndRunsAtTheEnd)
{
    const DocumentCase cases[] = {
        { "nothing written: no line", [](ReportDocument&) {}, {} },
        { "append to an empty document", [](ReportDocument& d) { d.AppendLine(Cp1251View("title")); },
            { { plain("title") } } },
        { "appended empty line has no run", [](ReportDocument& d) { d.AppendLine(Cp1251View("")); }, { {} } },
        { "insert into an empty document starts a line",
            [](ReportDocument& d) { d.InsertText(Cp1251View("ab")); }, { { plain("ab") } } },
        { "line end alone in an empty document: two empty lines",
            [](ReportDocument& d) { d.InsertText(Cp1251View("\r\n")); }, { {}, {} } },
        { "insert continues the last line, equal runs merge",
            [](ReportDocument& d) {
                d.AppendLine(Cp1251View("ab"));
                d.InsertText(Cp1251View("cd"));
                // An empty insert adds nothing and does not stop "cd" and "ef" from merging into
                // the same run.
                d.InsertText(Cp1251View(""));
                d.InsertText(Cp1251View("ef"));
            },
            { { plain("abcdef") } } },
        { "line ends inside inserted text",
            [](ReportDocument& d) {
                d.AppendLine(Cp1251View("a"));
                // Only the CR LF pair splits the text: "b" continues line "a", the doubled CR LF
                // yields an empty line, and "d" opens the fourth line.
                d.InsertText(Cp1251View("b\r\nc\r\n\r\nd"));
            },
            { { plain("ab") }, { plain("c") }, {}, { plain("d") } } },
        { "text after a trailing line end goes to the new line",
            [](ReportDocument& d) {
                // A trailing CR LF leaves an open empty line, and the next insert fills that line
                // instead of starting another one.
                d.InsertText(Cp1251View("a\r\n"));
                d.InsertText(Cp1251View("b"));
            },
            { { plain("a") }, { plain("b") } } },
        { "append after a trailing line end keeps the empty line",
            [](ReportDocument& d) {
                d.InsertText(Cp1251View("a\r\n"));
                // AppendLine starts a new line even when an open empty line is waiting, so the
                // empty line stays between "a" and "b".
                d.AppendLine(Cp1251View("b"));
            },
            { { plain("a") }, {}, { plain("b") } } },
        { "append splits at line ends too", [](ReportDocument& d) { d.AppendLine(Cp1251View("a\r\nb")); },
            { { plain("a") }, { plain("b") } } },
        { "lone CR and LF stay inside the line",
            [](ReportDocument& d) { d.AppendLine(Cp1251View("a\rb\nc\n\rd")); },
            { { plain("a\rb\nc\n\rd") } } },
        { "an error line: bold header, then blue text on a new line",
            [](ReportDocument& d) {
                d.AppendLine(Cp1251View("before"));
                d.SetBold(true);
                // The bold header is appended as a line of its own, and bold is switched off
                // before anything else is written.
                d.AppendLine(Cp1251View("N \xF1\xF2\xF0\xEE\xEA\xE8 \xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5"));
                d.SetBold(false);
                d.SetFont(ReportDocument::DefaultFont);
                // This CR LF ends the header line, so the blue text lands on a fresh line instead
                // of continuing the bold run.
                d.InsertText(Cp1251View("\r\n"));
                d.SetColor(ReportColor::Blue);
                d.InsertText(Cp1251View("    7 E: "));
                d.InsertText(Cp1251View("msg"));
                d.SetColor(ReportColor::WindowText);
                // AppendLine after the blue inserts starts its own line in window text, so "after"
                // carries none of the blue.
                d.AppendLine(Cp1251View("after"));
            },
            { { plain("before") },
                { bold("N \xF1\xF2\xF0\xEE\xEA\xE8 \xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5") },
                { colored("    7 E: msg", ReportColor::Blue) }, { plain("after") } } },
        { "a marked line: red stretch between window-text runs",
            [](ReportDocument& d) {
                // A leading bare CR LF gives an empty first line and leaves the second line open
                // for the three runs.
                d.InsertText(Cp1251View("\r\n"));
                d.InsertText(Cp1251View("\xC8\xC2"));
                // Each colour change between inserts starts a new run, so the line ends up with
                // three runs in the order they were written.
                d.SetColor(ReportColor::Red);
                d.InsertText(Cp1251View("\xC0\xCD"));
                d.SetColor(ReportColor::WindowText);
                d.InsertText(Cp1251View("\xCE\xC2"));
            },
            { {}, { plain("\xC8\xC2"), colored("\xC0\xCD", ReportColor::Red), plain("\xCE\xC2") } } },
        { "attributes changed without text leave no run",
            [](ReportDocument& d) {
                // Attribute changes with no text between them create no empty run, and because
                // they end back at the defaults, "a" and "b" merge into one run.
                d.InsertText(Cp1251View("a"));
                d.SetColor(ReportColor::Red);
                d.SetBold(true);
                d.SetColor(ReportColor::WindowText);
                d.SetBold(false);
                d.InsertText(Cp1251View("b"));
            },
            { { plain("ab") } } },
        { "bold and colour together, the line end keeps them",
            [](ReportDocument& d) {
                d.SetBold(true);
                d.SetColor(ReportColor::Red);
                // Both sides of the line end carry red and bold, so a line end does not reset the
                // attributes.
                d.InsertText(Cp1251View("x\r\ny"));
            },
            { { { Cp1251String("x"), ReportColor::Red, true, 0 } },
                { { Cp1251String("y"), ReportColor::Red, true, 0 } } } },
        { "fonts by index, each name once",
            [](ReportDocument& d) {
                // Arial enters the font table at index 1 on first use, the default Courier New
                // keeps index 0, and the second SetFont("Arial") reuses index 1 instead of adding
                // the name again.
                d.SetFont("Arial");
                d.InsertText(Cp1251View("a"));
                d.SetFont("Courier New");
                d.InsertText(Cp1251View("b"));
                d.SetFont("Arial");
                d.AppendLine(Cp1251View("c"));
            },
            { { plain("a", 1), plain("b", 0) }, { plain("c", 1) } } },
        { "clear empties the document and resets the attributes",
            [](ReportDocument& d) {
                d.SetColor(ReportColor::Blue);
                d.SetBold(true);
                d.SetFont("Arial");
                d.AppendLine(Cp1251View("old"));
                // Clear drops the lines and resets colour, bold and font, so "new" comes out as a
                // plain run with font 0.
                d.Clear();
                d.AppendLine(Cp1251View("new"));
            },
            { { plain("new") } } },
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDocument doc;
        c.write(doc);
        // ASSERT_EQ stops the case when the counts differ, so lines() is never indexed past its
        // end.
        ASSERT_EQ(doc.LineCount(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(doc.lines()[i].runs, c.lines[i]) << "line " << i;
            // LineText must equal the concatenation of the expected runs' texts, which checks it
            // separately from the run comparison above.
            Cp1251String text;
            for (const ReportRun& run : c.lines[i])
                text += run.text;
            EXPECT_EQ(doc.LineText(i), text) << "line " << i;
        }
    }
}

TEST(ReportDocument, FontTableAndPlainLines)
{
    ReportDocument doc;
    // A new document's font table holds only the default font.
    EXPECT_EQ(doc.fonts(), std::vector<std::string> { "Courier New" });
    doc.SetFont("Arial");
    doc.AppendLine(Cp1251View("a"));
    doc.SetColor(ReportColor::Red);
    // The red "b" continues line "a" and the trailing CR LF leaves an empty second line;
    // PlainLines drops colour and font, giving "ab" and an empty string.
    doc.InsertText(Cp1251View("b\r\n"));
    EXPECT_EQ(doc.fonts(), (std::vector<std::string> { "Courier New", "Arial" }));
    EXPECT_EQ(doc.PlainLines(), (std::vector<Cp1251String> { Cp1251String("ab"), Cp1251String() }));
    // Clear shrinks the font table back to the default font alone.
    doc.Clear();
    EXPECT_EQ(doc.fonts(), std::vector<std::string> { "Courier New" });
    EXPECT_TRUE(doc.PlainLines().empty());
}

// Line i of a long report: a run in one of the combinations of colour, bold and font, then
// a red one.
ReportLine longReportLine(const std::string& name, int i)
{
    // Colour follows parity, bold is set when i % 3 == 1, and the font index is 1 when i % 4 is 2
    // or 3. For example, i = 5 gives blue, not bold, font 0, with a bold tail since 5 % 5 == 0.
    // The tail is red and the first run never is, so the two runs never merge.
    const ReportColor color = i % 2 ? ReportColor::Blue : ReportColor::WindowText;
    return {
        { { Cp1251String(name + " line " + std::to_string(i)), color, i % 3 == 1, std::uint16_t(i % 4 >= 2) },
            { Cp1251String(" tail"), ReportColor::Red, i % 5 == 0, 0 } }
    };
}

// Writes a line as a command does: its first run appended, the others inserted after it.
void writeLine(ReportDocument& doc, const ReportLine& line)
{
    for (std::size_t i = 0; i < line.runs.size(); ++i) {
        const ReportRun& run = line.runs[i];
        // All three attributes are set before every run, so state left over from the previous line
        // never carries into this one.
        doc.SetColor(run.color);
        doc.SetBold(run.bold);
        // The document gives index 1 to "Arial" because it is the first font added after the
        // default, so the expected index and the written font agree.
        doc.SetFont(run.font ? "Arial" : ReportDocument::DefaultFont);
        // The first run goes through AppendLine so that it starts a new line, and the later runs
        // continue that line through InsertText.
        if (i == 0)
            doc.AppendLine(run.text);
        else
            doc.InsertText(run.text);
    }
}

Finding longReportFinding(int i)
{
    // Finding i varies in its third field (i as a number) and in its fifth field, which holds i %
    // 7 letters and is empty when i is a multiple of 7, so the written findings differ in size.
    return { i, "not-found", Cp1251Number(i), {}, Cp1251String(std::string(i % 7, 'g')),
        Cp1251String("\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED") };
}

TEST(ReportDocument, ReadsBackLinesAndFindingsPastItsMemoryBuffer)
{
    // Two documents at once, each written well past the buffer of its temporary files, so
    // that many lines are continued after their predecessor went to the file.
    const int count = int(3 * TempFile::BufferSize / 20);
    ReportDocument a;
    ReportDocument b;
    std::vector<ReportLine> expectedA;
    std::vector<ReportLine> expectedB;
    std::vector<Finding> expectedFindings;
    for (int i = 0; i < count; ++i) {
        // emplace_back returns the stored element, so the written line and the expected line are
        // the same value.
        writeLine(a, expectedA.emplace_back(longReportLine("a", i)));
        writeLine(b, expectedB.emplace_back(longReportLine("b", i)));
        // Only a receives findings, so b's findings are checked to be empty below.
        a.AddFinding(expectedFindings.emplace_back(longReportFinding(i)));
    }
    // The last line continued and split.
    a.InsertText(Cp1251View(" more\r\nnext"));
    expectedA.back().runs.back().text += Cp1251View(" more");
    expectedA.push_back(
        { { { Cp1251String("next"), ReportColor::Red, expectedA.back().runs.back().bold, 0 } } });

    EXPECT_EQ(a.lines(), expectedA);
    EXPECT_EQ(b.lines(), expectedB);
    EXPECT_EQ(a.findings(), expectedFindings);
    EXPECT_TRUE(b.findings().empty());
    // Line(i) is checked at the first line, the middle line, the last written line and the
    // split-off line.
    for (const std::size_t i :
        { std::size_t(0), std::size_t(count / 2), std::size_t(count - 1), std::size_t(count) })
        EXPECT_EQ(a.Line(i), expectedA[i]) << "line " << i;
    // Reading starts at the last written line, so exactly two lines remain and the third call to
    // next returns false.
    ReportDocument::LineReader reader = a.ReadLines(count - 1);
    ReportLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, expectedA[count - 1]);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, expectedA[count]);
    EXPECT_FALSE(reader.next(line));
    // LongestLine is expected to be the length of the last written line, which has the most digits
    // and the extra " more".
    EXPECT_EQ(a.LongestLine(), expectedA[count - 1].text().size());

    // Cleared and written again: only the new lines.
    a.Clear();
    EXPECT_EQ(a.LineCount(), 0u);
    // After Clear the font table is back to the default, so Arial is again index 1 and the
    // expected lines from longReportLine still match.
    writeLine(a, longReportLine("c", 1));
    writeLine(a, longReportLine("c", 2));
    EXPECT_EQ(a.lines(), (std::vector<ReportLine> { longReportLine("c", 1), longReportLine("c", 2) }));
    EXPECT_TRUE(a.findings().empty());
    // Clearing a must leave b's lines as they were.
    EXPECT_EQ(b.lines(), expectedB);
}

TEST(ReportDocument, AFullDiskWhileWritingFailsNamingTheTemporaryFile)
{
    const struct {
        const char* name;
        std::function<void(ReportDocument&, int)> write;
    } cases[] = {
        { "строк отчета", [](ReportDocument& d, int i) { writeLine(d, longReportLine("x", i)); } },
        { "находок отчета", [](ReportDocument& d, int i) { d.AddFinding(longReportFinding(i)); } },
    };
    for (const auto& c : cases) {
        ReportDocument doc;
        // The limit caps file writes at one buffer's size for the scope of this case, so writing
        // BufferSize lines or findings must fail before the loop ends.
        const FileSizeLimit limit(TempFile::BufferSize);
        try {
            for (int i = 0; i < int(TempFile::BufferSize); ++i)
                c.write(doc, i);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const IoError& e) {
            // The message must contain "временный файл " followed by the case name, which tells
            // whether the store of lines or the store of findings failed.
            EXPECT_NE(std::string(e.what()).find(std::string("временный файл ") + c.name), std::string::npos)
                << e.what();
        }
    }
}

// A report holding what the saved text must keep byte for byte: runs of several colours
// on one line, empty lines, Windows-1251 letters, a page-break mark and a long line.
ReportDocument sampleReport()
{
    ReportDocument doc;
    doc.AppendLine(Cp1251View("\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xB9 1"));
    // The blue and red runs continue the line opened by this CR LF, so the saved text holds them
    // on one line with no colour.
    doc.InsertText(Cp1251View("\r\n"));
    doc.SetColor(ReportColor::Blue);
    doc.InsertText(Cp1251View("    7 E: \xC0\xFF\xA8\xB8"));
    doc.SetColor(ReportColor::Red);
    doc.InsertText(Cp1251View(" red"));
    doc.SetColor(ReportColor::WindowText);
    // An empty appended line is saved as a bare CR LF.
    doc.AppendLine(Cp1251View(""));
    doc.AppendLine(Cp1251View("\f after mark"));
    doc.AppendLine(Cp1251View(std::string(300, 'w')));
    return doc;
}

// Each report line is saved as its bytes followed by CR LF, with the runs of one line joined and
// no formatting kept.
const std::string sampleReportBytes = "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xB9 1\r\n"
                                      "    7 E: \xC0\xFF\xA8\xB8 red\r\n"
                                      "\r\n"
                                      "\f after mark\r\n"
    + std::string(300, 'w') + "\r\n";

TEST(ReportText, SavesOneCrLfLinePerReportLineWithoutFormatting)
{
    test::TempDir dir;
    const std::string path = dir.file("REPORT.TXT");
    SaveReportText(sampleReport(), path);
    EXPECT_EQ(test::readFile(path), sampleReportBytes);

    // Saving an empty document writes a zero-length file that replaces the earlier one.
    SaveReportText(ReportDocument(), path);
    EXPECT_EQ(test::readFile(path), "") << "an empty report replaces the earlier one";
}

TEST(ReportText, ReplacesAnExistingFileWhole)
{
    test::TempDir dir;
    const std::string path = dir.write("REPORT.TXT", std::string(100000, 'o'));
    ReportDocument doc;
    doc.AppendLine(Cp1251View("short"));
    SaveReportText(doc, path);
    EXPECT_EQ(test::readFile(path), "short\r\n");
    // The directory must hold exactly one entry after the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left behind";
}

TEST(ReportText, AFailedSaveLeavesTheEarlierFileAsItWas)
{
    test::TempDir dir;
    const std::string earlier = "earlier report\r\n";
    const std::string path = dir.write("REPORT.TXT", earlier);
    ReportDocument big;
    // 20000 lines of about forty bytes each far exceed the 4096-byte limit set below.
    for (int i = 0; i < 20000; ++i)
        big.AppendLine(Cp1251View("a line of the report that will not fit"));
    {
        // The limit holds only inside this block, so the reads after it are not restricted.
        const FileSizeLimit limit(4096);
        try {
            SaveReportText(big, path);
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("REPORT.TXT"), std::string::npos) << e.what();
        }
    }
    // The failed save must leave the earlier contents untouched.
    EXPECT_EQ(test::readFile(path), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left behind";

    const std::string nowhere = dir.file("missing/REPORT.TXT");
    // A path inside a directory that does not exist also fails with IoError.
    EXPECT_THROW(SaveReportText(big, nowhere), IoError);
}

// Every line of a saved report, as the reader gives them.
std::vector<std::string> readLines(const std::string& path, std::size_t kept = std::string::npos)
{
    // kept limits how many bytes of each line are returned; npos keeps lines whole.
    ReportTextReader reader(path, kept);
    std::vector<std::string> lines;
    // next returns false at the end of the file, and the same string is reused for each line.
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

// The bytes of a document's lines, as a saved report holds them.
std::vector<std::string> plainBytes(const ReportDocument& doc)
{
    std::vector<std::string> lines;
    // PlainLines returns by value, so each string is moved out of the temporary vector.
    for (Cp1251String& line : doc.PlainLines())
        lines.push_back(std::move(line).bytes());
    return lines;
}

TEST(ReportText, ReadsTheLinesOfASavedReportOneByOne)
{
    // From the cases: LF ends a line and a CR just before it is dropped, while a lone CR
    // elsewhere, such as the final "c\r", stays. With kept = 3, "abcdef\r\n" yields "abc" and the
    // rest of that line is skipped up to its LF, and a cut line longer than a read block still
    // finds its end in a later block.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        std::size_t kept = std::string::npos;
    } cases[] = {
        { "empty file", "", {} },
        { "CR LF line ends", "a\r\nb\r\n", { "a", "b" } },
        { "LF alone", "a\nb\n", { "a", "b" } },
        { "mixed line ends", "a\nb\r\nc", { "a", "b", "c" } },
        { "last line without line end", "a\r\nb", { "a", "b" } },
        { "empty lines kept", "\r\n\r\na\r\n\r\n", { "", "", "a", "" } },
        { "lone CR stays in its line", "a\rb\r\nc\r", { "a\rb", "c\r" } },
        { "Windows-1251 bytes, form feed and Ctrl-Z as they are", "\xC0\xFF\f\x1A\r\n",
            { "\xC0\xFF\f\x1A" } },
        { "long lines cut, their line ends found", "abcdef\r\nabc\r\nab\r\nabcd",
            { "abc", "abc", "ab", "abc" }, 3 },
        { "a line of the kept length and its CR", "abc\r\nabcd\r\n", { "abc", "abc" }, 3 },
        { "a line longer than a read block", std::string(200000, 'x') + "\r\ny\r\n", { "xxxx", "y" }, 4 },
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // Each case rewrites the same file r.txt in one directory.
        const std::string path = dir.write("r.txt", c.bytes);
        EXPECT_EQ(readLines(path, c.kept), c.lines) << c.name;
    }
}

TEST(ReportText, SaveAndLoadRoundTrip)
{
    test::TempDir dir;
    const std::string path = dir.file("REPORT.TXT");
    const ReportDocument doc = sampleReport();
    SaveReportText(doc, path);
    // The reader must return exactly the lines PlainLines gives, byte for byte.
    EXPECT_EQ(readLines(path), plainBytes(doc));

    // More than one read block.
    ReportDocument big;
    for (int i = 0; i < 30000; ++i)
        big.AppendLine(Cp1251View("line " + std::to_string(i)));
    SaveReportText(big, path);
    EXPECT_EQ(readLines(path), plainBytes(big));
}

TEST(ReportText, LoadingAMissingFileNamesIt)
{
    test::TempDir dir;
    const std::string path = dir.file("NO-REPORT.TXT");
    try {
        readLines(path);
        // FAIL ends the test, so it runs only when readLines does not throw.
        FAIL() << "no error";
    } catch (const IoError& e) {
        // The message must include the full path that was asked for.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace venqor

#pragma once

#include "base/Cp1251String.h"
#include "report/Findings.h"
#include "report/TempFile.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace venqor {

// Colours of report text: the system's window-text colour, pure blue (0,0,255) for the
// error lines, pure red (255,0,0) for marked stretches and the number assignment's errors.
enum class ReportColor : std::uint8_t { WindowText, Blue, Red };

// A stretch of text with one set of attributes. Texts are Windows-1251.
struct ReportRun {
    Cp1251String text;
    ReportColor color = ReportColor::WindowText;
    bool bold = false;
    std::uint16_t font = 0; // index into ReportDocument::fonts()

    bool operator==(const ReportRun&) const = default;
};

struct ReportLine {
    std::vector<ReportRun> runs;
    Cp1251String text() const; // the runs' texts joined

    bool operator==(const ReportLine&) const = default;
};

// The report of a command: an ordered list of lines, each made of coloured, bold or plain
// runs in a font. Its lines, as plain text, are the report as saved and printed. Beside
// them it keeps the findings of its numbered lines, in report order, and the data file
// they concern.
//
// Text is written at the insertion point, which is always the end of the document, with
// the insertion point's attributes; "\r\n" inside inserted text ends the current line and
// starts a new one.
//
// Memory does not grow with the report: the last line stays in memory while text may still
// be added to it; every earlier line and every finding goes to a temporary file the document
// owns (see TempFile), and the document keeps one offset per line. A line is read back by
// its number; all of them, or the findings, in order by a reader. Writing throws IoError
// when a temporary file cannot be written (a full disk), so that no line is lost silently.
class ReportDocument {
public:
    class LineReader;
    class FindingReader;

    ReportDocument();

    // Removes every line and finding and puts the insertion point back to the default
    // attributes (window-text colour, regular, the default font).
    void Clear();
    // Appends a whole line after the last one, with the insertion point's attributes. A
    // "\r\n" inside the text splits it into several lines, as with InsertText.
    void AppendLine(Cp1251View text);
    // Inserts text at the end of the last line (a first line is started when there is none).
    // Runs of equal attributes that meet are merged; empty runs are not kept.
    void InsertText(Cp1251View text);

    void SetColor(ReportColor color) { color_ = color; }
    void SetBold(bool bold) { bold_ = bold; }
    // Fonts are kept once each in a small table; lines refer to them by index.
    void SetFont(std::string_view name);

    std::size_t LineCount() const { return offsets_.size() + (open_ ? 1 : 0); }
    // The line of that number (below LineCount()), read from the temporary file.
    ReportLine Line(std::size_t index) const;
    Cp1251String LineText(std::size_t index) const { return Line(index).text(); }
    // The lines in order from `first`, as they are when the reader is made.
    LineReader ReadLines(std::size_t first = 0) const;
    // The most bytes of a line.
    std::size_t LongestLine() const;
    const std::vector<std::string>& fonts() const { return fonts_; }

    void AddFinding(const Finding& finding);
    std::size_t FindingCount() const { return findingCount_; }
    FindingReader ReadFindings() const;
    // The data file of the findings, as the user named it.
    void SetDataFile(std::filesystem::path file) { dataFile_ = std::move(file); }
    const std::filesystem::path& dataFile() const { return dataFile_; }
    // Changes with every change of the document, so that a view can tell it is out of date.
    std::uint64_t version() const { return version_; }

    // Copies of every line and finding, for small reports (the tests read them so).
    std::vector<ReportLine> lines() const;
    std::vector<Cp1251String> PlainLines() const;
    std::vector<Finding> findings() const;

    static constexpr std::string_view DefaultFont = "Courier New";

private:
    void addRun(Cp1251View text);
    // Writes the last line out to the lines file and starts a new, empty one.
    void newLine();
    // Where the record of a written line ends in lineFile_.
    std::uint64_t recordEnd(std::size_t index) const;

    TempFile lineFile_ { "строк отчета" };
    TempFile findingFile_ { "находок отчета" };
    std::deque<std::uint64_t> offsets_; // where each line but the last starts in lineFile_
    ReportLine last_;
    bool open_ = false; // there is a last line
    std::size_t longest_ = 0;
    std::size_t findingCount_ = 0;
    std::vector<std::string> fonts_;
    std::filesystem::path dataFile_;
    std::uint64_t version_ = 0;
    ReportColor color_ = ReportColor::WindowText;
    bool bold_ = false;
    std::uint16_t font_ = 0;
};

// The lines of a document in order. The document must outlive the reader and not change
// while it reads.
class ReportDocument::LineReader {
public:
    LineReader(const ReportDocument& document, std::size_t first);
    // The next line; false after the last.
    bool next(ReportLine& line);

private:
    const ReportDocument& document_;
    std::size_t index_;
    std::size_t end_;
    TempFileReader file_;
};

// The findings of a document in order, under the same conditions.
class ReportDocument::FindingReader {
public:
    explicit FindingReader(const ReportDocument& document);
    // The next finding; false after the last.
    bool next(Finding& finding);

private:
    std::size_t left_;
    TempFileReader file_;
};

} // namespace venqor

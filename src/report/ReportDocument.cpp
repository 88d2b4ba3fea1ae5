/*
 * Keeps a report's lines and findings in two temporary files. Only the line still being written,
 * one offset per written line and a few counters stay in memory. InsertText and AppendLine add
 * runs to the open last line, merging neighbouring runs with equal attributes. newLine serialises
 * the finished line with lineRecord, appends it and records where it began. Line and LineReader
 * parse records back by those offsets and answer for the open line from memory, and findings go
 * through AddFinding and FindingReader in one sequential pass. Clear, text insertion and added
 * findings bump version_.
 */
#include "report/ReportDocument.h"

#include "base/Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace venqor {

// The temporary files hold records in this process's own byte order:
//   a line:    its runs one after the other, each an attribute byte (colour, bold as 4),
//              the font index (16 bits), the text's length (32 bits) and the text;
//   a finding: the line number (64 bits), then kind, number, given, registered, message,
//              each its length (32 bits) and its bytes.
// A line's record ends where the next one starts, so the index holds only offsets.
namespace {

// The colours 0..2 fit below this bit, so the attribute byte round-trips: bold Red is 2 | 4 = 6,
// and it reads back as colour 6 & ~4 = 2 with bold set.
constexpr std::uint8_t BoldBit = 4;

template <typename T> void appendValue(std::string& out, T value)
{
    // The raw bytes are copied in native order, which is enough because only this process reads
    // the files back.
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

template <typename T> T takeValue(std::string_view& in)
{
    T value;
    // The caller must supply at least sizeof(T) bytes in |in|; the length is not checked here.
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return value;
}

template <typename T> T readValue(TempFileReader& file)
{
    std::string_view bytes = file.Take(sizeof(T));
    return takeValue<T>(bytes);
}

void appendText(std::string& out, std::string_view text)
{
    // A text's length has to fit its 32-bit length field.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error("отчет: текст из " + std::to_string(text.size()) + " байт слишком длинный");
    appendValue(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

std::string lineRecord(const ReportLine& line)
{
    std::string record;
    for (const ReportRun& run : line.runs) {
        appendValue(record,
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(run.color) | (run.bold ? BoldBit : 0)));
        appendValue(record, run.font);
        appendText(record, run.text.bytes());
    }
    return record;
}

void parseLine(std::string_view record, ReportLine& line)
{
    line.runs.clear();
    while (!record.empty()) {
        // Fields are taken in the order lineRecord wrote them: attributes, font, length, text.
        const auto attributes = takeValue<std::uint8_t>(record);
        const auto font = takeValue<std::uint16_t>(record);
        const auto length = takeValue<std::uint32_t>(record);
        line.runs.push_back(ReportRun { Cp1251String(Cp1251View(record.substr(0, length))),
            static_cast<ReportColor>(attributes & ~BoldBit), (attributes & BoldBit) != 0, font });
        record.remove_prefix(length);
    }
}

std::size_t textLength(const ReportLine& line)
{
    std::size_t length = 0;
    for (const ReportRun& run : line.runs)
        length += run.text.size();
    return length;
}

} // namespace

Cp1251String ReportLine::text() const
{
    // A single run is returned as it is, skipping the concatenation.
    if (runs.size() == 1)
        return runs.front().text;
    Cp1251String joined;
    for (const ReportRun& run : runs)
        joined += run.text;
    return joined;
}

ReportDocument::ReportDocument()
    : fonts_ { std::string(DefaultFont) }
{
}

void ReportDocument::Clear()
{
    // A cleared view starts over with the default attributes, like an empty rich-text view.
    lineFile_.Clear();
    findingFile_.Clear();
    // Swapping with an empty deque releases the offsets' storage instead of only emptying it.
    std::deque<std::uint64_t>().swap(offsets_);
    last_ = {};
    open_ = false;
    longest_ = 0;
    findingCount_ = 0;
    dataFile_.clear();
    ++version_;
    // The table is reset to the default font alone, so font_ 0 refers to it.
    fonts_.assign(1, std::string(DefaultFont));
    color_ = ReportColor::WindowText;
    bold_ = false;
    font_ = 0;
}

void ReportDocument::AppendLine(Cp1251View text)
{
    // newLine closes the current line, if there is one, so the text always starts a new line. In
    // an empty document it only opens the first line.
    newLine();
    InsertText(text);
}

void ReportDocument::InsertText(Cp1251View inserted)
{
    static constexpr std::string_view LineEnd = "\r\n";
    std::string_view text = inserted.bytes();
    ++version_;
    // The first text in an empty document needs a line to go into.
    if (!open_)
        newLine();
    for (;;) {
        // For "ab\r\ncd", "ab" ends the current line and "cd" opens the next. A trailing "\r\n"
        // leaves an empty open line, because the empty remainder adds no run.
        const std::size_t end = text.find(LineEnd);
        addRun(Cp1251View(text.substr(0, end)));
        if (end == std::string_view::npos)
            return;
        newLine();
        text.remove_prefix(end + LineEnd.size());
    }
}

void ReportDocument::SetFont(std::string_view name)
{
    const auto found = std::find(fonts_.begin(), fonts_.end(), name);
    if (found != fonts_.end()) {
        font_ = static_cast<std::uint16_t>(found - fonts_.begin());
        return;
    }
    // A full table holds 65536 fonts, whose indices 0..65535 fill the 16-bit font_.
    if (fonts_.size() > std::numeric_limits<std::uint16_t>::max())
        throw Error("отчет: слишком много шрифтов, не удается добавить \"" + std::string(name) + "\"");
    font_ = static_cast<std::uint16_t>(fonts_.size());
    fonts_.emplace_back(name);
}

ReportLine ReportDocument::Line(std::size_t index) const
{
    // The open line, which is the last valid index, is answered from memory.
    if (index == offsets_.size())
        return last_;
    std::string record(static_cast<std::size_t>(recordEnd(index) - offsets_[index]), '\0');
    lineFile_.Read(offsets_[index], record.data(), record.size());
    ReportLine line;
    parseLine(record, line);
    return line;
}

ReportDocument::LineReader ReportDocument::ReadLines(std::size_t first) const
{
    return LineReader(*this, first);
}

std::size_t ReportDocument::LongestLine() const
{
    // The open line is measured now because it can still grow; longest_ covers only written lines.
    return std::max(longest_, textLength(last_));
}

void ReportDocument::AddFinding(const Finding& finding)
{
    std::string record;
    // A finding record is the line number, then kind, number, given, registered and message, each
    // prefixed by its 32-bit length.
    appendValue(record, finding.line);
    appendText(record, finding.kind);
    for (const Cp1251String* text :
        { &finding.number, &finding.given, &finding.registered, &finding.message })
        appendText(record, text->bytes());
    findingFile_.Append(record);
    ++findingCount_;
    ++version_;
}

ReportDocument::FindingReader ReportDocument::ReadFindings() const
{
    return FindingReader(*this);
}

std::vector<ReportLine> ReportDocument::lines() const
{
    std::vector<ReportLine> all(LineCount());
    LineReader reader = ReadLines();
    for (ReportLine& line : all)
        reader.next(line);
    return all;
}

std::vector<Cp1251String> ReportDocument::PlainLines() const
{
    std::vector<Cp1251String> plain;
    plain.reserve(LineCount());
    LineReader reader = ReadLines();
    for (ReportLine line; reader.next(line);)
        plain.push_back(line.text());
    return plain;
}

std::vector<Finding> ReportDocument::findings() const
{
    std::vector<Finding> all(findingCount_);
    FindingReader reader = ReadFindings();
    for (Finding& finding : all)
        reader.next(finding);
    return all;
}

void ReportDocument::addRun(Cp1251View text)
{
    if (text.empty())
        return;
    // Merging with the previous run keeps one run per stretch of equal attributes, however many
    // inserts built it.
    if (!last_.runs.empty()) {
        ReportRun& run = last_.runs.back();
        if (run.color == color_ && run.bold == bold_ && run.font == font_) {
            run.text += text;
            return;
        }
    }
    last_.runs.push_back(ReportRun { Cp1251String(text), color_, bold_, font_ });
}

std::uint64_t ReportDocument::recordEnd(std::size_t index) const
{
    // The last written line ends at the file's end, because the open line is not in the file.
    return index + 1 < offsets_.size() ? offsets_[index + 1] : lineFile_.size();
}

void ReportDocument::newLine()
{
    if (open_) {
        // The offset is taken before the append, so it points at the start of the new record.
        const std::uint64_t offset = lineFile_.size();
        lineFile_.Append(lineRecord(last_));
        offsets_.push_back(offset);
        longest_ = std::max(longest_, textLength(last_));
        last_.runs.clear();
    }
    // When no line was open nothing is written, and this only opens the first line.
    open_ = true;
}

ReportDocument::LineReader::LineReader(const ReportDocument& document, std::size_t first)
    : document_(document)
    , index_(first)
    , end_(document.LineCount())
    , file_(document.lineFile_,
          first < document.offsets_.size() ? document.offsets_[first] : document.lineFile_.size())
{
}

bool ReportDocument::LineReader::next(ReportLine& line)
{
    // end_ is fixed when the reader is made, so lines added later are not returned.
    if (index_ >= end_)
        return false;
    const std::deque<std::uint64_t>& offsets = document_.offsets_;
    if (index_ == offsets.size()) {
        line = document_.last_;
    } else {
        const std::uint64_t end = document_.recordEnd(index_);
        // Records lie end to end in order, so each one is taken sequentially without seeking.
        parseLine(file_.Take(static_cast<std::size_t>(end - offsets[index_])), line);
    }
    ++index_;
    return true;
}

ReportDocument::FindingReader::FindingReader(const ReportDocument& document)
    : left_(document.findingCount_)
    , file_(document.findingFile_, 0)
{
}

bool ReportDocument::FindingReader::next(Finding& finding)
{
    if (left_ == 0)
        return false;
    // Fields are read in the order AddFinding wrote them, which is why left_ alone marks the end.
    finding.line = readValue<std::int64_t>(file_);
    finding.kind.assign(file_.Take(readValue<std::uint32_t>(file_)));
    for (Cp1251String* text : { &finding.number, &finding.given, &finding.registered, &finding.message })
        *text = Cp1251View(file_.Take(readValue<std::uint32_t>(file_)));
    --left_;
    return true;
}

} // namespace venqor

/*
 * Writes the run's report lines into the shared ReportDocument, numbering them with the counters'
 * LinesRead. Note and error lines also count themselves in the counters and are kept as findings
 * through NumberedLine. Error and marked lines are inserted as text after a CRLF rather than
 * appended whole, so the colour can change inside them.
 */
#include "run/RunReport.h"

#include "base/Cp1251Literal.h"
#include "report/ReportDocument.h"

namespace venqor {

Cp1251View RunReport::ColumnHeader()
{
    return "N строки Сообщение"_w;
}

Cp1251String NumberedLine(
    ReportDocument& document, std::int64_t line, const FindingFacts& facts, Cp1251View message)
{
    // The finding is stored before the text is built, so every numbered line in the report has a
    // matching finding.
    document.AddFinding({ line, std::string(facts.kind), Cp1251String(facts.number),
        Cp1251String(facts.given), Cp1251String(facts.registered), Cp1251String(message) });
    return Cp1251String(LineNumberText(line)) + ' ' + message;
}

void RunReport::AppendLine(Cp1251View text)
{
    document_.AppendLine(text);
}

void RunReport::AddNoteLine(const FindingFacts& facts, Cp1251View text)
{
    // NoteCount is raised before the test, so only the first note of the run brings the header.
    if (++counters_.NoteCount == 1) {
        document_.AppendLine(Cp1251View());
        document_.AppendLine(ColumnHeader());
    }
    document_.AppendLine(NumberedLine(document_, counters_.LinesRead, facts, text));
}

void RunReport::AddErrorLine(const FindingFacts& facts, Cp1251View text)
{
    ++counters_.ErrorCount;
    if (!errorHeaderWritten_) {
        errorHeaderWritten_ = true;
        document_.SetBold(true);
        document_.AppendLine(ColumnHeader());
        document_.SetBold(false);
        document_.SetFont(ReportDocument::DefaultFont);
    }
    document_.InsertText(Cp1251View("\r\n"));
    document_.SetColor(ReportColor::Blue);
    document_.InsertText(NumberedLine(document_, counters_.LinesRead, facts, Cp1251View("E: ") + text));
    document_.SetColor(ReportColor::WindowText);
}

void RunReport::AddMarkedLine(int from, int to, Cp1251View text)
{
    if (from < 1)
        from = 1;
    if (to < from)
        to = from;
    // A stretch starting past the text's end yields an empty piece, not an out-of-range substr.
    const auto piece = [&](int first, int count) {
        const auto start = static_cast<std::size_t>(first - 1);
        return start < text.size() ? text.substr(start, static_cast<std::size_t>(count)) : Cp1251View();
    };
    document_.InsertText(Cp1251View("\r\n"));
    document_.SetColor(ReportColor::WindowText);
    // Example: from=3, to=5 on "ABCDEFG" writes "AB" plain, "CDE" red and "FG" plain.
    document_.InsertText(piece(1, from - 1));
    document_.SetColor(ReportColor::Red);
    document_.InsertText(piece(from, to - from + 1));
    document_.SetColor(ReportColor::WindowText);
    document_.InsertText(piece(to + 1, 99));
}

} // namespace venqor

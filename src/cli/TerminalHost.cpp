/*
 * Implements the terminal run host. A command's run asks it questions, sends it messages, gets the
 * output path from it and reports progress to it, and fills the report it owns through Report().
 * The run ends with ShowReport, which saves the report and findings files and prints the report. A
 * ProgressBar on standard error exists only between ProgressStart and ProgressEnd.
 */
#include "cli/TerminalHost.h"

#include "cli/ProgressBar.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/Stop.h"
#include "report/FindingsFile.h"
#include "report/ReportText.h"

namespace venqor::cli {

TerminalHost::TerminalHost(Io& io, Settings settings)
    : io_(io)
    , settings_(std::move(settings))
{
}

TerminalHost::~TerminalHost() = default;

bool TerminalHost::Ask(Cp1251View)
{
    return true;
}

void TerminalHost::Message(Cp1251View text)
{
    // The bar is ended before the text is written so the two do not share a line; progress_ stays
    // set, so later Progress calls still reach the bar.
    if (progress_)
        progress_->ProgressEnd();
    io_.err << Cp1251ToUtf8(text) << '\n';
}

std::optional<std::filesystem::path> TerminalHost::ChooseSaveFile(const std::filesystem::path&)
{
    return settings_.outputFile;
}

void TerminalHost::ShowReport(RunEnd end)
{
    // After a stop request nothing is saved or printed, not even on a complete end.
    if (StopRequested() != 0)
        return; // a stopped run prints nothing more
    // A run cut short leaves the earlier report and findings files as they were.
    if (end == RunEnd::Complete && settings_.reportFile)
        SaveReportText(report_, *settings_.reportFile);
    if (end == RunEnd::Complete && settings_.findingsFile)
        SaveFindings(report_, *settings_.findingsFile);
    if (settings_.quiet)
        return;
    PrintReport(report_, io_.out, io_.outIsTerminal);
    // A stream that cannot be flushed throws IoError, so a report lost on standard output fails
    // the run instead of passing unnoticed.
    if (!io_.out.flush())
        throw IoError("не удается записать отчет в стандартный вывод");
}

void TerminalHost::ProgressStart(std::uint64_t maximum)
{
    progress_ = std::make_unique<ProgressBar>(io_.err, io_.errIsTerminal);
    progress_->ProgressStart(maximum);
}

void TerminalHost::Progress(std::uint64_t position)
{
    // Each progress step is where a noted stop signal becomes an exception that ends the run.
    ThrowIfStopRequested();
    if (progress_)
        progress_->Progress(position);
}

void TerminalHost::ProgressEnd()
{
    progress_.reset();
}

void PrintReport(const ReportDocument& report, std::ostream& out, bool colour)
{
    std::string line;
    ReportDocument::LineReader lines = report.ReadLines();
    // Each line is built whole in one reused buffer and written with a single insertion; every
    // coloured or bold run is closed with the reset code, so its style never spills into the next
    // run.
    for (ReportLine l; lines.next(l);) {
        line.clear();
        for (const ReportRun& run : l.runs) {
            const char* escape = nullptr;
            if (colour && run.color == ReportColor::Blue)
                escape = run.bold ? "\x1b[1;34m" : "\x1b[34m";
            else if (colour && run.color == ReportColor::Red)
                escape = run.bold ? "\x1b[1;31m" : "\x1b[31m";
            else if (colour && run.bold)
                escape = "\x1b[1m";
            if (escape)
                line += escape;
            AppendCp1251AsUtf8(run.text, line);
            if (escape)
                line += "\x1b[0m";
        }
        line += '\n';
        out << line;
    }
}

} // namespace venqor::cli

/*
 * Prints a saved report on a device or into a file. It parses the report, device and paging
 * options, then refuses a device that PrinterPortProblem rejects under the program's settings. It
 * also refuses a page range that meets no page of the report. Only then does it stream the report
 * line by line through PrintToDevice into an OutTextFile and commit it. The report is read twice,
 * to count pages and to print, each time through a callback that checks the stop request per line,
 * so a stop throws Interrupted before Commit is reached.
 */
#include "cli/PrintReportCommand.h"

#include "app/Settings.h"
#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/Stop.h"
#include "cli/StopSignals.h"
#include "report/PrintToDevice.h"
#include "report/ReportText.h"
#include "run/OutputFile.h"

#include <filesystem>
#include <optional>

namespace venqor::cli {

namespace {

constexpr std::string_view Usage
    = "Usage: venqor-cli print-report REPORT.txt --to DEVICE [--lines N] [--pages FIRST-LAST] "
      "[--no-form-feed]\n"
      "\n"
      "Prints a saved report (Windows-1251 text) the way the report viewer prints it on the\n"
      "printer port: in code page 866, in pages of N lines, each page after the first headed\n"
      "by its number, each printed page ended by a form feed.\n"
      "\n"
      "  --to DEVICE         the printer device, or a file: replaced only by the whole print,\n"
      "                      and never the report itself nor a file of the program (schema\n"
      "                      files, venqor.ini, ANKT.DB, the register)\n"
      "  --lines N           lines per page, headers included (default 62; 0 or less: no pages)\n"
      "  --pages FIRST-LAST  print only the pages FIRST to LAST (default: all pages); a range\n"
      "                      without a page of the report is refused\n"
      "  --no-form-feed      no form feed after the last page\n";

// The parsed command line; options keeps DevicePrintOptions' defaults except where an option
// changes it.
struct PrintReportArgs {
    std::string report;
    std::string device;
    DevicePrintOptions options;
};

// Searching from index 1 lets FIRST carry a sign: "3-7" splits into "3" and "7", "-2-5" at index 2
// into "-2" and "5", while "7" or an empty text has no dash and is a usage error.
void parsePages(std::string_view text, DevicePrintOptions& options)
{
    // The separator is the first '-' after the first character, which may be a sign.
    const std::size_t dash = text.empty() ? std::string_view::npos : text.find('-', 1);
    if (dash == std::string_view::npos)
        throw UsageError("--pages needs FIRST-LAST, not \"" + std::string(text) + "\"");
    try {
        // SetPages' ConvertError becomes a UsageError, so RunCli prints the usage after the
        // message.
        options.SetPages(false, text.substr(0, dash), text.substr(dash + 1));
    } catch (const ConvertError& e) {
        throw UsageError("--pages " + std::string(text) + ": " + e.what());
    }
    // Checked once SetPages has filled both pages: 5-3 is refused here.
    if (options.firstPage > options.lastPage)
        throw UsageError("--pages " + std::string(text) + ": the first page comes after the last");
}

// A range of pages none of which the report has would print nothing but a form feed: a
// usage error, before anything is written, naming the pages there are.
void refusePagesOutside(const PrintReportArgs& a)
{
    // A reader of its own, so the whole report is read once before the device is opened.
    ReportTextReader report(a.report, MaxPrintedLine);
    const auto pages = PagesOutsideRange(
        [&](std::string& line) {
            ThrowIfStopRequested();
            return report.next(line);
        },
        a.options);
    // PagesOutsideRange gives a count only when the range meets no page, and that count is quoted
    // as the last page there is.
    if (pages)
        throw UsageError("--pages " + std::to_string(a.options.firstPage) + "-"
            + std::to_string(a.options.lastPage) + ": the report has no such page; its pages are 1 to "
            + std::to_string(*pages));
}

PrintReportArgs parseArgs(Args& args)
{
    std::optional<std::string> report;
    std::optional<std::string> device;
    DevicePrintOptions options;
    while (!args.empty()) {
        const std::string arg = args.take();
        if (arg == "--to") {
            // A repeated --to, like a repeated --lines or --pages, overrides the earlier one,
            // since each only assigns.
            device = args.value(arg);
            if (device->empty())
                throw UsageError("--to needs a device or a file, not an empty text");
        } else if (arg == "--lines") {
            const std::string text = args.value(arg);
            try {
                options.NlinesMax = DevicePrintOptions::ParseNlinesMax(text);
            } catch (const ConvertError& e) {
                throw UsageError("--lines: " + std::string(e.what()));
            }
        } else if (arg == "--pages") {
            parsePages(args.value(arg), options);
        } else if (arg == "--no-form-feed") {
            options.formFeed = false;
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option " + arg);
        } else if (!report) {
            report = arg;
        } else {
            throw UsageError("unexpected argument \"" + arg + "\"");
        }
    }
    if (!report)
        throw UsageError("the report file is missing");
    if (!device)
        throw UsageError("--to DEVICE is missing");
    return { *report, *device, options };
}

int runPrintReport(Args& args, Io& io)
{
    const PrintReportArgs a = parseArgs(args);
    // A device must open; a file named as the device is an output like any other: never the
    // report itself nor one of the program's files.
    TMainState state = DefaultMainState(ProgramPlacesHere());
    // Settings are read so that PrinterPortProblem knows the program's files, and dataFile is set
    // to the report so that a device naming the report itself is refused too.
    ReadSettings(state);
    state.dataFile = a.report;
    if (const auto problem = PrinterPortProblem(a.device, state)) {
        // The problem text is converted from Windows-1251 for the UTF-8 error stream; the run ends
        // before anything is read or written.
        io.err << "venqor-cli print-report: " << Cp1251ToUtf8(*problem) << " (--to)\n";
        return ExitFailed;
    }
    // The report is read and printed line by line: a report of any size takes little memory.
    CatchStopSignals();
    refusePagesOutside(a);
    ReportTextReader report(a.report, MaxPrintedLine);
    // Opened only after the page check, so a refused range leaves an earlier output file
    // untouched.
    OutTextFile device(a.device);
    PrintToDevice(
        [&](std::string& line) {
            ThrowIfStopRequested();
            return report.next(line);
        },
        device, a.options);
    // Reached only when PrintToDevice returns; any exception before it skips the commit.
    device.Commit();
    return ExitDone;
}

} // namespace

// Unlike the data-file commands this entry is written out whole, with runPrintReport as its
// action.
const Command PrintReportCommand = { "print-report",
    "print a saved report on a printer device, paged, in code page 866", Usage, runPrintReport };

} // namespace venqor::cli

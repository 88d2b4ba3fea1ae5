/*
 * Runs the built venqor-cli print-report command over a table of cases, each in a fresh temporary
 * directory. The loop swaps placeholder names in each case's arguments for real paths, runs the
 * program, then checks the exit status, the device file's bytes or its absence, the stderr and
 * stdout fragments, and that the report and the port path are untouched. The expected device bytes
 * show the paging: the report's first line in code page 866, a form feed after each page, and a
 * two-line page-number header on every page after the first.
 */
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace venqor {
namespace {

using Outcome = test::CliOutcome;
using test::runCli;

// "Первая строка" in Windows-1251 and in code page 866, then four ASCII lines.
const std::string reportBytes = "\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0\r\n"
                                "line 2\r\nline 3\r\nline 4\r\nline 5\r\n";
// The report's first line as the device must receive it; the four ASCII lines reach the device
// byte for byte, CRLF included.
const std::string line1Oem = "\x8F\xA5\xE0\xA2\xA0\xEF \xE1\xE2\xE0\xAE\xAA\xA0\r\n";
// Opens page 2 after a form feed: thirty spaces, the page number, CRLF, then an empty line. Page 1
// gets no header; case one's expected output starts straight with the first line.
const std::string header2 = std::string(30, ' ') + "2\r\n\r\n";
const std::string header3 = std::string(30, ' ') + "3\r\n\r\n";

struct CliCase {
    const char* name;
    // REPORT, DEVICE, NO-REPORT (missing) and NO-DIR-DEVICE (in a missing directory) stand
    // for files of the test's directory.
    std::vector<std::string> args;
    // Expected exit status: in the table, 0 for a printed report or help, 1 when a file or port
    // cannot be used, 2 for a bad command line.
    int status;
    std::optional<std::string> device;  // what DEVICE holds afterwards; none: not created
    std::string errPart;                // a part of standard error ("" : it stays empty)
    std::string outPart = "";           // a part of standard output ("" : it stays empty)
    // When set, written to DEVICE before the run. In the "pages 0-0" case the device still holds
    // it afterwards, so that refusal comes before the device is opened for writing.
    const char* deviceBefore = nullptr; // an earlier file named DEVICE
};

TEST(CliPrintReport, PrintsASavedReportOrSaysWhyNot)
{
    const std::string noPort = "/dev/venqor-test-no-such-port";
    const CliCase cases[] = {
        { "three lines per page, all pages", { "print-report", "REPORT", "--to", "DEVICE", "--lines", "3" },
            0, line1Oem + "line 2\r\nline 3\r\n\f" + header2 + "line 4\r\n\f" + header3 + "line 5\r\n\f",
            "" },
        { "default 62 lines: one page and the final form feed",
            { "print-report", "REPORT", "--to", "DEVICE" }, 0,
            line1Oem + "line 2\r\nline 3\r\nline 4\r\nline 5\r\n\f", "" },
        { "options before the report, page 2 only, no final form feed",
            { "print-report", "--no-form-feed", "--pages", "2-2", "--lines", "3", "--to", "DEVICE",
                "REPORT" },
            0, header2 + "line 4\r\n\f", "" },
        { "last page only, form feed at its end",
            { "print-report", "REPORT", "--to", "DEVICE", "--lines", "3", "--pages", "3-9" }, 0,
            header3 + "line 5\r\n\f", "" },
        { "no form feed and lines 0: no paging at all",
            { "print-report", "REPORT", "--to", "DEVICE", "--lines", "0", "--no-form-feed" }, 0,
            line1Oem + "line 2\r\nline 3\r\nline 4\r\nline 5\r\n", "" },
        { "an earlier device file is emptied first",
            { "print-report", "REPORT", "--to", "DEVICE", "--pages", "1-1", "--lines", "3" }, 0,
            line1Oem + "line 2\r\nline 3\r\n\f", "", "",
            "an earlier, much longer content of the device file" },
        { "pages 0-0: refused, the device as it was",
            { "print-report", "REPORT", "--to", "DEVICE", "--pages", "0-0" }, 2, "earlier content",
            "--pages 0-0: the report has no such page; its pages are 1 to 1", "", "earlier content" },
        { "pages beyond the last: refused",
            { "print-report", "REPORT", "--to", "DEVICE", "--lines", "3", "--pages", "4-9" }, 2, std::nullopt,
            "--pages 4-9: the report has no such page; its pages are 1 to 3" },
        { "missing report: nothing opened", { "print-report", "NO-REPORT", "--to", "DEVICE" }, 1,
            std::nullopt, "NO-REPORT.txt" },
        { "printer port that does not exist: said so, nothing created",
            { "print-report", "REPORT", "--to", "NO-PORT" }, 1, std::nullopt,
            "venqor-cli print-report: Порт принтера \"" + noPort
                + "\" не открывается: нет такого файла или папки (--to)\n" },
        { "device in a missing directory", { "print-report", "REPORT", "--to", "NO-DIR-DEVICE" }, 1,
            std::nullopt, "Нет папки для файла результата" },
        { "device is the report itself", { "print-report", "REPORT", "--to", "REPORT" }, 1, std::nullopt,
            "Файл результата совпадает с исходным файлом (--to)" },
        { "device without a name", { "print-report", "REPORT", "--to", "" }, 2, std::nullopt,
            "--to needs a device or a file" },
        { "page not a number", { "print-report", "REPORT", "--to", "DEVICE", "--pages", "2-x" }, 2,
            std::nullopt, "--pages 2-x" },
        { "pages without a range", { "print-report", "REPORT", "--to", "DEVICE", "--pages", "3" }, 2,
            std::nullopt, "FIRST-LAST" },
        { "pages backwards", { "print-report", "REPORT", "--to", "DEVICE", "--pages", "3-1" }, 2,
            std::nullopt, "--pages 3-1" },
        { "lines not a number", { "print-report", "REPORT", "--to", "DEVICE", "--lines", "6x" }, 2,
            std::nullopt, "--lines" },
        { "no device", { "print-report", "REPORT" }, 2, std::nullopt, "--to" },
        { "device option without its value", { "print-report", "REPORT", "--to" }, 2, std::nullopt, "--to" },
        { "no report", { "print-report", "--to", "DEVICE" }, 2, std::nullopt, "report file is missing" },
        { "two reports", { "print-report", "REPORT", "REPORT", "--to", "DEVICE" }, 2, std::nullopt,
            "unexpected argument" },
        { "unknown option", { "print-report", "REPORT", "--to", "DEVICE", "--colour" }, 2, std::nullopt,
            "--colour" },
        { "help", { "print-report", "--help" }, 0, std::nullopt, "",
            "venqor-cli print-report REPORT.txt --to DEVICE" },
        { "listed in the general help", { "--help" }, 0, std::nullopt, "", "print-report" },
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory per case, so a device file written by one case cannot satisfy or spoil
        // the next.
        const test::TempDir dir;
        // A Cyrillic file name, used as given.
        const std::string report = dir.write("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", reportBytes);
        // The device path inside the directory; case by case it exists afterwards only if the run
        // or deviceBefore created it.
        const std::string device = dir.file("LPT1.prn");
        if (c.deviceBefore)
            dir.write("LPT1.prn", c.deviceBefore);
        // Placeholders the cases use in place of paths that are known only once the directory
        // exists.
        const std::map<std::string, std::string> files
            = { { "REPORT", report }, { "DEVICE", device }, { "NO-REPORT", dir.file("NO-REPORT.txt") },
                  { "NO-DIR-DEVICE", dir.file("no-dir/LPT1") }, { "NO-PORT", noPort } };
        std::vector<std::string> args;
        // Arguments that are not placeholders, such as options and the empty --to value, pass
        // through unchanged.
        for (const std::string& a : c.args)
            args.push_back(files.contains(a) ? files.at(a) : a);

        const Outcome run = runCli(dir, args);
        // The stderr text is streamed into the failure message, so a wrong status shows the
        // program's own complaint.
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.device)
            EXPECT_EQ(test::readFile(device), *c.device);
        else
            EXPECT_FALSE(std::filesystem::exists(device));
        // Holds for every case, including "--to REPORT", where the program must refuse before
        // opening the report for writing.
        EXPECT_EQ(test::readFile(report), reportBytes) << "the report is only read";
        EXPECT_FALSE(std::filesystem::exists(noPort)) << "a port is never created";
        // An empty errPart demands an exactly empty stderr, not merely any text.
        if (c.errPart.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        if (c.outPart.empty())
            EXPECT_EQ(run.out, "");
        else
            EXPECT_NE(run.out.find(c.outPart), std::string::npos) << run.out;
    }
}

} // namespace
} // namespace venqor

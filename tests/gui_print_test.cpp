// The report viewer's PDF and printer-port outputs of a big report: every page, written on a
// thread of its own behind a progress dialog, and nothing left half-written when cancelled.

#include "gui_support.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "gui/Ureport.h"
#include "report/PrintToDevice.h"
#include "support/FileSizeLimit.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace venqor::test {
namespace {

using gui::TfrmReport;

constexpr int BigReportLines = 300000;

// The viewer over a report of BigReportLines numbered lines "Строка N", as a command leaves it.
struct BigReport {
    BigReport()
    {
        ReportDocument& report = viewer.Report();
        for (int i = 1; i <= BigReportLines; ++i)
            report.AppendLine(Utf8ToCp1251("Строка " + std::to_string(i)));
        viewer.ShowNewReport(); // the answerer closes it
    }

    void click(const char* button)
    {
        QTest::mouseClick(&control<QToolButton>(viewer, button), Qt::LeftButton);
    }

    DialogAnswerer answers;
    TfrmReport viewer;
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(run(QStringLiteral("pdfinfo"), { pdf }));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

QString pdfPageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    return run(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-layout"), pdf,
            QStringLiteral("-") });
}

// The PDF holds every line, page after page: as many pages as the first page's lines make of
// the report, the last line on the last page, each page numbered.
TEST(BigReport, SavedAsPdfHasEveryPage)
{
    TempDir dir;
    BigReport v;
    v.answers.saveAs = QString::fromStdString(dir.file("big.pdf"));
    v.click("sbtnPdf");
    EXPECT_TRUE(v.answers.messages.isEmpty()) << v.answers.messages.join(QLatin1Char('|')).toStdString();

    const QString pdf = *v.answers.saveAs;
    const QString first = pdfPageText(pdf, 1);
    const int linesPerPage = static_cast<int>(first.count(QStringLiteral("Строка ")));
    ASSERT_GT(linesPerPage, 20) << first.toStdString();
    const int pages = pdfPages(pdf);
    EXPECT_EQ(pages, (BigReportLines + linesPerPage - 1) / linesPerPage);
    const QString last = pdfPageText(pdf, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Строка %1\n").arg(BigReportLines))) << last.toStdString();
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("\\b%1\\s*$").arg(pages))))
        << last.toStdString();
}

// Cancelled in the progress dialog, the save leaves the earlier file as it was and nothing
// beside it, and says nothing: the user asked for it.
TEST(BigReport, APdfSaveCancelledLeavesTheEarlierFile)
{
    TempDir dir;
    BigReport v;
    const std::string pdf = dir.write("big.pdf", "an earlier file");
    v.answers.saveAs = QString::fromStdString(pdf);
    v.answers.cancelProgress = true;
    v.click("sbtnPdf");
    // Only the question whether to replace the file.
    EXPECT_EQ(v.answers.messages.size(), 1) << v.answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readFile(pdf), "an earlier file");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "big.pdf" });
}

// A PDF that cannot be written whole (the disk full) is a failure naming the file, never a
// shorter file taken for the report: the earlier file stays, and nothing beside it.
TEST(BigReport, APdfNotWrittenWholeIsAFailureAndLeavesTheEarlierFile)
{
    TempDir dir;
    BigReport v;
    const std::string pdf = dir.write("big.pdf", "an earlier file");
    {
        const FileSizeLimit diskFull(200000);
        try {
            v.viewer.SaveReportPdf(QString::fromStdString(pdf));
            ADD_FAILURE() << "the PDF was taken as written";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("big.pdf"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(readFile(pdf), "an earlier file");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "big.pdf" });
}

// The printer port gets every page of the report, the last line on the last.
TEST(BigReport, PrintedOnThePrinterPortHasEveryPage)
{
    TempDir dir;
    BigReport v;
    const std::string port = dir.file("lp0");
    v.viewer.SetPrinterPort(port);
    v.click("sbtnPrint");
    ASSERT_EQ(v.answers.messages.size(), 1) << v.answers.messages.join(QLatin1Char('|')).toStdString();

    const std::string printed = readFile(port);
    ReportDocument::LineReader lines = v.viewer.Report().ReadLines();
    ReportLine line;
    const long long pages = CountPages(
        [&](std::string& text) {
            if (!lines.next(line))
                return false;
            text = line.text().bytes();
            return true;
        },
        v.viewer.NlinesMax());
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), pages);
    const std::string end
        = Cp866ToUtf8(printed.substr(printed.size() - std::min<std::size_t>(printed.size(), 40)));
    EXPECT_TRUE(end.ends_with("Строка " + std::to_string(BigReportLines) + "\r\n\f")) << end;
}

} // namespace
} // namespace venqor::test

/*
 * Drives the main window's commands from end to end over a ProgramDirFixture. Each test fills in
 * the register and the schema through MainWindow, starts a command by clicking its button and
 * waits with WaitForRunEnd, while a DialogAnswerer answers the start question and records the
 * summary and the report viewer. Hooks on the answerer, whileReportShown and onMessage, act while
 * a dialog is up. Through them the tests read the coloured report, save or print from the viewer,
 * press «Стоп» or close the window during a run. Other tests cover the error boxes, the ANKT
 * collection, failing commands, and the design's controls and tab order.
 */
#include "gui_support.h"

#include "support/NumberedLines.h"
#include "support/PythonReaders.h"
#include "support/SqliteQuery.h"

#include "base/CodePage.h"
#include "commands/CommandList.h"
#include "gui/Ureport.h"
#include "gui/uVenqor.h"
#include "register/StrNum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace venqor::test {
namespace {

using gui::TfrmMain;

// Turns a number such as 112233445 into the text StrNumToText gives for it, as bytes for a data
// file line.
std::string num(std::int32_t body)
{
    return StrNumToText(body).bytes();
}

// The main window over a program directory, with the data file and register filled in as
// the user would.
struct MainWindow {
    // The window reads its settings from the fixture's directory; the register path and schema are
    // then set in the controls as a user would type them.
    explicit MainWindow(const ProgramDirFixture& program)
        : window(program.dir.path())
    {
        control<QLineEdit>(window, "dedtNUMS").setText(QString::fromStdString(program.registerDir()));
        control<QComboBox>(window, "cbxSchList").setCurrentText(QStringLiteral("TEST"));
    }

    void check(const std::string& dataFile)
    {
        control<QLineEdit>(window, "FilenameEdit1").setText(QString::fromStdString(dataFile));
        // A mouse click rather than a direct call, so a disabled button does nothing, as it does
        // for a user. A run that does not end already fails the test inside WaitForRunEnd.
        QTest::mouseClick(&control<QPushButton>(window, "btnCheckStrNum"), Qt::LeftButton);
        WaitForRunEnd(window);
    }

    TfrmMain window;
};

TEST(MainWindow, NameCheckFromTheButtonToTheColouredReportView)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    main.window.show();
    std::vector<std::vector<ViewRun>> shown;
    // The lines must be read inside the hook, because the answerer closes the viewer as soon as
    // the hook returns.
    answers.whileReportShown = [&] { shown = ViewLines(ReportViewOf(main.window.frmReport())); };

    // The first record matches the register exactly. The second spells the surname Сидорава, one
    // letter off from the register's СИДОРОВА, which gives the error line and the marked line
    // checked below.
    main.check(program.dataFile({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"),
        RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-01") }));

    // Two boxes: the start question, then the summary with the counts read.
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], QStringLiteral("Начать обработку?"));
    EXPECT_TRUE(answers.messages[1].startsWith(QStringLiteral("Прочитано 2 строк и записей: 2")))
        << answers.messages[1].toStdString();
    EXPECT_EQ(answers.reportsShown, 1);

    // The error line blue, the register's spelling with the differing letter in red.
    const QColor blue(0, 0, 255), red(255, 0, 0);
    bool sawError = false, sawMarked = false;
    for (const std::vector<ViewRun>& line : shown) {
        QString text;
        for (const ViewRun& run : line)
            text += run.text;
        if (text.contains(QStringLiteral("E: Расхождения в ФИО"))) {
            sawError = true;
            // One run means the whole error line has a single colour.
            ASSERT_EQ(line.size(), 1) << text.toStdString();
            EXPECT_EQ(line[0].color, blue);
        }
        if (text.startsWith(QStringLiteral("   -  Числится"))) {
            sawMarked = true;
            // Three runs: the text up to the differing letter in the window-text colour (an
            // invalid QColor), the register's letter О in red, then the rest of the name.
            ASSERT_EQ(line.size(), 3) << text.toStdString();
            EXPECT_EQ(line[0].text, QStringLiteral("   -  Числится СИДОР"));
            EXPECT_FALSE(line[0].color.isValid());
            EXPECT_EQ(line[1].text, QStringLiteral("О"));
            EXPECT_EQ(line[1].color, red);
            EXPECT_EQ(line[2].text, QStringLiteral("ВА АННА ПЕТРОВНА"));
        }
        if (text == QStringLiteral("N строки Сообщение")) {
            EXPECT_TRUE(line[0].bold);
        }
    }
    EXPECT_TRUE(sawError);
    EXPECT_TRUE(sawMarked);

    // The window afterwards: buttons usable again, the record count shown, no progress bar.
    EXPECT_TRUE(control(main.window, "btnCheckStrNum").isEnabled());
    EXPECT_TRUE(control(main.window, "btnReport").isEnabled());
    EXPECT_EQ(control<QLabel>(main.window, "lblRecCount").text(), QStringLiteral("2"));
    EXPECT_TRUE(control(main.window, "ProgressBar1").isHidden());

    // "Отчет" shows the same report again.
    QTest::mouseClick(&control<QPushButton>(main.window, "btnReport"), Qt::LeftButton);
    EXPECT_EQ(answers.reportsShown, 2);
    EXPECT_EQ(ViewLines(ReportViewOf(main.window.frmReport())).size(), shown.size());
}

// The first record differs from the register only in its birth date, 16 against 15.03.1950. The
// second has the number 345678912, which is not in the register. Ticking one box must remove only
// its own kind of line from the report.
TEST(MainWindow, EachErrorBoxSilencesItsOwnKindOfFinding)
{
    struct Case {
        const char* box;
        const char* caption;
        bool birthLine, notFoundLine;
    } cases[] = {
        { "chkNoBirthErrors", "Без ошибок д/рождения", false, true },
        { "chkNoStatErrors", "Без ошибок статуса", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ProgramDirFixture program;
        DialogAnswerer answers;
        MainWindow main(program);
        auto& box = control<QCheckBox>(main.window, c.box);
        // The caption is compared too, so the test covers the right box of the design.
        EXPECT_EQ(box.text(), QString::fromUtf8(c.caption));
        box.setChecked(true);
        QString report;
        answers.whileReportShown = [&] { report = ViewText(ReportViewOf(main.window.frmReport())); };
        main.check(program.dataFile({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-16"),
            RecordLine(num(345678912), "Петров", "Пётр", "Петрович", "1960-01-01") }));
        EXPECT_EQ(report.contains(QStringLiteral("Расхождение в д/р")), c.birthLine) << report.toStdString();
        EXPECT_EQ(report.contains(QStringLiteral("Не найден стр.№")), c.notFoundLine) << report.toStdString();
    }
}

// chkAnkList and chkFoundOnly are ticked one at a time. With a number missing from the register,
// only chkAnkList must give one row in ANKT.DB of the program directory; a missing database counts
// as zero rows.
TEST(MainWindow, TheNotFoundListBoxAloneCollectsIntoAnkt)
{
    struct Case {
        const char* ticked; // the one box of the two ticked
        std::size_t anktRows;
    } cases[] = { { "chkAnkList", 1 }, { "chkFoundOnly", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticked);
        ProgramDirFixture program;
        DialogAnswerer answers;
        MainWindow main(program);
        for (const char* box : { "chkAnkList", "chkFoundOnly" })
            control<QCheckBox>(main.window, box).setChecked(std::string_view(box) == c.ticked);
        main.check(
            program.dataFile({ RecordLine(num(345678912), "Петров", "Пётр", "Петрович", "1960-01-01") }));
        ASSERT_EQ(answers.reportsShown, 1);
        const std::string ankt = program.dir.file("ANKT.DB");
        const std::size_t rows
            = std::filesystem::exists(ankt) ? SqliteRows(ankt, "SELECT NUM FROM ANKT").size() : 0;
        EXPECT_EQ(rows, c.anktRows);
    }
}

// Both save buttons of the viewer are pointed at the data file itself. Each must refuse with a
// message and leave the file's bytes as they were before the run.
TEST(MainWindow, TheViewerSavesTheReportOverNoInputOfTheRun)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    const std::string data
        = program.dataFile({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15") });
    const std::string before = readFile(data);
    answers.whileReportShown = [&] {
        for (const char* button : { "sbtnSave", "sbtnPdf" }) {
            answers.saveAs = QString::fromStdString(data);
            QTest::mouseClick(&control<QToolButton>(main.window.frmReport(), button), Qt::LeftButton);
        }
    };
    main.check(data);
    // The question, the summary, then each save refused (the PDF dialog asks to overwrite first).
    ASSERT_EQ(answers.messages.size(), 5) << answers.messages.join(QLatin1Char('|')).toStdString();
    for (const int i : { 2, 4 })
        EXPECT_EQ(answers.messages[i], QStringLiteral("Файл результата совпадает с исходным файлом"));
    EXPECT_EQ(readFile(data), before);
}

// The printer port of venqor.ini is a device: one that does not exist is said so, with
// the reason, and never created.
TEST(MainWindow, PrintingOnAPrinterPortThatDoesNotExistSaysWhy)
{
    ProgramDirFixture program;
    const std::string port = "/dev/venqor-test-no-such-port";
    // The settings file is written before the window is built, so the window reads the port when
    // it starts.
    program.dir.write("venqor.ini", "[Init]\r\nPrinterPort=" + port + "\r\n");
    DialogAnswerer answers;
    MainWindow main(program);
    answers.whileReportShown = [&] {
        // The print question is answered Yes, so the port is opened and its failure reported.
        QTest::mouseClick(&control<QToolButton>(main.window.frmReport(), "sbtnPrint"), Qt::LeftButton);
    };
    main.check(program.dataFile({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15") }));
    // The question, the summary, the printing question, then the port's message.
    ASSERT_EQ(answers.messages.size(), 4) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(answers.messages[3],
        QStringLiteral("Порт принтера \"%1\" не открывается: нет такого файла или папки")
            .arg(QString::fromStdString(port)));
    EXPECT_FALSE(std::filesystem::exists(port));
}

TEST(MainWindow, TheViewerSavesTheFindingsAsATable)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    const std::string table = program.dir.file("findings.csv");
    QStringList shown;
    answers.whileReportShown = [&] {
        shown = ViewText(ReportViewOf(main.window.frmReport())).split(QLatin1Char('\n'));
        answers.saveAs = QString::fromStdString(table);
        // selectNameFilter picks a filter only when this text equals one of the save dialog's name
        // filters; here it chooses the table type over the plain report.
        answers.saveFilter = QStringLiteral("Таблица находок (*.csv)");
        QTest::mouseClick(&control<QToolButton>(main.window.frmReport(), "sbtnSave"), Qt::LeftButton);
    };
    main.check(program.dataFile({ RecordLine(num(123456789), "Сидорава", "Анна", "Петровна", "1948-07-01"),
        RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-16") }));
    std::vector<std::string> lines;
    for (const QString& line : shown)
        lines.push_back(line.toStdString());
    // The CSV has a header row and then one row for each numbered report line, in report order.
    // Column 1 holds the line number and column 6 the message.
    const auto numbered = NumberedLines(lines);
    const auto rows = readCsv(table);
    ASSERT_EQ(rows.size(), numbered.size() + 1);
    EXPECT_EQ(rows[0][2], "kind");
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        EXPECT_EQ(rows[i + 1][1], std::to_string(numbered[i].first));
        EXPECT_EQ(rows[i + 1][6], numbered[i].second);
    }
    // The first finding is the misspelt Сидорава: column 4 holds the data's name in capitals and
    // column 5 the register's name.
    EXPECT_EQ(rows[1][2], "name-mismatch");
    EXPECT_EQ(rows[1][4], "СИДОРАВА АННА ПЕТРОВНА");
    EXPECT_EQ(rows[1][5], "СИДОРОВА АННА ПЕТРОВНА");
}

// A check that succeeds is followed by a conversion that fails. btnReport must then show the
// conversion's report and nothing of the earlier check.
TEST(MainWindow, TheViewerShowsTheReportOfTheLastCommandEvenWhenItFailed)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    main.check(program.dataFile({ RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15") }));
    ASSERT_EQ(answers.reportsShown, 1);
    // A conversion whose schema is missing fails once its report has begun.
    control<QComboBox>(main.window, "cbxSchList").setCurrentText(QStringLiteral("NOSUCH"));
    QTest::mouseClick(&control<QPushButton>(main.window, "btnText2Table"), Qt::LeftButton);
    WaitForRunEnd(main.window);
    // The failure message names the missing schema.
    EXPECT_TRUE(answers.messages.last().contains(QStringLiteral("NOSUCH")))
        << answers.messages.last().toStdString();
    QString shown;
    answers.whileReportShown = [&] { shown = ViewText(ReportViewOf(main.window.frmReport())); };
    QTest::mouseClick(&control<QPushButton>(main.window, "btnReport"), Qt::LeftButton);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Преобразование текстового файла"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Проверка реестра"))) << shown.toStdString();
}

// count copies of one record that matches the register, so each run's length is set by count
// alone.
std::vector<std::string> recordLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(RecordLine(num(112233445), "Иванов", "Иван", "Иванович", "1950-03-15"));
    return lines;
}

// The command runs on a thread of its own: the window answers meanwhile, with the command
// buttons disabled and «Стоп» enabled, and a second start (a click, or the handler called
// directly) does nothing. When the summary shows, the bar has reached its end and the
// counter shows the last record, not the last tenth.
TEST(MainWindow, DuringARunTheWindowAnswersAndStartsNothingMore)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    main.window.show();
    // With 21 records, a counter that moved only on each tenth record would stop at 20, so "21"
    // shows that the last record was counted.
    const std::string data = program.dataFile(recordLines(21));

    struct Seen {
        bool commandsDisabled = false, stopEnabled = false, progressShown = false;
        int progress = 0, progressEnd = -1;
        QString count;
    } atSummary;
    // The summary box is up while the command still holds the window, so the window's state is
    // read here, before the box is answered.
    answers.onMessage = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("Прочитано")))
            return;
        auto& button = control<QPushButton>(main.window, "btnCheckStrNum");
        atSummary.commandsDisabled = !button.isEnabled() && !control(main.window, "btnReport").isEnabled();
        atSummary.stopEnabled = control(main.window, "btnStop").isEnabled();
        const auto& bar = control<QProgressBar>(main.window, "ProgressBar1");
        atSummary.progressShown = !bar.isHidden();
        atSummary.progress = bar.value();
        atSummary.progressEnd = bar.maximum();
        atSummary.count = control<QLabel>(main.window, "lblRecCount").text();
        // Both start attempts come during the run. The two-message and one-report checks below
        // show that neither started anything.
        QTest::mouseClick(&button, Qt::LeftButton);
        main.window.CommandButtonClick(*FindCommand("check")); // even a handler called directly
    };
    main.check(data);

    EXPECT_TRUE(atSummary.commandsDisabled);
    EXPECT_TRUE(atSummary.stopEnabled);
    EXPECT_TRUE(atSummary.progressShown);
    EXPECT_EQ(atSummary.progress, atSummary.progressEnd);
    EXPECT_EQ(atSummary.count, QStringLiteral("21"));
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(answers.messages[0], QStringLiteral("Начать обработку?"));
    EXPECT_EQ(answers.reportsShown, 1);
    EXPECT_TRUE(control(main.window, "btnCheckStrNum").isEnabled());
    EXPECT_FALSE(control(main.window, "btnStop").isEnabled());
    EXPECT_TRUE(control(main.window, "ProgressBar1").isHidden());
    EXPECT_EQ(control<QLabel>(main.window, "lblRecCount").text(), QStringLiteral("21"));
}

// «Стоп» ends the run at its next step (the run looks every tenth record) as Ctrl-C ends the
// command line: the summary and the report's last line say where, no failure is shown, and
// the next run, not stopped, goes to its end.
TEST(MainWindow, StopEndsTheRunAndTheNextRunGoesToItsEnd)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    main.window.show();
    const std::string data = program.dataFile(recordLines(100));
    const QString stopped = QStringLiteral("Обработка прервана пользователем на строке 10");

    QStringList report;
    answers.whileReportShown
        = [&] { report = ViewText(ReportViewOf(main.window.frmReport())).split(QLatin1Char('\n')); };
    answers.onMessage = [&](const QString& text) {
        if (text == QStringLiteral("Начать обработку?"))
            control<QPushButton>(main.window, "btnStop").click();
    };
    main.check(data);
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(answers.messages[1].endsWith(stopped)) << answers.messages[1].toStdString();
    // value() gives an empty string for an empty report, so a missing report fails this check
    // instead of crashing.
    EXPECT_EQ(report.value(report.size() - 1), stopped) << report.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(control(main.window, "btnCheckStrNum").isEnabled());
    EXPECT_FALSE(control(main.window, "btnStop").isEnabled());
    EXPECT_FALSE(main.window.State().Running);

    // Clearing the hook lets the second run go to its end.
    answers.messages.clear();
    answers.onMessage = nullptr;
    main.check(data);
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(answers.messages[1].startsWith(QStringLiteral("Прочитано 100 строк")))
        << answers.messages[1].toStdString();
    // report was overwritten by the second showing, so this checks the new report has no stop
    // line.
    EXPECT_FALSE(report.join(QLatin1Char('\n')).contains(QStringLiteral("прервана")));
}

// The conversion, which shows no summary, says that it was stopped; the table it was writing
// is left as it was.
TEST(MainWindow, AStoppedConversionSaysSoAndLeavesTheTable)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    // The table exists beforehand with known content, so any write to it would show.
    const std::string table = program.dir.write("out.csv", "earlier table");
    control<QLineEdit>(main.window, "FilenameEdit1")
        .setText(QString::fromStdString(program.dataFile(recordLines(200))));
    control<QLineEdit>(main.window, "edtTblName").setText(QString::fromStdString(table));
    // Chooses the copy condition Все in place of the default Только before the conversion starts.
    control<QComboBox>(main.window, "cbxCopyCond").setCurrentText(QStringLiteral("Все"));
    answers.onMessage = [&](const QString& text) {
        if (text == QStringLiteral("Преобразовать файл в таблицу?"))
            control<QPushButton>(main.window, "btnStop").click();
    };
    QTest::mouseClick(&control<QPushButton>(main.window, "btnText2Table"), Qt::LeftButton);
    WaitForRunEnd(main.window);
    // Exactly two boxes: the conversion shows no summary, only its stop message.
    EXPECT_EQ(answers.messages,
        (QStringList { QStringLiteral("Преобразовать файл в таблицу?"),
            QStringLiteral("Обработка прервана пользователем") }));
    EXPECT_EQ(readFile(table), "earlier table");
    EXPECT_TRUE(control(main.window, "btnText2Table").isEnabled());
}

// Closing the window during a run asks first: Yes stops the run and the window closes when
// it has ended (its settings written); No lets the run go on to its end, the window open.
TEST(MainWindow, ClosedDuringARunItAsksWhetherToStop)
{
    struct Case {
        const char* answer;
        bool yes;
        const char* summaryEnds;
    } cases[]
        = { { "Да", true, "прервана пользователем на строке 10" }, { "Нет", false, "найдено ошибок: 0" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ProgramDirFixture program;
        DialogAnswerer answers;
        MainWindow main(program);
        main.window.show();
        bool stayedOpen = false;
        answers.onMessage = [&](const QString& text) {
            if (text != QStringLiteral("Начать обработку?"))
                return;
            answers.yes = c.yes; // for the question the close asks
            main.window.close();
            answers.yes = true;
            // close() returns once its question has been answered. In both cases the window must
            // still be open and running at that point, closing only after the run ends.
            stayedOpen = main.window.isVisible() && main.window.CommandRunning();
        };
        control<QLineEdit>(main.window, "FilenameEdit1")
            .setText(QString::fromStdString(program.dataFile(recordLines(100))));
        QTest::mouseClick(&control<QPushButton>(main.window, "btnCheckStrNum"), Qt::LeftButton);
        WaitForRunEnd(main.window);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(answers.messages.size(), 3) << answers.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(answers.messages[1], QStringLiteral("Прервать обработку?"));
        EXPECT_TRUE(answers.messages[2].endsWith(QString::fromUtf8(c.summaryEnds)))
            << answers.messages[2].toStdString();
        EXPECT_EQ(answers.reportsShown, 1);
        QTest::qWait(0); // the close queued when the run ended
        EXPECT_EQ(main.window.isVisible(), !c.yes);
        // The settings file appears only when the window actually closes.
        EXPECT_EQ(std::filesystem::exists(program.dir.path() / "venqor.ini"), c.yes);
    }
}

// With a directory as the data file and a missing schema, the schema is reported and nothing else.
// With the schema fixed, the directory itself is reported, after the start question.
TEST(MainWindow, AFailureLeavingACommandIsShownAndTheWindowStaysUsable)
{
    ProgramDirFixture program;
    DialogAnswerer answers;
    MainWindow main(program);
    // A data file that is a directory, and a schema that does not exist.
    control<QComboBox>(main.window, "cbxSchList").setCurrentText(QStringLiteral("NOSUCH"));
    main.check(program.dir.file("reg"));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("NOSUCH"))) << answers.messages[0].toStdString();
    EXPECT_TRUE(control(main.window, "btnCheckStrNum").isEnabled());
    EXPECT_FALSE(main.window.State().Running);

    answers.messages.clear();
    control<QComboBox>(main.window, "cbxSchList").setCurrentText(QStringLiteral("TEST"));
    main.check(program.dir.file("reg"));
    // At least one box is expected, because the start question may come before the failure.
    ASSERT_GE(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.last().contains(QStringLiteral("\": это папка")))
        << answers.messages.last().toStdString();
}

TEST(MainWindow, ControlsOfTheDesign)
{
    ProgramDirFixture program;
    TfrmMain window(program.dir.path());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Проверка ФИО на соответствие страх. номеру"));
    EXPECT_EQ(window.size(), QSize(588, 325));
    EXPECT_TRUE(
        control<QLabel>(window, "lblVersion").text().startsWith(QStringLiteral("Venqor V0.2 20.01.06 ")));
    EXPECT_EQ(control<QComboBox>(window, "cbxFrmtList").currentText(), QStringLiteral("ЕДВ-4"));
    // Six formats in the list, of which ЕДВ-4 is the one chosen at start.
    EXPECT_EQ(control<QComboBox>(window, "cbxFrmtList").count(), 6);
    EXPECT_EQ(control<QComboBox>(window, "cbxSchList").currentText(), QStringLiteral("EDV4"));
    EXPECT_EQ(control<QLineEdit>(window, "edtTblName").text(), QStringLiteral("edv.dbf"));
    EXPECT_EQ(control<QComboBox>(window, "cbxCopyCond").currentText(), QStringLiteral("Только"));
    EXPECT_EQ(control<QComboBox>(window, "cbxCopyValue").currentText(), QStringLiteral("начинаюшиеся с"));
    EXPECT_EQ(control<QLineEdit>(window, "edtCopyValue").text(), QStringLiteral("О"));
    EXPECT_EQ(control<QLabel>(window, "lblRecCount").text(), QStringLiteral("000"));
    EXPECT_EQ(control(window, "btnText2Table").toolTip(),
        QStringLiteral("Преобразовать отобранные строки  текстового файла в таблицу"));
    EXPECT_TRUE(control(window, "ProgressBar1").isHidden());
    // «Стоп» (Esc) waits for a run.
    const auto& stop = control<QPushButton>(window, "btnStop");
    EXPECT_EQ(stop.text(), QStringLiteral("Стоп"));
    EXPECT_EQ(stop.toolTip(), QStringLiteral("Остановить обработку"));
    EXPECT_EQ(stop.shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(stop.isEnabled());

    // Only the commands that exist can be started.
    for (const char* button : { "btnCheckStrNum", "btnSetStrNum", "bbtnCorrAdres", "btnText2Table" }) {
        bool listed = false;
        for (const CommandInfo& c : CommandList())
            listed = listed || c.button == button;
        EXPECT_EQ(control(window, button).isEnabled(), listed) << button;
    }

    // The tab order of the design.
    const char* order[] = { "dedtNUMS", "FilenameEdit1", "btnCheckStrNum", "btnSetStrNum", "btnReport",
        "btnText2Table", "chkFoundOnly", "cbxFrmtList", "cbxSchList", "edtTblName", "btnTblName",
        "cbxCopyCond", "cbxCopyValue", "edtCopyValue", "chkNoStatErrors", "chkNoBirthErrors", "bbtnCorrAdres",
        "chkByQuery", "chkAnkList", "btnImportNums", "btnHelp", "btnStop" };
    QStringList names, chain;
    for (const char* name : order)
        names << QString::fromLatin1(name);
    QWidget* first = &control(window, order[0]);
    // Follows nextInFocusChain from the first control and keeps each listed name once, in the
    // order met, until all are found. Widgets not listed are skipped, so only the order of the
    // listed controls is checked.
    for (QWidget* w = first; chain.size() < names.size(); w = w->nextInFocusChain()) {
        if (names.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        // Stops when the chain wraps back to the first control, so a missing control cannot make
        // the loop endless.
        if (w->nextInFocusChain() == first)
            break;
    }
    EXPECT_EQ(chain, names);
}

} // namespace
} // namespace venqor::test

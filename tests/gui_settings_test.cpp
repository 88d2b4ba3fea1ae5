/*
 * Tests how the main window reads and writes its settings file and how it sets the format
 * controls. Each test builds a window over a temporary directory and answers any message box with
 * a DialogAnswerer. It drives controls by object name through control<>, then checks the controls
 * or, once the window is destroyed, the settings file it left. iniValue reads a key back from that
 * file's raw bytes, so the checks see exactly what was written, encoding included. FormatControls,
 * formatOf and type gather the four format controls and feed an edit one character at a time; the
 * last test feeds the window a drag and a drop.
 */
#include "gui_support.h"

#include "base/CodePage.h"
#include "gui/uVenqor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace venqor::test {
namespace {

using gui::TfrmMain;

// The value of a key of section Init in a settings file's text, as bytes; nothing when absent.
std::optional<std::string> iniValue(const std::string& ini, const std::string& key)
{
    // The section header is searched with its CR LF, so a file whose lines end in a bare LF yields
    // nothing. The key search starts at the header, so a key of that name before the section is
    // not found.
    const std::size_t section = ini.find("[Init]\r\n");
    if (section == std::string::npos)
        return std::nullopt;
    // The leading CR LF ties the key to the start of a line, and the CR LF that ends the header
    // serves for the first key. In "[Init]\r\nQuery=y\r\n", "\r\nQuery=" is found at the end of
    // the header, and the value is "y".
    const std::string head = "\r\n" + key + "=";
    const std::size_t at = ini.find(head, section);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t begin = at + head.size();
    // When the value is on the last line with no CR LF, find returns npos. npos - begin, as an
    // unsigned count, reaches past the end, so substr takes the rest of the text.
    return ini.substr(begin, ini.find("\r\n", begin) - begin);
}

// No file is written beforehand, so the window starts from its own values. Comparing an optional
// with "" fails on nullopt, so each key must be present after close, the empty ones as empty
// strings rather than missing.
TEST(Settings, FirstStartWithoutAFileShowsTheDefaultsAndClosingWritesEveryKey)
{
    TempDir dir;
    DialogAnswerer answers;
    {
        // Given a directory alone, the window keeps venqor.ini in it, as the read after the block
        // shows.
        TfrmMain window(dir.path());
        EXPECT_EQ(control<QLineEdit>(window, "dedtNUMS").text(), QString());
        EXPECT_EQ(control<QLineEdit>(window, "FilenameEdit1").text(), QString());
        EXPECT_FALSE(control<QCheckBox>(window, "chkByQuery").isChecked());
        // The inner block destroys the window right after close, before the file is read.
        window.close();
    }
    const std::string ini = readFile(dir.file("venqor.ini"));
    EXPECT_EQ(iniValue(ini, "NUMS"), "");
    EXPECT_EQ(iniValue(ini, "LgotName"), "");
    EXPECT_EQ(iniValue(ini, "SQL1"), "SELECT * FROM NUMS WHERE NUM=:NUM");
    EXPECT_EQ(iniValue(ini, "SQL2"),
        "SELECT * FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH");
    EXPECT_EQ(iniValue(ini, "Query"), "0");
    EXPECT_EQ(iniValue(ini, "PrinterPort"), "/dev/lp0");
    EXPECT_EQ(iniValue(ini, "PostCodeFrom"), "600000");
    EXPECT_EQ(iniValue(ini, "PostCodeTo"), "602359");
    // A first start without a file raises no message box at all.
    EXPECT_TRUE(answers.messages.isEmpty());
}

// Each case is a hand-written settings file. The check box must show what Query held, and after a
// click no command took up, Query must be written back from the value read. LgotName and NUMS,
// where the file sets them, must come back unchanged byte for byte.
TEST(Settings, WhatTheFileHoldsIsShownAndWrittenBackAsItWas)
{
    struct Case {
        const char* name;
        std::string ini;
        bool byQuery;
        // query is the text expected after "Query=" in the file written at close.
        std::string query; // as written at close
    };
    // Converted to Windows-1251 bytes, so the file holds the name in a single-byte code page and
    // the comparison at the end is made on bytes.
    const std::string cyrillicName = Utf8ToCp1251("/data/Реестр №1 (ЕДВ).txt").bytes();
    // A 20000-character value checks that a long value is read and written back whole.
    const std::string longValue(20000, 'x');
    // "Query=y" and "Query=yes" both come back as "1", while "Query=T", an empty value and a key
    // outside [Init] come back as "0", so only the written 1 or 0 is compared. The garbage case
    // gives its length, 14, because it holds a NUL byte at which a plain literal constructor would
    // stop.
    const Case cases[] = {
        { "Query=y", "[Init]\r\nQuery=y\r\n", true, "1" },
        { "Query=yes, first character only", "[Init]\r\nQuery=yes\r\n", true, "1" },
        { "Query=T", "[Init]\r\nQuery=T\r\n", false, "0" },
        { "Query empty", "[Init]\r\nQuery=\r\n", false, "0" },
        { "Cyrillic data file name", "[Init]\r\nLgotName=" + cyrillicName + "\r\nQuery=1\r\n", true, "1" },
        { "very long register location", "[Init]\r\nNUMS=" + longValue + "\r\n", false, "0" },
        { "section missing", "NUMS=elsewhere\r\nQuery=1\r\n", false, "0" },
        { "garbage", std::string("\x01\xff[\x80]]]\0=\n==\r\n", 14), false, "0" },
    };
    // Each case gets a new directory, answerer and window, so no case sees the file another one
    // wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("venqor.ini", c.ini);
        DialogAnswerer answers;
        {
            TfrmMain window(dir.path());
            EXPECT_EQ(control<QCheckBox>(window, "chkByQuery").isChecked(), c.byQuery);
            // A change of the box that no command took up is not saved.
            control<QCheckBox>(window, "chkByQuery").click();
            window.close();
        }
        // No case, garbage included, may raise a message box; the texts are joined with | into the
        // failure output.
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        const std::string ini = readFile(dir.file("venqor.ini"));
        EXPECT_EQ(iniValue(ini, "Query"), c.query);
        // The key is checked only in the cases whose file sets it, since only those fix what the
        // value must be.
        if (c.ini.find("LgotName=") != std::string::npos) {
            EXPECT_EQ(iniValue(ini, "LgotName"), cyrillicName); // byte for byte
        }
        if (c.ini.find(longValue) != std::string::npos) {
            EXPECT_EQ(iniValue(ini, "NUMS"), longValue);
        }
    }
}

// The window is given a subdirectory that was never created. Reading the missing file there raises
// nothing, and writing at close must fail with exactly one message box that names venqor.ini.
TEST(Settings, ASettingsFileThatCannotBeWrittenIsReportedAtClose)
{
    TempDir dir;
    DialogAnswerer answers;
    TfrmMain window(dir.path() / "gone");
    window.close();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("venqor.ini")))
        << answers.messages[0].toStdString();
}

TEST(Settings, ACyrillicDataFileNameIsShownAsTheUserWroteIt)
{
    TempDir dir;
    // The file holds the name in Windows-1251 bytes, and the edit must show the Unicode text it
    // was made from.
    dir.write("venqor.ini", "[Init]\r\nLgotName=" + Utf8ToCp1251("/data/Реестр №1.txt").bytes() + "\r\n");
    TfrmMain window(dir.path());
    EXPECT_EQ(control<QLineEdit>(window, "FilenameEdit1").text(), QStringLiteral("/data/Реестр №1.txt"));
}

// ProgramPlaces keeps the directories schemas are read from apart from the one venqor.ini lives
// in. The window must read and write its settings only in the second, and copy nothing from the
// first.
TEST(Settings, AnInstalledWindowReadsSchemasFromTheirPlaceAndKeepsItsSettingsInTheOther)
{
    TempDir dir;
    const ProgramPlaces places({ dir.path() / "share" }, dir.path() / "config");
    // Both directories are made because the settings file is written into ProgramDir at close, and
    // a missing directory is reported, as the test above shows.
    std::filesystem::create_directories(places.SchemaDirs[0]);
    std::filesystem::create_directories(places.ProgramDir);
    dir.write("share/TEST.SCH", "schema");
    dir.write("config/venqor.ini", "[Init]\r\nNUMS=/office/register\r\n");
    DialogAnswerer answers;
    {
        TfrmMain window(places);
        // State() reports the schema directories exactly as they were given.
        EXPECT_EQ(window.State().SchemaDirs, places.SchemaDirs);
        EXPECT_EQ(control<QLineEdit>(window, "dedtNUMS").text(), QStringLiteral("/office/register"));
        window.close();
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(std::filesystem::exists(places.ProgramDir / "venqor.ini"));
    EXPECT_FALSE(std::filesystem::exists(places.SchemaDirs[0] / "venqor.ini"));
    EXPECT_FALSE(std::filesystem::exists(places.ProgramDir / "TEST.SCH")); // nothing copied
}

// The format controls of the window, for comparisons.
struct FormatControls {
    // The texts of cbxFrmtList, cbxSchList, edtTblName and edtCopyValue, in the order formatOf
    // fills them.
    QString format, schema, table, marker;
    // The defaulted comparison compares the four strings member by member, so EXPECT_EQ can
    // compare whole sets.
    bool operator==(const FormatControls&) const = default;
};

// Lets gtest print a FormatControls in a failure as its four texts joined by slashes; without it
// gtest would print raw bytes.
std::ostream& operator<<(std::ostream& out, const FormatControls& f)
{
    return out << f.format.toStdString() << " / " << f.schema.toStdString() << " / " << f.table.toStdString()
               << " / " << f.marker.toStdString();
}

FormatControls formatOf(QWidget& window)
{
    // control throws std::runtime_error when a name is missing, which fails the calling test.
    return { control<QComboBox>(window, "cbxFrmtList").currentText(),
        control<QComboBox>(window, "cbxSchList").currentText(),
        control<QLineEdit>(window, "edtTblName").text(), control<QLineEdit>(window, "edtCopyValue").text() };
}

// Types a text into an edit character by character, as the user does.
void type(QLineEdit& edit, const QString& text)
{
    // Each insert is a separate change, so whatever the window connects to the edit sees every
    // prefix. For ".../DATA.TXT" it sees the directory part and "DATA.TX" on the way, as a typing
    // user would cause.
    for (const QChar c : text)
        edit.insert(QString(c));
}

// The controls after the ФСС row is chosen: the starting point of each first-line case, and the
// result when the line names no known format.
const FormatControls Fss { QStringLiteral("ФСС"), QStringLiteral("FSS"), QStringLiteral("FSS.DBF"),
    QStringLiteral("О") };

// Only a line starting with the header byte followed by 3.0 or 4.0 switches the format; every
// other first line leaves ФСС set. The label shows "Формат " followed by at most the first six
// characters of the line: "В4.0|0" from "...4.0|01.12", and "В4" from the short line.
TEST(FormatChoice, TheDataFilesFirstLineSetsTheFormatOnlyForEdv3AndEdv4)
{
    struct Case {
        const char* name;
        std::string firstLine; // code page 866 bytes
        QString label;
        FormatControls format;
    } cases[] = {
        { "В3.0",
            "\x82"
            "3.0 12345",
            QStringLiteral("Формат В3.0 1"),
            { QStringLiteral("ЕДВ-3"), QStringLiteral("EDV3"), QStringLiteral("EDV3.DBF"),
                QStringLiteral("О") } },
        { "В4.0",
            "\x82"
            "4.0|01.12",
            QStringLiteral("Формат В4.0|0"),
            { QStringLiteral("ЕДВ-4"), QStringLiteral("EDV4"), QStringLiteral("EDV4.DBF"),
                QStringLiteral("О") } },
        { "В5.0 is no known header",
            "\x82"
            "5.0abc",
            QStringLiteral("Формат В5.0ab"), Fss },
        { "a Latin B is no header", "B4.0abc", QStringLiteral("Формат B4.0ab"), Fss },
        { "a short line",
            "\x82"
            "4",
            QStringLiteral("Формат В4"), Fss },
        { "an empty file", "", QStringLiteral("Формат "), Fss },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // An empty case gives an empty file. The others end the header line with CR LF and add a
        // second line, so the header is a complete line with data after it.
        const std::string data = dir.write("DATA.TXT", c.firstLine.empty() ? "" : c.firstLine + "\r\nО\r\n");
        DialogAnswerer answers;
        TfrmMain window(dir.path());
        // setEditText puts the text in the edit without choosing an item by index. The assert
        // shows that this exact text already sets the ФСС row, so each case starts from a format
        // the first line must replace.
        control<QComboBox>(window, "cbxFrmtList").setEditText(QStringLiteral("ФСС"));
        ASSERT_EQ(formatOf(window), Fss);

        // Typed character by character: the directory on the way and the unfinished names
        // change nothing and say nothing.
        auto& edit = control<QLineEdit>(window, "FilenameEdit1");
        edit.clear();
        // data is the full path dir.write returned, so the directory is typed character by
        // character before the file name.
        type(edit, QString::fromStdString(data));
        EXPECT_EQ(formatOf(window), c.format);
        EXPECT_EQ(control<QLabel>(window, "lblFmt").text(), c.label);
        EXPECT_TRUE(answers.messages.isEmpty());
    }
}

// Typing into the combo box's own edit applies a row only for a text equal to an item, case
// included. Any other text, "фомс" or "ЕДВ-5", leaves the schema, table and marker at EDV4,
// edv.dbf and О, the window's starting values.
TEST(FormatChoice, TypingAFormatNameAppliesItsRowOnlyWhenItMatchesExactly)
{
    struct Case {
        const char* name;
        QString typed;
        FormatControls format;
    } cases[] = {
        { "ФОМС", QStringLiteral("ФОМС"),
            { QStringLiteral("ФОМС"), QStringLiteral("FOMS"), QStringLiteral("FOMS.DBF"),
                QStringLiteral("М") } },
        { "ОСЗН", QStringLiteral("ОСЗН"),
            { QStringLiteral("ОСЗН"), QStringLiteral("OSZN"), QStringLiteral("OSZN.DBF"),
                QStringLiteral("О") } },
        { "lower case", QStringLiteral("фомс"),
            { QStringLiteral("фомс"), QStringLiteral("EDV4"), QStringLiteral("edv.dbf"),
                QStringLiteral("О") } },
        { "unknown", QStringLiteral("ЕДВ-5"),
            { QStringLiteral("ЕДВ-5"), QStringLiteral("EDV4"), QStringLiteral("edv.dbf"),
                QStringLiteral("О") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TfrmMain window(dir.path());
        auto& box = control<QComboBox>(window, "cbxFrmtList");
        // The box is editable and so has a line edit; clearing it first makes the typed text the
        // whole of it.
        box.lineEdit()->clear();
        type(*box.lineEdit(), c.typed);
        EXPECT_EQ(formatOf(window), c.format);
    }

    // Choosing an item from the list applies it too.
    TempDir dir;
    TfrmMain window(dir.path());
    // Index 2 is the ЕДВ-4В row, chosen from the list without typing.
    control<QComboBox>(window, "cbxFrmtList").setCurrentIndex(2);
    EXPECT_EQ(formatOf(window),
        (FormatControls { QStringLiteral("ЕДВ-4В"), QStringLiteral("EDV4V"), QStringLiteral("EDV4V.DBF"),
            QStringLiteral("О") }));
}

// The test sends the drag enter and the drop by hand with the file's URL. Because the file starts
// with the 3.0 header, the dropped path must also choose ЕДВ-3, as a typed name would.
TEST(MainWindow, ADroppedFileBecomesTheDataFile)
{
    TempDir dir;
    const std::string data = dir.write("DATA.TXT",
        "\x82"
        "3.0\r\n");
    TfrmMain window(dir.path());
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(QString::fromStdString(data)) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A drop follows only an accepted drag enter, so without this the drop below would test
    // nothing a user can do.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_EQ(control<QLineEdit>(window, "FilenameEdit1").text(), QString::fromStdString(data));
    EXPECT_EQ(control<QComboBox>(window, "cbxFrmtList").currentText(), QStringLiteral("ЕДВ-3"));
}

} // namespace
} // namespace venqor::test

// The window's dialogs and settings: the first start and the file choosers, the table's
// save dialog, the guide, and the register import.
#include "gui_support.h"

#include "support/RecordLines.h"
#include "support/SqliteQuery.h"
#include "support/TestRegister.h"

#include "base/CodePage.h"
#include "gui/HelpWindow.h"
#include "gui/RegisterImportDialog.h"
#include "gui/uVenqor.h"
#include "register/StrNum.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace venqor::test {
namespace {

using gui::TfrmMain;
namespace fs = std::filesystem;

constexpr int Patience = 10000; // ms that a test waits for an import to end

// HOME set to a directory while it lives, as the file choosers read it.
class HomeAt {
public:
    // Saves HOME and sets it to the given directory. The destructor puts the saved value back, and
    // copying is deleted so that the restore happens once.
    explicit HomeAt(const fs::path& home)
        : saved_(qgetenv("HOME"))
    {
        qputenv("HOME", QByteArray::fromStdString(home.string()));
    }
    ~HomeAt() { qputenv("HOME", saved_); }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
    QByteArray saved_;
};

// Turns a path into a QString in the form the dialogs and edits report it.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Opens the file chooser of an edit, as its button does.
void openChooser(QLineEdit& edit)
{
    // The chooser is reached through the edit's first action, so an edit without actions fails the
    // test instead of doing nothing.
    ASSERT_FALSE(edit.actions().isEmpty());
    edit.actions().first()->trigger();
}

// With HOME pointing at a temporary home and an empty program directory, the window starts with no
// data file. Both file choosers open at HOME, and after a restart a chooser opens in the folder
// where the data file was last chosen.
TEST(FirstStart, TheDataFileIsEmptyAndTheChoosersOpenAtHomeThenWhereTheLastFileWasChosen)
{
    TempDir dir;
    fs::create_directories(dir.path() / "home/office");
    const HomeAt home(dir.path() / "home");
    // Its header line lets the window recognise the format, which the format list shows once the
    // file is chosen.
    const std::string data = dir.write("home/office/DATA.TXT",
        "\x82"
        "4.0\r\n");
    fs::create_directory(dir.path() / "program");
    {
        DialogAnswerer answers;
        TfrmMain window(dir.path() / "program");
        auto& file = control<QLineEdit>(window, "FilenameEdit1");
        EXPECT_EQ(file.text(), QString());

        // Asked to choose a data file, not told of a folder it cannot read.
        QTest::mouseClick(&control<QPushButton>(window, "btnCheckStrNum"), Qt::LeftButton);
        // The check runs like a command, so the test waits for it to end before reading the
        // message it gave.
        ASSERT_TRUE(WaitForRunEnd(window));
        EXPECT_EQ(answers.messages,
            QStringList { QStringLiteral("Выберите файл с данными: поле \"Имя файла с данными\" пусто") });
        EXPECT_FALSE(window.State().Running);

        // saveAs is still unset here, so this chooser is cancelled. It still records the folder it
        // opened at, which is why two HOME folders are expected below.
        openChooser(control<QLineEdit>(window, "dedtNUMS")); // cancelled
        answers.saveAs = QString::fromStdString(data);
        openChooser(file);
        EXPECT_EQ(
            answers.fileDialogFolders, (QStringList { q(dir.path() / "home"), q(dir.path() / "home") }));
        EXPECT_EQ(file.text(), QString::fromStdString(data));
        EXPECT_EQ(control<QComboBox>(window, "cbxFrmtList").currentText(), QStringLiteral("ЕДВ-4"));
        // Closing the first window before the second one starts is what lets the next start show
        // the same data file.
        window.close();
    }
    // The next start: the data file as it was left; with the field emptied, the chooser
    // opens where the file was chosen.
    DialogAnswerer answers;
    TfrmMain window(dir.path() / "program");
    auto& file = control<QLineEdit>(window, "FilenameEdit1");
    EXPECT_EQ(file.text(), QString::fromStdString(data));
    // Clearing the field makes the chooser open at the folder of the last chosen file rather than
    // at the file itself.
    file.clear();
    openChooser(file);
    EXPECT_EQ(answers.fileDialogFolders, QStringList { q(dir.path() / "home/office") });
}

// The save dialog proposes the table's name in the data file's directory. A name typed without an
// extension comes back with ".dbf", and cancelling leaves the name as it was.
TEST(TableChooser, TheSaveDialogOpensAtTheTableBesideTheDataFileAndGivesAFullDbaseName)
{
    ProgramDirFixture program;
    fs::create_directory(program.dir.path() / "office");
    const std::string data = program.dataFile(
        { RecordLine(StrNumToText(112233445).bytes(), "Иванов", "Иван", "Иванович", "1950-03-15") },
        "office/DATA.TXT");
    DialogAnswerer answers;
    TfrmMain window(program.dir.path());
    control<QLineEdit>(window, "FilenameEdit1").setText(QString::fromStdString(data));
    control<QComboBox>(window, "cbxSchList").setCurrentText(QStringLiteral("TEST"));
    auto& table = control<QLineEdit>(window, "edtTblName");
    // A bare name, which the dialog places beside the data file in office.
    table.setText(QStringLiteral("edv.dbf"));
    auto& button = control<QToolButton>(window, "btnTblName");
    EXPECT_EQ(button.text(), QStringLiteral("…"));
    EXPECT_FALSE(button.accessibleName().isEmpty());

    // The answer has no extension, so the edit must gain ".dbf".
    answers.saveAs = q(program.dir.path() / "office/list"); // typed without an extension
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(answers.proposedSaveNames, QStringList { q(program.dir.path() / "office/edv.dbf") });
    EXPECT_EQ(table.text(), q(program.dir.path() / "office/list.dbf"));

    // Cancelled: the name stays.
    answers.saveAs.reset();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(table.text(), q(program.dir.path() / "office/list.dbf"));

    // The conversion names the table's full path and its records in the closing message.
    answers.messages.clear();
    control<QComboBox>(window, "cbxCopyCond").setCurrentText(QStringLiteral("Все"));
    QTest::mouseClick(&control<QPushButton>(window, "btnText2Table"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(window));
    // The closing message comes second, after the message the run gives first.
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[1],
        QStringLiteral("Записей в таблице: 1, таблица \"%1\"")
            .arg(q(program.dir.path() / "office/list.dbf")));
    EXPECT_TRUE(fs::exists(program.dir.path() / "office/list.dbf"));
}

TEST(Help, F1ShowsTheGuideWithItsPicturesAndAMissingGuideIsSaid)
{
    TempDir dir;
    DialogAnswerer answers;
    TfrmMain window(dir.path());
    // The window must be shown and active for the F1 key click to reach it.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    auto* help = window.findChild<QDialog*>(QStringLiteral("frmHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Справка"));
    auto& text = control<QTextBrowser>(*help, "GuideText");
    EXPECT_TRUE(text.toPlainText().startsWith(QStringLiteral("Venqor: руководство пользователя")))
        << text.toPlainText().left(200).toStdString();
    // Its pictures are found beside it.
    const QVariant picture
        = text.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/main-window.png")));
    EXPECT_TRUE(picture.isValid() && !picture.toByteArray().isEmpty());

    // The button shows the same window again.
    help->close();
    QTest::mouseClick(&control<QPushButton>(window, "btnHelp"), Qt::LeftButton);
    EXPECT_TRUE(help->isVisible());
    // Pressing the button again shows the same dialog and does not create a second one.
    EXPECT_EQ(window.findChildren<QDialog*>(QStringLiteral("frmHelp")).size(), 1);

    // A guide path that does not exist gives a window that says so and names the path it looked
    // for.
    gui::HelpWindow missing(dir.path() / "none/guide-ru.md");
    EXPECT_TRUE(missing.Browser().toPlainText().startsWith(QStringLiteral("Руководство не найдено")))
        << missing.Browser().toPlainText().toStdString();
    EXPECT_TRUE(missing.Browser().toPlainText().contains(q(dir.path() / "none/guide-ru.md")));
}

// The register import dialog over a directory, with its source and target filled in.
struct ImportDialog {
    // The dialog takes lastDir by member, and lastDir is declared before dialog, so it is already
    // built when the dialog is constructed.
    ImportDialog(const fs::path& source, const fs::path& target)
        : dialog(q(target), lastDir)
    {
        control<QLineEdit>(dialog, "edtSource").setText(q(source));
    }

    void import() { QTest::mouseClick(&control<QPushButton>(dialog, "btnImport"), Qt::LeftButton); }
    // Waits until the import has ended and said so.
    bool ended(const DialogAnswerer& answers)
    {
        // Done means a message was shown and the import button is enabled again, with at most
        // Patience ms to wait.
        return QTest::qWaitFor(
            [&] { return !answers.messages.isEmpty() && control(dialog, "btnImport").isEnabled(); },
            Patience);
    }

    fs::path lastDir;
    gui::RegisterImportDialog dialog;
};

// Reads NUMS sorted by NUM and joins each row's fields with "|", writing NULL for a null, so that
// whole registers compare as lists of strings.
std::vector<std::string> numsRows(const fs::path& file)
{
    std::vector<std::string> rows;
    for (const SqlRow& row :
        SqliteRows(file.string(), "SELECT NUM, FAM, NAM, OTCH, BIRTH FROM NUMS ORDER BY NUM")) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + row[i].value_or("NULL");
        rows.push_back(line);
    }
    return rows;
}

TEST(RegisterImport, ACsvRegisterIsImportedOnItsThreadAndTheResultSaid)
{
    TempDir dir;
    // The first row has a lower-case surname and a first name ending in a blank, so the import
    // must correct these values. The second row's date is in the dd.mm.yyyy form.
    const std::string source = dir.write("register.csv",
        "NUM,FAM,NAM,OTCH,BIRTH\n" + StrNumToText(112233445).bytes()
            + ",иванов,Иван ,Иванович,1950-03-15\n"
              "123456789,СИДОРОВА,АННА,ПЕТРОВНА,01.07.1948\n");
    DialogAnswerer answers;
    ImportDialog import(source, dir.path() / "reg");
    // Each field is found by the label the user reads.
    for (const char* field : { "edtSource", "edtTarget" }) {
        bool labelled = false;
        for (const QLabel* label : import.dialog.findChildren<QLabel*>())
            labelled = labelled || label->buddy() == &control(import.dialog, field);
        EXPECT_TRUE(labelled) << field;
    }
    EXPECT_FALSE(control(import.dialog, "btnStop").isEnabled());

    import.import();
    // The import runs on its own thread, so the click returns while it is still working and Stop
    // is enabled meanwhile.
    EXPECT_TRUE(control(import.dialog, "btnStop").isEnabled()) << "while the import runs";
    ASSERT_TRUE(import.ended(answers));
    ASSERT_EQ(answers.messages.size(), 1);
    // Three corrections come from the first row: the surname, the first name and the patronymic
    // are each upper-cased, and the first name also loses its blank. The second row is already in
    // capitals.
    EXPECT_EQ(answers.messages[0].toStdString(),
        QStringLiteral(
            "Реестр импортирован в %1.\nЗаписей: 2\nИсправлено значений (ФИО в заглавных буквах, без "
            "пробелов по краям): 3")
            .arg(q(dir.path() / "reg"))
            .toStdString());
    // Both dates are stored as yyyy-mm-dd, including 01.07.1948 from the second row.
    EXPECT_EQ(numsRows(dir.path() / "reg/NUMS.DB"),
        (std::vector<std::string> {
            "112233445|ИВАНОВ|ИВАН|ИВАНОВИЧ|1950-03-15", "123456789|СИДОРОВА|АННА|ПЕТРОВНА|1948-07-01" }));
    const auto& bar = control<QProgressBar>(import.dialog, "barImport");
    // A finished import leaves the progress bar full and Stop disabled again.
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_FALSE(control(import.dialog, "btnStop").isEnabled());
    EXPECT_TRUE(import.dialog.Imported());
}

TEST(RegisterImport, WhatTheImportRefusesIsSaidAndTheRegisterStaysAsItWas)
{
    struct Case {
        const char* edge;
        std::string csv;    // the source; none for no source named
        const char* target; // under the directory; "" for none
        QString said;       // a part of the message
    } cases[] = {
        { "no column NUM", "FAM,NAM,OTCH,BIRTH\nИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n", "reg",
            QStringLiteral("NUM") },
        { "a wrong check number", "NUM,FAM,NAM,OTCH,BIRTH\n112-233-445 96,ИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n",
            "reg", QStringLiteral("112-233-445 96") },
        { "no rows", "NUM,FAM,NAM,OTCH,BIRTH\n", "reg", QStringLiteral("register.csv") },
        { "no target", "NUM,FAM,NAM,OTCH,BIRTH\n112233445,ИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n", "",
            QStringLiteral("Укажите каталог с таблицей NUMS или имя БД") },
        { "no source", "", "reg", QStringLiteral("Выберите файл реестра") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TempDir dir;
        fs::create_directory(dir.path() / "reg");
        // Each case starts from a register with one person, so that a refused import can be shown
        // to leave its bytes unchanged.
        WriteNums(dir.file("reg"),
            std::vector<RegisterPerson> { { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "20.11.1939", "" } });
        const std::string before = readFile(dir.file("reg/NUMS.DB"));
        // An empty csv means no source file is named at all.
        const fs::path source = c.csv.empty() ? fs::path() : fs::path(dir.write("register.csv", c.csv));
        DialogAnswerer answers;
        // An empty target means no target is given.
        ImportDialog import(source, *c.target ? dir.path() / c.target : fs::path());
        import.import();
        ASSERT_TRUE(import.ended(answers));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains(c.said)) << answers.messages[0].toStdString();
        EXPECT_EQ(readFile(dir.file("reg/NUMS.DB")), before);
        EXPECT_FALSE(import.dialog.Imported());
    }
}

TEST(RegisterImport, StopEndsTheImportAndLeavesTheRegisterAsItWas)
{
    TempDir dir;
    fs::create_directory(dir.path() / "reg");
    WriteNums(dir.file("reg"),
        std::vector<RegisterPerson> { { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "20.11.1939", "" } });
    const std::string before = readFile(dir.file("reg/NUMS.DB"));
    // 100000 rows keep the import running long enough for the Stop click to land before it ends.
    std::string csv = "NUM,FAM,NAM,OTCH,BIRTH\n";
    for (int i = 1; i <= 100000; ++i)
        csv += std::to_string(i) + ",ИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n";
    DialogAnswerer answers;
    ImportDialog import(dir.write("register.csv", csv), dir.path() / "reg");
    import.import();
    QTest::mouseClick(&control<QPushButton>(import.dialog, "btnStop"), Qt::LeftButton);
    ASSERT_TRUE(import.ended(answers));
    EXPECT_EQ(
        answers.messages, QStringList { QStringLiteral("Импорт остановлен: реестр оставлен прежним.") });
    EXPECT_EQ(readFile(dir.file("reg/NUMS.DB")), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path() / "reg"))
        left.push_back(entry.path().filename().string());
    // A stopped import must not leave a temporary register beside NUMS.DB.
    EXPECT_EQ(left, std::vector<std::string> { "NUMS.DB" }) << "no temporary register left";
    // The progress bar goes back to zero after a stop.
    EXPECT_EQ(control<QProgressBar>(import.dialog, "barImport").value(), 0);
}

TEST(RegisterImport, TheWindowsButtonImportsIntoItsRegisterAndTakesTheTarget)
{
    TempDir dir;
    const std::string source
        = dir.write("register.csv", "NUM,FAM,NAM,OTCH,BIRTH\n112233445,ИВАНОВ,ИВАН,ИВАНОВИЧ,1950-03-15\n");
    DialogAnswerer answers;
    TfrmMain window(dir.path());
    control<QLineEdit>(window, "dedtNUMS").setText(q(dir.path() / "reg"));
    QString targetShown;
    // Runs when the window opens the import dialog. It records the target the dialog was given,
    // points it at a new directory, imports, waits for the end and closes the dialog.
    answers.onOtherDialog = [&](QWidget& dialog) {
        targetShown = control<QLineEdit>(dialog, "edtTarget").text();
        control<QLineEdit>(dialog, "edtTarget").setText(q(dir.path() / "new"));
        control<QLineEdit>(dialog, "edtSource").setText(QString::fromStdString(source));
        QTest::mouseClick(&control<QPushButton>(dialog, "btnImport"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !answers.messages.isEmpty() && control(dialog, "btnImport").isEnabled(); },
            Patience));
        control<QPushButton>(dialog, "btnClose").click();
    };
    QTest::mouseClick(&control<QPushButton>(window, "btnImportNums"), Qt::LeftButton);
    // The dialog opens with the window's register directory as its target.
    EXPECT_EQ(targetShown, q(dir.path() / "reg"));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(numsRows(dir.path() / "new/NUMS.DB"),
        std::vector<std::string> { "112233445|ИВАНОВ|ИВАН|ИВАНОВИЧ|1950-03-15" });
    // After the import the window takes the dialog's new target as its register.
    EXPECT_EQ(control<QLineEdit>(window, "dedtNUMS").text(), q(dir.path() / "new"));
}

} // namespace
} // namespace venqor::test

/*
 * Test helpers for the window tests: a dialog answerer driven by a timer, a wait for a command's
 * end, a program directory with a three-person register, and readers of the report view.
 * DialogAnswerer splits its work in two. answer runs on each 5 ms tick, finds the active modal
 * widget, times how long it has been open and schedules respond once for each showing; respond
 * then acts by the dialog's type. The report readers use the window's ReportModel for colour and
 * weight, or the plain model data for text.
 */
#include "gui_support.h"

#include "gui/GuiText.h"
#include "gui/ReportView.h"
#include "gui/uVenqor.h"
#include "support/RecordLines.h"
#include "support/TestRegister.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace venqor::test {

DialogAnswerer::DialogAnswerer()
{
    // The timer fires only while the event loop runs, for example inside a dialog's exec or
    // QTest::qWaitFor, which is exactly when a modal dialog can be up.
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::answer);
    timer_.start();
}

namespace {

// How long one modal widget may stay active before answer fails the test and closes it.
constexpr qint64 DialogDeadline = 5000; // ms

} // namespace

void DialogAnswerer::answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // Progress dialogs are handled before the open-time tracking, so a long job showing progress
    // never reaches the deadline.
    if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
        if (cancelProgress && !progress->wasCanceled())
            progress->cancel();
        return;
    }
    // A new modal widget restarts the clock and gets the Hide filter. The same one past the
    // deadline is failed and closed, and open_ is cleared so that the next widget counts as new.
    if (modal != open_) {
        open_ = modal;
        since_.start();
        modal->installEventFilter(this);
    } else if (since_.elapsed() > DialogDeadline) {
        ADD_FAILURE() << "a dialog stayed open: " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\"";
        open_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // The property marks a showing as answered, so ticks while the answer is pending do nothing;
    // eventFilter clears it on Hide.
    if (modal->property("venqorAnswered").toBool())
        return;
    modal->setProperty("venqorAnswered", true);
    // The dialog is the context object, so the queued respond is dropped if the dialog is
    // destroyed before it runs.
    QTimer::singleShot(0, modal, [this, modal] { respond(*modal); });
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        watched->setProperty("venqorAnswered", false);
        if (open_ == watched)
            open_ = nullptr;
    }
    // Returning false lets the Hide event still reach the dialog.
    return false;
}

void DialogAnswerer::respond(QWidget& widget)
{
    QWidget* modal = &widget;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        if (onMessage)
            onMessage(box->text());
        // A box with an OK button counts as a message; any other box is a question, answered Yes
        // or No from yes.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        if (afterFirstQuestion)
            QTimer::singleShot(0, std::exchange(afterFirstQuestion, nullptr));
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        // The name and folder the dialog offered are recorded before anything is changed.
        proposedSaveNames << files->selectedFiles().value(0);
        fileDialogFolders << files->directory().absolutePath();
        if (saveAs) {
            // The dialog keeps the name it shows while its name edit has the focus.
            if (QWidget* focused = files->focusWidget())
                focused->clearFocus();
            files->selectFile(*saveAs);
            if (saveFilter)
                files->selectNameFilter(*saveFilter);
            static_cast<QDialog*>(files)->accept(); // as the dialog's Save button does
        } else {
            files->reject();
        }
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        // The find box gets the find text and is accepted.
        input->setTextValue(find);
        input->accept();
    } else if (modal->objectName() == QLatin1String("frmReport")) {
        ++reportsShown;
        if (whileReportShown)
            whileReportShown();
        modal->close();
    } else if (onOtherDialog) {
        onOtherDialog(*modal);
    }
}

bool WaitForRunEnd(gui::TfrmMain& window, int milliseconds)
{
    if (QTest::qWaitFor([&window] { return !window.CommandRunning(); }, milliseconds))
        return true;
    ADD_FAILURE() << "the command did not end within " << milliseconds << " ms";
    return false;
}

namespace {

const RegisterPerson People[] = {
    { 112233445, "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "15.03.1950", "" },
    { 123456789, "СИДОРОВА", "АННА", "ПЕТРОВНА", "01.07.1948", "" },
    { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "20.11.1939", "" },
};

} // namespace

ProgramDirFixture::ProgramDirFixture()
{
    // The schema is stored as TEST.SCH, which the window tests pick by typing TEST into
    // cbxSchList.
    dir.write("TEST.SCH", EveryFieldSchema);
    std::filesystem::create_directory(dir.path() / "reg");
    WriteNums(registerDir(), People);
}

std::string ProgramDirFixture::dataFile(const std::vector<std::string>& lines, std::string_view name) const
{
    // Each line gets CR LF, the last included, so an empty list gives an empty file.
    std::string data;
    for (const std::string& l : lines)
        data += l + "\r\n";
    return dir.write(name, data);
}

std::vector<std::vector<ViewRun>> ViewLines(const QListView& view)
{
    // The cast to a reference throws std::bad_cast when the view holds any other model.
    const auto& model = dynamic_cast<const gui::ReportModel&>(*view.model());
    std::vector<std::vector<ViewRun>> lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        std::vector<ViewRun>& runs = lines.emplace_back();
        for (const ReportRun& run : model.Line(row).runs) {
            const QColor color = gui::ViewColor(run.color);
            // Neighbouring runs of the same colour and weight are merged, so a line splits only
            // where its look changes. A name with one red letter gives three runs.
            if (!runs.empty() && runs.back().color == color && runs.back().bold == run.bold)
                runs.back().text += gui::FromCp1251(run.text);
            else
                runs.push_back({ gui::FromCp1251(run.text), color, run.bold });
        }
    }
    return lines;
}

QString ViewText(const QListView& view)
{
    QStringList lines;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        lines.append(view.model()->index(row, 0).data().toString());
    return lines.join(QLatin1Char('\n'));
}

QListView& ReportViewOf(QWidget& viewer)
{
    // The viewer's report text is the child QListView named Memo1.
    return *viewer.findChild<QListView*>(QStringLiteral("Memo1"));
}

} // namespace venqor::test

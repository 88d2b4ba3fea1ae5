/*
 * Attaches file and folder choosers to line edits and runs save dialogs, all starting where
 * ChooserStart decides. The file choosers record the folder of each chosen file in a caller-owned
 * lastDir, which later choosers start from.
 */
#include "gui/Pickers.h"

#include "gui/GuiText.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStyle>

namespace venqor::gui {

namespace {

// Adds an icon action at the end of the edit. Its handler passes the edit's text to pick and
// writes back whatever is chosen.
template <typename Pick>
void attach(QLineEdit& edit, QStyle::StandardPixmap icon, const QString& tip, Pick pick)
{
    QAction* action = edit.addAction(edit.style()->standardIcon(icon), QLineEdit::TrailingPosition);
    action->setToolTip(tip);
    QObject::connect(action, &QAction::triggered, &edit, [&edit, pick] {
        const QString chosen = pick(edit.text());
        // A cancelled dialog returns an empty text, and the edit is then left unchanged.
        if (!chosen.isEmpty())
            edit.setText(QDir::toNativeSeparators(chosen));
    });
}

} // namespace

QString ChooserStart(const QString& current, const std::filesystem::path& lastDir)
{
    const QFileInfo named(current);
    // A full name is used when it is a folder or its folder exists. The named file itself need not
    // exist.
    if (named.isAbsolute() && (named.isDir() || named.absoluteDir().exists()))
        return current;
    const QString last = FromPath(lastDir);
    // lastDir is used only when it is an absolute path to an existing folder; otherwise the home
    // folder is used.
    const QString folder = QFileInfo(last).isAbsolute() && QFileInfo(last).isDir() ? last : QDir::homePath();
    // A name without a folder is proposed in that folder.
    return named.fileName().isEmpty() || named.isAbsolute() ? folder
                                                            : QDir(folder).filePath(named.fileName());
}

void NoteChosenFile(const QString& chosen, std::filesystem::path& lastDir)
{
    // An empty choice, from a cancelled dialog, leaves lastDir unchanged.
    if (!chosen.isEmpty())
        lastDir = ToPath(QFileInfo(chosen).absolutePath());
}

void AttachDirectoryPicker(QLineEdit& edit, const std::filesystem::path& lastDir)
{
    attach(edit, QStyle::SP_DirOpenIcon, QStringLiteral("Выбрать каталог"),
        [&edit, &lastDir](const QString& current) {
            return QFileDialog::getExistingDirectory(
                &edit, QStringLiteral("Каталог с таблицей NUMS"), ChooserStart(current, lastDir));
        });
}

void AttachFileOpenPicker(
    QLineEdit& edit, std::filesystem::path& lastDir, const QString& caption, const QString& filter)
{
    attach(edit, QStyle::SP_FileDialogStart, QStringLiteral("Выбрать файл"),
        [&edit, &lastDir, caption, filter](const QString& current) {
            const QString chosen
                = QFileDialog::getOpenFileName(&edit, caption, ChooserStart(current, lastDir), filter);
            // A cancelled dialog returns an empty text, so lastDir keeps its value.
            NoteChosenFile(chosen, lastDir);
            return chosen;
        });
}

QString ChooseSaveName(QWidget& parent, const QString& caption, const QString& filter,
    const QString& defaultSuffix, const QString& current, std::filesystem::path& lastDir)
{
    QFileDialog dialog(&parent, caption, ChooserStart(current, lastDir), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // Both a rejected dialog and an empty selection give the empty text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    NoteChosenFile(chosen, lastDir);
    return chosen;
}

} // namespace venqor::gui

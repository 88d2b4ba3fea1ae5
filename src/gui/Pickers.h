#pragma once

#include <QString>

#include <filesystem>

class QLineEdit;
class QWidget;

namespace venqor::gui {

// Where a file chooser opens: at the file or folder `current` names, when that is a full
// name whose folder exists; else in `lastDir`, the folder of the file last chosen, when it
// exists, else in the user's home (never in the program's own, possibly hidden, folder),
// proposing there the name `current` gives without a folder.
QString ChooserStart(const QString& current, const std::filesystem::path& lastDir);
// Notes the folder of a file chosen in `lastDir`, where the next chooser opens.
void NoteChosenFile(const QString& chosen, std::filesystem::path& lastDir);

// A button at the end of an edit that opens a picker starting at the edit's text (see
// ChooserStart) and puts the choice into the edit (which raises its change signal). The
// file picker, with its caption and filter, notes the folder of the file chosen in
// `lastDir`, which must outlive the edit.
void AttachDirectoryPicker(QLineEdit& edit, const std::filesystem::path& lastDir);
void AttachFileOpenPicker(
    QLineEdit& edit, std::filesystem::path& lastDir, const QString& caption, const QString& filter);

// A save dialog with its caption and filter, starting at `current` (see ChooserStart); a
// name typed without an extension gets `defaultSuffix`. The name chosen, or an empty text
// when it was cancelled; notes its folder in `lastDir`.
QString ChooseSaveName(QWidget& parent, const QString& caption, const QString& filter,
    const QString& defaultSuffix, const QString& current, std::filesystem::path& lastDir);

} // namespace venqor::gui

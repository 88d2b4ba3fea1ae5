#pragma once

#include "register/RegisterImport.h"

#include <QDialog>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace venqor::gui {

class BackgroundJob;

// The dialog «Импорт реестра»: builds the register NUMS of the target (a directory, sqlite:
// or postgresql:// location, at first the one the main window names) from a register in a
// CSV or dBASE file, by the same import as `venqor-cli register import`, on a thread of
// its own. «Стоп» (or Esc, or closing the dialog) ends the import and leaves the register as
// it was; the result (rows imported, names mended) or the reason of a refusal is shown in a
// message box.
class RegisterImportDialog : public QDialog {
public:
    // `lastDir` is where the file chooser opens and notes the folder of the file chosen; it
    // must outlive the dialog.
    RegisterImportDialog(const QString& target, std::filesystem::path& lastDir, QWidget* parent = nullptr);
    ~RegisterImportDialog() override;

    // The target as the dialog holds it, which the window takes after an import.
    QString Target() const;
    // Whether a register was imported while the dialog was open.
    bool Imported() const { return imported_; }

    void reject() override;

private:
    void start();
    void ended(std::exception_ptr failure);
    void setRunning(bool running);

    QLineEdit* edtSource;
    QLineEdit* edtTarget;
    QProgressBar* barImport;
    QPushButton* btnImport;
    QPushButton* btnStop;
    QPushButton* btnClose;
    std::uint64_t maximum_ = 1; // of the import's progress, in its own units
    // Written by the import's thread, read when its end has been posted here.
    ImportedRegister result_;
    bool imported_ = false;
    bool closeAfterImport_ = false;
    // Last, so that it is destroyed first: it stops the import and waits for its thread
    // before the result the thread writes is gone.
    std::unique_ptr<BackgroundJob> job_;
};

} // namespace venqor::gui

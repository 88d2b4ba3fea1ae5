#pragma once

#include <QDialog>

#include <filesystem>

class QTextBrowser;

namespace venqor::gui {

// The window "Справка": the user's guide (Markdown, with its pictures beside it) shown as
// Qt renders it; a guide that cannot be found is said in its place, with where it was
// looked for. Not modal, so that the guide stays open beside the main window.
class HelpWindow : public QDialog {
public:
    HelpWindow(const std::filesystem::path& guide, QWidget* parent = nullptr);

    QTextBrowser& Browser() { return *browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace venqor::gui

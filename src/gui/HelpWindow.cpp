/*
 * Builds a dialog that shows a Markdown guide in a text browser, with a close button below it. The
 * guide is loaded only when the path names a readable file; otherwise the browser shows a message
 * naming the path.
 */
#include "gui/HelpWindow.h"

#include "gui/GuiText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace venqor::gui {

HelpWindow::HelpWindow(const std::filesystem::path& guide, QWidget* parent)
    : QDialog(parent)
    , browser_(new QTextBrowser(this))
{
    // These object names and the accessible name let the widgets be found by name, for example by
    // tests and assistive tools.
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Справка"));
    browser_->setObjectName(QStringLiteral("GuideText"));
    browser_->setAccessibleName(QStringLiteral("Руководство пользователя"));
    // Links in the guide open outside the dialog, not in the browser.
    browser_->setOpenExternalLinks(true);
    const QString file = FromPath(guide);
    // Both checks must pass. A directory or an unreadable file gets the message instead of a
    // failed load.
    if (QFileInfo(file).isFile() && QFileInfo(file).isReadable()) {
        // As a source, so that the pictures are found beside the guide.
        browser_->setSource(
            QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), QTextDocument::MarkdownResource);
    } else {
        browser_->setMarkdown(
            QStringLiteral("# Руководство не найдено\n\n"
                           "Файл руководства не найден: `%1`.\n\n"
                           "Программа из пакета ставит его в `/usr/share/doc/venqor/guide-ru.md`; "
                           "обратитесь к администратору компьютера.")
                .arg(file));
    }

    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
    // This is only the starting size; the browser takes all extra height because of its stretch
    // factor of 1.
    resize(760, 640);
}

} // namespace venqor::gui

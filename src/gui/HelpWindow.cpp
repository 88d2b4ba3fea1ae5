#include "gui/HelpWindow.h"

#include "gui/GuiText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace venqor::gui {

HelpWindow::HelpWindow(const std::filesystem::path& guide, QWidget* parent)
    : QDialog(parent)
    , browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Справка"));
    browser_->setObjectName(QStringLiteral("GuideText"));
    browser_->setAccessibleName(QStringLiteral("Руководство пользователя"));
    browser_->setOpenExternalLinks(true);
    const QString file = FromPath(guide);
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

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
    resize(760, 640);
}

} // namespace venqor::gui

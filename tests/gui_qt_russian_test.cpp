#include "gui/QtRussian.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace venqor::gui {
namespace {

// The text a user reads on a button or label, without its shortcut mark.
QString shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Runs with LANG=C (see tests/CMakeLists.txt): Qt's own texts are Russian whatever the
// user's locale.
TEST(QtRussian, StandardButtonsAreRussian)
{
    const QtRussian russian;
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const std::vector<std::pair<QMessageBox::StandardButton, QString>> cases {
        { QMessageBox::Yes, QStringLiteral("Да") },
        { QMessageBox::No, QStringLiteral("Нет") },
        { QMessageBox::Ok, QStringLiteral("ОК") },
        { QMessageBox::Cancel, QStringLiteral("Отмена") },
    };
    for (const auto& [button, text] : cases)
        EXPECT_EQ(shown(box.button(button)->text()).toStdString(), text.toStdString());
}

TEST(QtRussian, FileDialogIsRussian)
{
    const QtRussian russian;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const std::vector<std::pair<const char*, QString>> labels {
        { "lookInLabel", QStringLiteral("Перейти к:") },
        { "fileNameLabel", QStringLiteral("Имя файла:") },
    };
    for (const auto& [name, text] : labels) {
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(shown(label->text()).toStdString(), text.toStdString()) << name;
    }
    // The question the save dialog asks before it replaces a file.
    EXPECT_TRUE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                    .contains(QStringLiteral("существует")));
}

TEST(QtRussian, DefaultLocaleIsRussian)
{
    const QtRussian russian;
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
}

} // namespace
} // namespace venqor::gui

#pragma once

#include <QTranslator>

#include <memory>

namespace venqor::gui {

// Makes Qt's own texts Russian whatever the user's locale, since the program speaks Russian
// only: installs Qt's translation "qtbase_ru" (the standard buttons, the file dialogs) into
// the application, with «ОК» in Cyrillic letters as Russian programs write it (Qt's
// translation keeps the Latin "OK"), and makes Russian the default locale. A missing
// translation file leaves Qt's texts English and says so in one line on stderr; the window
// still starts. Construct it after the QApplication; the translation stays installed while
// it lives.
class QtRussian {
public:
    QtRussian();
    ~QtRussian();
    QtRussian(const QtRussian&) = delete;
    QtRussian& operator=(const QtRussian&) = delete;

private:
    QTranslator qt_;
    std::unique_ptr<QTranslator> ok_;
};

} // namespace venqor::gui

/*
 * Sets Russian as the default locale and installs two translators into the application while a
 * QtRussian lives. The first is Qt's qtbase Russian catalogue, installed only when its file is
 * found. The second is a one-entry translator that answers only the standard OK button. Both are
 * removed in the destructor.
 */
#include "gui/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstdio>
#include <string_view>

namespace venqor::gui {

namespace {

// The standard button "OK" as «ОК»; every other text is left to the translators before it.
class CyrillicOk : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (context && sourceText && std::string_view(context) == "QPlatformTheme"
            && std::string_view(sourceText) == "OK")
            return QStringLiteral("ОК");
        // An empty answer means "not mine", so Qt goes on to the translators installed before this
        // one.
        return {};
    }
};

} // namespace

QtRussian::QtRussian()
    : ok_(std::make_unique<CyrillicOk>())
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qt_.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(&qt_);
    else
        std::fprintf(stderr,
            "venqor: Qt's Russian translation (qtbase_ru) is not in %s; standard dialogs stay English\n",
            qPrintable(folder));
    // Installed last, it is asked first, so its «ОК» takes precedence over the catalogue's entry
    // for the same text.
    QCoreApplication::installTranslator(ok_.get());
}

QtRussian::~QtRussian()
{
    QCoreApplication::removeTranslator(ok_.get());
    QCoreApplication::removeTranslator(&qt_);
}

} // namespace venqor::gui

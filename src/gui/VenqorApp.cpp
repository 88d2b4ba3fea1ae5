/*
 * Starts the desktop program. It sets up the Qt application with its name, version and Russian Qt
 * texts, and reads the command line. It then shows the main window, starts a screenshot tour when
 * asked, and runs the event loop until the window closes.
 */
#include "gui/VenqorApp.h"

#include "app/Version.h"
#include "gui/QtRussian.h"
#include "gui/ScreenshotTour.h"
#include "gui/uVenqor.h"

#include <QApplication>
#include <QCommandLineParser>

namespace venqor::gui {

int RunVenqor(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("venqor"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    // Kept until exec returns, so it lasts for the whole event loop.
    const QtRussian qtRussian;

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Venqor: проверка реестров льготников"));
    options.addHelpOption();
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
        QStringLiteral("Run the name check from its button and save screenshots of both windows into DIR."),
        QStringLiteral("DIR"));
    options.addOption(screenshots);
    // On --help or an unknown option, process prints and ends the program before any window is
    // built.
    options.process(application);

    TfrmMain frmMain(ProgramPlacesHere());
    frmMain.show();
    // Only with --screenshots DIR; the tour gets the already shown main window and that directory.
    if (options.isSet(screenshots))
        new ScreenshotTour(frmMain, QDir(options.value(screenshots)));
    return QApplication::exec();
}

} // namespace venqor::gui

/*
 * Walks the program through a name check for screenshots, driven entirely by timers. A single shot
 * after 800 ms saves the main window and clicks the check button. A 100 ms poll then saves and
 * answers whatever modal widget is up. The poll stops once no modal widget remains and no command
 * is running. A 60-second single shot ends the process with status 1 if the walk has not finished,
 * and so does any save that fails.
 */
#include "gui/ScreenshotTour.h"

#include "gui/Ureport.h"
#include "gui/uVenqor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace venqor::gui {

// Parented to the window, the tour is deleted with it.
ScreenshotTour::ScreenshotTour(TfrmMain& window, QDir directory)
    : QObject(&window)
    , window_(window)
    , directory_(std::move(directory))
{
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, &ScreenshotTour::answerModal);
    QTimer::singleShot(800, this, &ScreenshotTour::start);
    QTimer::singleShot(60000, this, [] {
        std::fputs("venqor: the screenshot walk did not end within a minute\n", stderr);
        std::_Exit(1);
    });
}

void ScreenshotTour::start()
{
    save(window_, QStringLiteral("main.png"));
    window_.findChild<QPushButton*>(QStringLiteral("btnCheckStrNum"))->click();
    poll_.start();
}

void ScreenshotTour::answerModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (++messages_ == 1) // the run's first question: «Стоп» is enabled
            save(window_, QStringLiteral("main-running.png"));
        save(*box, QStringLiteral("message-%1.png").arg(messages_));
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
    } else if (modal == &window_.frmReport() && ++reportPolls_ > 5) { // painted by now
        save(*modal, QStringLiteral("report.png"));
        reportPolls_ = 0;
        window_.frmReport().close();
    } else if (!modal && !window_.CommandRunning()) {
        poll_.stop();
        save(window_, QStringLiteral("main-after-check.png"));
        window_.close();
    }
}

void ScreenshotTour::save(QWidget& widget, const QString& name)
{
    const QString file = directory_.filePath(name);
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "venqor: cannot save %s\n", qPrintable(file));
        std::_Exit(1);
    }
}

} // namespace venqor::gui

/*
 * The report viewer dialog: a list view over report_, a toolbar of outputs, settings for the raw
 * printer port, and a search bound to the Find shortcuts. Every output follows one path. The user
 * is asked or a file is chosen, mayWrite checks the destination, and the work runs under Guarded.
 * Long work runs inside RunWithProgress wrapped in stoppable, so a cancel ends quietly. The list
 * is reset on show only when the document's version differs from the one last shown.
 */
#include "gui/Ureport.h"

#include "base/Errors.h"
#include "base/ReplacingFile.h"
#include "gui/Dialogs.h"
#include "gui/GuiText.h"
#include "gui/Pickers.h"
#include "gui/ProgressJob.h"
#include "gui/ReportView.h"
#include "report/FindingsFile.h"
#include "report/PrintToDevice.h"
#include "report/ReportText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace venqor::gui {

namespace {

// The report's lines as the printer port prints them.
ReportLineSource linesOf(const ReportDocument& report)
{
    // The reader sits behind a shared_ptr, so copies of the returned callable advance one shared
    // read position.
    auto lines = std::make_shared<ReportDocument::LineReader>(report.ReadLines());
    // Each call puts the next line's bytes into text and returns true, or returns false once the
    // lines are exhausted; line is reused as the buffer.
    return [lines, line = ReportLine()](std::string& text) mutable {
        if (!lines->next(line))
            return false;
        text = line.text().bytes();
        return true;
    };
}

QToolButton* toolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(hint);
    // The hint is also the accessible name, since most of these buttons show only an icon.
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    return button;
}

QLineEdit* pageEdit(QWidget* parent, const char* name, const QString& text, int width)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

QLabel* labelFor(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfrmReport::TfrmReport(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Выходные формы"));
    buildControls();
    // FormCreate comes after buildControls because edtNlinesMaxChange reads edtNlinesMax.
    FormCreate();
}

void TfrmReport::buildControls()
{
    // The lines are read from the report as they come into sight: a report of any length
    // opens at once.
    lines_ = new ReportModel(report_, this);
    Memo1 = new QListView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Текст отчета"));
    // Uniform sizes let the view take every row's size from one sizeHint instead of asking each
    // row.
    Memo1->setUniformItemSizes(true);
    Memo1->setItemDelegate(new ReportLineDelegate(Memo1));
    Memo1->setModel(lines_);
    Memo1->setSelectionMode(QAbstractItemView::SingleSelection);
    Memo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Memo1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(ReportFont());

    sbtnPrint = toolButton(
        this, "sbtnPrint", QStyle::SP_DriveFDIcon, QStringLiteral("Вывод текста на матричный принтер"));
    btnPrintRTF = toolButton(this, "btnPrintRTF", QStyle::SP_FileIcon,
        QStringLiteral("Распечатать отчет на принтере по умолчанию"));
    btnPrintRTF->setText(QStringLiteral("Печать"));
    btnPrintRTF->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sbtnSave = toolButton(this, "sbtnSave", QStyle::SP_DialogSaveButton, QStringLiteral("Запись в файл"));
    sbtnPdf = toolButton(
        this, "sbtnPdf", QStyle::SP_FileDialogContentsView, QStringLiteral("Сохранить отчет в PDF"));
    sbtnExit = toolButton(this, "sbtnExit", QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть окно"));

    RxSpinEdit1 = new QSpinBox(this);
    RxSpinEdit1->setObjectName(QStringLiteral("RxSpinEdit1"));
    // The spin box accepts any int; RxSpinEdit1Change ignores values of 2 and below.
    RxSpinEdit1->setRange(INT_MIN, INT_MAX);
    RxSpinEdit1->setValue(8);
    RxSpinEdit1->setFixedWidth(56);
    edtNlinesMax = pageEdit(this, "edtNlinesMax", QStringLiteral("62"), 40);
    edtNlinesMax->setToolTip(QStringLiteral("Число строк на странице"));
    edtFirstPage = pageEdit(this, "edtFirstPage", QStringLiteral("1"), 40);
    edtLastPage = pageEdit(this, "edtLastPage", QStringLiteral("9999"), 48);
    cbxFormFeed = new QCheckBox(QStringLiteral("Прогон листа"), this);
    cbxFormFeed->setObjectName(QStringLiteral("cbxFormFeed"));
    cbxFormFeed->setChecked(true);
    chkAllPages = new QCheckBox(QStringLiteral("Все страницы"), this);
    chkAllPages->setObjectName(QStringLiteral("chkAllPages"));
    chkAllPages->setChecked(true);

    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    boxes->addWidget(cbxFormFeed);
    boxes->addWidget(chkAllPages);

    auto* toolbar = new QHBoxLayout;
    for (QWidget* w : { static_cast<QWidget*>(sbtnPrint), static_cast<QWidget*>(btnPrintRTF),
             static_cast<QWidget*>(sbtnSave), static_cast<QWidget*>(sbtnPdf),
             static_cast<QWidget*>(sbtnExit) })
        toolbar->addWidget(w);
    toolbar->addSpacing(12);
    toolbar->addWidget(labelFor(this, QStringLiteral("Шрифт"), RxSpinEdit1));
    toolbar->addWidget(RxSpinEdit1);
    toolbar->addSpacing(8);
    toolbar->addWidget(labelFor(this, QStringLiteral("Строк:"), edtNlinesMax));
    toolbar->addWidget(edtNlinesMax);
    toolbar->addSpacing(8);
    toolbar->addWidget(labelFor(this, QStringLiteral("Страницы с"), edtFirstPage));
    toolbar->addWidget(edtFirstPage);
    toolbar->addWidget(labelFor(this, QStringLiteral("по"), edtLastPage));
    toolbar->addWidget(edtLastPage);
    toolbar->addSpacing(8);
    toolbar->addLayout(boxes);
    toolbar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(toolbar);
    layout->addWidget(Memo1, 1);
    resize(760, 520);

    connect(sbtnPrint, &QToolButton::clicked, this, &TfrmReport::btnPrintClick);
    connect(btnPrintRTF, &QToolButton::clicked, this, &TfrmReport::btnPrintRTFClick);
    connect(sbtnSave, &QToolButton::clicked, this, &TfrmReport::btnFileClick);
    connect(sbtnPdf, &QToolButton::clicked, this, &TfrmReport::btnPdfClick);
    connect(sbtnExit, &QToolButton::clicked, this, &TfrmReport::btnCloseClick);
    // Editing any of the three page fields re-parses the line count, but only edtNlinesMax is read
    // by the handler.
    for (QLineEdit* edit : { edtNlinesMax, edtFirstPage, edtLastPage })
        connect(edit, &QLineEdit::textChanged, this, &TfrmReport::edtNlinesMaxChange);
    connect(chkAllPages, &QCheckBox::clicked, this, &TfrmReport::chkAllPagesClick);
    connect(RxSpinEdit1, &QSpinBox::valueChanged, this, &TfrmReport::RxSpinEdit1Change);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        // Find forgets the last search so the prompt appears again, prefilled with the last text
        // found; FindNext repeats the last search without asking.
        lastSearch_.clear();
        FindText();
    });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, &TfrmReport::FindText);
}

void TfrmReport::FormCreate()
{
    ReportFileName_ = QStringLiteral("REPORT.TXT");
    edtNlinesMaxChange();
}

void TfrmReport::ShowNewReport()
{
    // exec blocks until the dialog closes; showEvent refreshes the lines before the first paint.
    exec();
}

void TfrmReport::showEvent(QShowEvent* event)
{
    // Only a changed document resets the model, since a reset would drop the current row and
    // scroll position.
    if (shownVersion_ != report_.version()) {
        lines_->Refresh();
        shownVersion_ = report_.version();
    }
    QDialog::showEvent(event);
}

void TfrmReport::btnPrintClick()
{
    if (!AskYesNo(this, QStringLiteral("Вывести текст отчета на принтер?")))
        return;
    Guarded(this, [this] {
        DevicePrintOptions options;
        // NlinesMax_ is parsed whenever the field is edited, not here.
        options.NlinesMax = NlinesMax_;
        options.formFeed = cbxFormFeed->isChecked();
        options.SetPages(chkAllPages->isChecked(), ToCp1251(edtFirstPage->text()).bytes(),
            ToCp1251(edtLastPage->text()).bytes());
        // A range without a page of the report would print nothing but a form feed.
        if (const auto pages = PagesOutsideRange(linesOf(report_), options)) {
            // A value in pages means the chosen range holds none of the report's pages; the value
            // is how many pages the report has.
            Inform(this,
                QStringLiteral("В отчете нет страниц с %1 по %2: в нем страницы с 1 по %3")
                    .arg(options.firstPage)
                    .arg(options.lastPage)
                    .arg(*pages));
            return;
        }
        // The printer port goes through the same output check as a file.
        if (!mayWrite(printerPort_))
            return;
        stoppable([&] {
            // Progress is counted in lines: Step receives the number read so far before each read,
            // so a cancel stops the output between two lines.
            RunWithProgress(this, QStringLiteral("Вывод отчета на принтер..."), report_.LineCount(),
                [&](JobProgress& progress) {
                    const ReportLineSource lines = linesOf(report_);
                    std::uint64_t printed = 0;
                    PrintToDevice(
                        [&](std::string& text) {
                            progress.Step(printed++);
                            return lines(text);
                        },
                        printerPort_, options);
                });
        });
    });
}

void TfrmReport::btnPrintRTFClick()
{
    if (!AskYesNo(this, QStringLiteral("Распечатать отчет на принтере по умолчанию?")))
        return;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        Inform(this,
            QStringLiteral("В системе не установлен принтер по умолчанию. Отчет можно сохранить в PDF "
                           "и распечатать с другого компьютера."));
        return;
    }
    // In HighResolution mode the painter draws at the printer's own resolution, which
    // PrintReport's margins and font sizes are computed against.
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    printer.setDocName(QString());
    Guarded(this, [&] {
        stoppable([&] {
            // A false result (a printer failure) is reported with the printer's name; a cancel is
            // absorbed by stoppable.
            if (!printInBackground(printer, QStringLiteral("Печать отчета...")))
                Inform(this,
                    QStringLiteral("Не удалось распечатать отчет на принтере %1")
                        .arg(defaultPrinter.printerName()));
        });
    });
}

void TfrmReport::btnFileClick()
{
    const QString findingsFilter = QStringLiteral("Таблица находок (*.csv)");
    QString filter;
    // A bare name (the first proposal) is proposed in the user's home, not the working folder.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"),
        ChooserStart(ReportFileName_, {}),
        QStringLiteral("Текстовый файл (*.txt);;%1;;Все файлы (*)").arg(findingsFilter), &filter,
        QFileDialog::DontConfirmOverwrite);
    // The chooser was told not to confirm overwriting, so mayWrite is the only check before
    // writing.
    if (chosen.isEmpty() || !mayWrite(ToPath(chosen)))
        return;
    // The selected filter decides the format, not the file's extension: the findings filter writes
    // a CSV table through SaveFindings.
    if (filter == findingsFilter) {
        Guarded(this, [this, &chosen] { SaveFindings(report_, ToPath(chosen)); });
        return;
    }
    // Only a text save changes the name proposed next time, which is also the base of the PDF
    // proposal.
    ReportFileName_ = chosen;
    Guarded(this, [this] { SaveReportText(report_, ToPath(ReportFileName_).string()); });
}

void TfrmReport::btnPdfClick()
{
    QString proposed = ReportFileName_;
    // The last suffix is swapped for .pdf: "REPORT.TXT" becomes "REPORT.pdf", and a name without a
    // suffix simply gains ".pdf".
    if (const QString suffix = QFileInfo(proposed).suffix(); !suffix.isEmpty())
        proposed.chop(suffix.size() + 1);
    proposed += QStringLiteral(".pdf");
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет в PDF"),
        ChooserStart(proposed, {}), QStringLiteral("PDF (*.pdf)"));
    if (!chosen.isEmpty() && mayWrite(ToPath(chosen)))
        Guarded(this, [this, &chosen] { stoppable([this, &chosen] { SaveReportPdf(chosen); }); });
}

bool TfrmReport::mayWrite(const std::filesystem::path& file)
{
    // Without an outputCheck_ every destination is accepted; a returned message is shown and the
    // write is refused.
    const std::optional<Cp1251String> problem = outputCheck_ ? outputCheck_(file) : std::nullopt;
    if (problem)
        Inform(this, FromCp1251(*problem));
    return !problem;
}

void TfrmReport::SaveReportPdf(const QString& fileName)
{
    // The PDF is printed to file.path(). commit() is reached only after a successful print,
    // because both a failure and a cancel leave this method by exception.
    ReplacingFile file(ToPath(fileName));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FromPath(file.path()));
    printer.setDocName(QString());
    if (!printInBackground(printer, QStringLiteral("Сохранение отчета в PDF...")))
        throw IoError("не удается записать \"" + file.target().string() + "\"");
    file.commit();
}

bool TfrmReport::printInBackground(QPrinter& printer, const QString& label)
{
    bool printed = false;
    // The font and DPI are read here on the window's thread, so the worker touches no widget.
    const QFont font = Memo1->font();
    const int dpi = Memo1->logicalDpiY();
    // The progress maximum is the line count, matching the counter PrintReport passes to its
    // callback.
    RunWithProgress(this, label, report_.LineCount(), [&](JobProgress& progress) {
        printed
            = PrintReport(report_, font, dpi, printer, [&](std::uint64_t lines) { progress.Step(lines); });
    });
    return printed;
}

template <typename Job> void TfrmReport::stoppable(Job&& job)
{
    // Only Interrupted is absorbed; any other exception propagates to the Guarded around the call.
    try {
        std::forward<Job>(job)();
    } catch (const Interrupted&) {
        // Cancelled in the progress dialog: a file is left as it was, and that is all.
    }
}

void TfrmReport::btnCloseClick()
{
    close();
}

void TfrmReport::edtNlinesMaxChange()
{
    Guarded(this,
        [this] { NlinesMax_ = DevicePrintOptions::ParseNlinesMax(ToCp1251(edtNlinesMax->text()).bytes()); });
}

void TfrmReport::chkAllPagesClick()
{
    edtFirstPage->setEnabled(!chkAllPages->isChecked());
    edtLastPage->setEnabled(!chkAllPages->isChecked());
}

void TfrmReport::RxSpinEdit1Change()
{
    // Values of 2 or less are ignored, leaving the current font unchanged.
    if (RxSpinEdit1->value() <= 2)
        return;
    QFont font = Memo1->font();
    // A point size replaces the pixel size that ReportFont set.
    font.setPointSize(RxSpinEdit1->value());
    Memo1->setFont(font);
    Memo1->doItemsLayout(); // the rows take the new font's height
}

void TfrmReport::FindText()
{
    if (lastSearch_.isEmpty()) {
        bool ok = false;
        lastSearch_ = QInputDialog::getText(this, QStringLiteral("Поиск"), QStringLiteral("Найти в отчете:"),
            QLineEdit::Normal, lastFound_, &ok);
        if (!ok || lastSearch_.isEmpty())
            return;
    }
    // From the line after the current one (the first line when there is none), round to it.
    const QModelIndex current = Memo1->currentIndex();
    // Starting after the current row makes a repeated search move on to the next hit, and the wrap
    // in FindLine reaches the current row last. When the current row is the last one, from equals
    // the count and the search starts over from the top.
    const std::size_t from = current.isValid() ? static_cast<std::size_t>(current.row()) + 1 : 0;
    const std::optional<std::size_t> found = FindLine(report_, lastSearch_, from);
    if (!found) {
        // lastSearch_ is kept after a miss, so FindNext retries the same text without prompting.
        Inform(this, QStringLiteral("Текст \"%1\" не найден").arg(lastSearch_));
        return;
    }
    // The text found becomes the default of the next prompt.
    lastFound_ = lastSearch_;
    const QModelIndex row = lines_->index(static_cast<int>(*found));
    Memo1->setCurrentIndex(row);
    Memo1->scrollTo(row, QAbstractItemView::PositionAtCenter);
}

} // namespace venqor::gui

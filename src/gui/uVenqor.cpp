/*
 * Builds the main window: its controls, layout and tab order, and the link from the command
 * buttons to the command list. The window keeps its settings in state_. takeControls copies the
 * controls into it before an action, and showControls and showFormat copy it back. The settings
 * are read at creation and written at close. A command runs on a QThread with state_ and the
 * WindowHost. Meanwhile the command buttons are disabled, handlers that would touch state_ return
 * early, and closing asks whether to stop. runEnded joins the thread, reports a failure or a
 * silent stop, and enables the buttons again.
 */
#include "gui/uVenqor.h"

#include "app/Formats.h"
#include "app/Settings.h"
#include "app/Version.h"
#include "base/Errors.h"
#include "commands/CommandList.h"
#include "commands/TextConversion.h"
#include "gui/Dialogs.h"
#include "gui/GuiText.h"
#include "gui/HelpWindow.h"
#include "gui/Pickers.h"
#include "gui/RegisterImportDialog.h"
#include "gui/Ureport.h"
#include "gui/WindowHost.h"
#include "run/OutputFile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <QToolButton>

#include <clocale>
#include <utility>

namespace venqor::gui {

namespace {

// The text of lblVersion: the version with its build date, and what the program is for.
const QString VersionLine
    = QString::fromLatin1(VenqorVersion) + QStringLiteral(" Проверка реестров льготников");

// The object name matters: connectEvents finds each command button's command by comparing it with
// the command list.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
    QStyle::StandardPixmap glyph)
{
    // The icon comes from the current style's standard pixmaps.
    auto* button = named(new QPushButton(parent->style()->standardIcon(glyph), caption, parent), name);
    button->setToolTip(hint);
    button->setMinimumWidth(140);
    return button;
}

// Editable with NoInsert: the user may type a value that is not in the list, which currentText
// returns but which is not added to the items.
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    return box;
}

QCheckBox* checkBox(
    QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setToolTip(hint);
    return box;
}

// The buddy may be null for labels that name no control.
QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setBuddy(buddy);
    return l;
}

// Sets a text only when it differs, so that an edit the user is typing in keeps its cursor.
void setText(QLineEdit& edit, const QString& text)
{
    if (edit.text() != text)
        edit.setText(text);
}

// Same rule for a combo box, whose current text is its edit text when editable.
void setText(QComboBox& box, const QString& text)
{
    if (box.currentText() != text)
        box.setCurrentText(text);
}

} // namespace

// Controls are built and laid out before FormCreate fills them from the settings. The viewer is
// made before the host, which holds a reference to it. Signals are connected last.
TfrmMain::TfrmMain(const ProgramPlaces& places, QWidget* parent)
    : QWidget(parent)
    , state_(DefaultMainState(places))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Проверка ФИО на соответствие страх. номеру"));
    buildControls();
    layOutControls();
    FormCreate();
    frmReport_ = std::make_unique<TfrmReport>(this);
    frmReport_->SetPrinterPort(state_.PrinterPort);
    // Read at call time: a file equal to the printer port is checked as the port, any other as an
    // output file, both against the current state_.
    frmReport_->SetOutputCheck([this](const std::filesystem::path& file) {
        return file == state_.PrinterPort ? PrinterPortProblem(file, state_) : OutputProblem(file, state_);
    });
    host_ = std::make_unique<WindowHost>(*this, *ProgressBar1, *lblRecCount, *frmReport_);
    connectEvents();
    // Detects the format once for the file read from the settings, since showControls blocked the
    // edit's change signal.
    FilenameEdit1Change();
}

TfrmMain::~TfrmMain()
{
    // A run still under way (the program quits) stops, even one waiting for the window.
    if (run_) {
        // Abandon makes a run waiting for a queued dialog throw Interrupted; that dialog will
        // never run, because the window does not return to its event loop, so without it wait()
        // would not end.
        host_->Abandon();
        run_->wait();
    }
}

void TfrmMain::buildControls()
{
    lblVersion = label(this, "lblVersion", QString());
    lblVersion->setStyleSheet(QStringLiteral("color: navy"));
    dedtNUMS = named(new QLineEdit(this), "dedtNUMS");
    AttachDirectoryPicker(*dedtNUMS, state_.LastDir);
    FilenameEdit1 = named(new QLineEdit(this), "FilenameEdit1");
    AttachFileOpenPicker(
        *FilenameEdit1, state_.LastDir, QStringLiteral("Файл с данными"), QStringLiteral("Все файлы (*)"));
    FilenameEdit1->setAcceptDrops(false); // a dropped file goes to the window, which takes its name
    Label3 = label(this, "Label3", QStringLiteral("Имя файла с данными"), FilenameEdit1);
    Label9 = label(this, "Label9", QStringLiteral("Каталог с таблицей NUMS или имя БД"), dedtNUMS);

    btnCheckStrNum = commandButton(this, "btnCheckStrNum", QStringLiteral("Проверка ФИО"),
        QStringLiteral("Проверка страх номеров на соответствие ФИО"), QStyle::SP_DialogApplyButton);
    btnReport = commandButton(this, "btnReport", QStringLiteral("Отчет"),
        QStringLiteral("Показать последний отчет"), QStyle::SP_FileDialogContentsView);
    btnSetStrNum = commandButton(this, "btnSetStrNum", QStringLiteral("Простановка"),
        QStringLiteral("Поиск и простановка страх номеров по ФИО и д/р"), QStyle::SP_ArrowRight);
    bbtnCorrAdres = commandButton(this, "bbtnCorrAdres", QStringLiteral("Правка адресов"),
        QStringLiteral("Правка адресов - удаление вед. запятой и тп"), QStyle::SP_FileDialogDetailedView);
    btnText2Table = commandButton(this, "btnText2Table", QStringLiteral("Преобразовать"),
        QStringLiteral("Преобразовать отобранные строки  текстового файла в таблицу"),
        QStyle::SP_DriveHDIcon);
    btnImportNums = commandButton(this, "btnImportNums", QStringLiteral("Импорт реестра"),
        QStringLiteral("Построить таблицу NUMS из файла реестра CSV или dBASE"), QStyle::SP_DialogOpenButton);
    btnHelp = commandButton(this, "btnHelp", QStringLiteral("Справка"),
        QStringLiteral("Руководство пользователя (F1)"), QStyle::SP_MessageBoxQuestion);

    btnStop = commandButton(this, "btnStop", QStringLiteral("Стоп"), QStringLiteral("Остановить обработку"),
        QStyle::SP_BrowserStop);
    // Escape stops the run; while no run is under way the button is disabled and the key does
    // nothing.
    btnStop->setShortcut(Qt::Key_Escape);
    // Disabled until a run starts; setCommandButtonsEnabled switches it the opposite way to the
    // command buttons.
    btnStop->setEnabled(false);

    chkNoStatErrors = checkBox(this, "chkNoStatErrors", QStringLiteral("Без ошибок статуса"));
    chkNoBirthErrors = checkBox(this, "chkNoBirthErrors", QStringLiteral("Без ошибок д/рождения"));
    chkFoundOnly = checkBox(this, "chkFoundOnly", QStringLiteral("Только поиск"),
        QStringLiteral("Поиск новых страх. номеров без простановки в файл"));
    chkByQuery = checkBox(this, "chkByQuery", QStringLiteral("SQL поиск"));
    chkAnkList = checkBox(this, "chkAnkList", QStringLiteral("Список ненайденных"));

    QStringList formats;
    // The formats appear in the order of FormatTable.
    for (const FormatRow& row : FormatTable())
        formats << FromCp1251(row.format);
    cbxFrmtList = comboBox(this, "cbxFrmtList", formats);
    cbxSchList = comboBox(this, "cbxSchList",
        { QStringLiteral("EDV3"), QStringLiteral("EDV4"), QStringLiteral("EDV4V"), QStringLiteral("FOMS"),
            QStringLiteral("FSS") });
    edtTblName = named(new QLineEdit(this), "edtTblName");
    btnTblName = named(new QToolButton(this), "btnTblName");
    btnTblName->setText(QStringLiteral("…"));
    btnTblName->setToolTip(QStringLiteral("Выбрать файл таблицы"));
    btnTblName->setAccessibleName(QStringLiteral("Выбрать файл таблицы"));
    cbxCopyCond = comboBox(
        this, "cbxCopyCond", { QStringLiteral("Все"), QStringLiteral("Только"), QStringLiteral("Кроме") });
    cbxCopyCond->setAccessibleName(QStringLiteral("Какие строки отбирать"));
    cbxCopyValue = comboBox(this, "cbxCopyValue",
        { QStringLiteral("начинаюшиеся с"), QStringLiteral("содержащие"), QStringLiteral("не содержащие") });
    cbxCopyValue->setAccessibleName(QStringLiteral("Как сравнивать текст отбора"));
    edtCopyValue = named(new QLineEdit(this), "edtCopyValue");
    edtCopyValue->setAccessibleName(QStringLiteral("Текст отбора и признак строки записи"));
    Label2 = label(this, "Label2", QStringLiteral("Формат файла"), cbxFrmtList);
    Label4 = label(this, "Label4", QStringLiteral("Схема"), cbxSchList);
    Label5 = label(this, "Label5", QStringLiteral("Таблица"), edtTblName);
    lblFmt = label(this, "lblFmt", QString());

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Label1 = label(Panel1, "Label1", QStringLiteral("Число записей"));
    lblRecCount = label(Panel1, "lblRecCount", QString());
    lblRecCount->setMinimumWidth(60);
    lblCount = label(Panel1, "lblCount", QStringLiteral("-"));
    ProgressBar1 = named(new QProgressBar(Panel1), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();

    // Tab order of the design.
    QWidget* order[] = { dedtNUMS, FilenameEdit1, btnCheckStrNum, btnSetStrNum, btnReport, btnText2Table,
        chkFoundOnly, cbxFrmtList, cbxSchList, edtTblName, btnTblName, cbxCopyCond, cbxCopyValue,
        edtCopyValue, chkNoStatErrors, chkNoBirthErrors, bbtnCorrAdres, chkByQuery, chkAnkList, btnImportNums,
        btnHelp, btnStop };
    // Chains neighbours pairwise, so Tab follows this array rather than the layout's order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The whole window takes drops; dropEvent puts the file's name into FilenameEdit1.
    setAcceptDrops(true);
}

void TfrmMain::layOutControls()
{
    auto* top = new QHBoxLayout;
    top->addWidget(Label3);
    top->addStretch(1);
    top->addWidget(lblVersion);

    auto* checks = new QGridLayout;
    checks->addWidget(chkNoStatErrors, 0, 0);
    checks->addWidget(chkNoBirthErrors, 1, 0);
    checks->addWidget(chkFoundOnly, 0, 1);
    checks->addWidget(chkByQuery, 1, 1);

    auto* format = new QGridLayout;
    format->addWidget(Label2, 0, 0);
    format->addWidget(Label4, 0, 1);
    format->addWidget(Label5, 0, 2);
    format->addWidget(cbxFrmtList, 1, 0);
    format->addWidget(cbxSchList, 1, 1);
    auto* table = new QHBoxLayout;
    table->setSpacing(2);
    table->addWidget(edtTblName, 1);
    table->addWidget(btnTblName);
    format->addLayout(table, 1, 2);
    format->addWidget(cbxCopyCond, 2, 0);
    format->addWidget(cbxCopyValue, 2, 1);
    format->addWidget(edtCopyValue, 2, 2);
    format->setColumnStretch(0, 2);
    format->setColumnStretch(1, 3);
    format->setColumnStretch(2, 2);

    auto* last = new QHBoxLayout;
    last->addWidget(lblFmt, 1);
    last->addWidget(chkAnkList);

    auto* left = new QVBoxLayout;
    left->addWidget(Label9);
    left->addWidget(dedtNUMS);
    left->addLayout(checks);
    left->addLayout(format);
    left->addStretch(1);
    left->addLayout(last);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { btnCheckStrNum, btnReport, btnSetStrNum, bbtnCorrAdres, btnText2Table })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnImportNums);
    buttons->addWidget(btnHelp);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addSpacing(8);
    middle->addLayout(buttons);

    // The progress bar takes the spare width of the status panel, with Stop at its right end.
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(6, 2, 6, 2);
    status->addWidget(Label1);
    status->addWidget(lblRecCount);
    status->addWidget(lblCount);
    status->addWidget(ProgressBar1, 1);
    status->addStretch(0);
    status->addWidget(btnStop);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(8, 6, 8, 4);
    window->addLayout(top);
    window->addWidget(FilenameEdit1);
    window->addLayout(middle, 1);
    window->addWidget(Panel1);
    resize(588, 325);
}

void TfrmMain::connectEvents()
{
    connect(FilenameEdit1, &QLineEdit::textChanged, this, &TfrmMain::FilenameEdit1Change);
    connect(cbxFrmtList, &QComboBox::currentTextChanged, this, &TfrmMain::cbxFrmtListChange);
    connect(btnReport, &QPushButton::clicked, this, &TfrmMain::btnReportClick);
    connect(btnTblName, &QToolButton::clicked, this, &TfrmMain::btnTblNameClick);
    connect(btnImportNums, &QPushButton::clicked, this, &TfrmMain::btnImportNumsClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmMain::btnHelpClick);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
        &TfrmMain::btnHelpClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmMain::btnStopClick);
    // Each button's command is found by its object name; with several matches the last one wins. A
    // button without a command is kept with null and stays disabled.
    for (QPushButton* button : { btnCheckStrNum, btnSetStrNum, bbtnCorrAdres, btnText2Table }) {
        const CommandInfo* command = nullptr;
        for (const CommandInfo& c : CommandList())
            if (QLatin1StringView(c.button.data(), qsizetype(c.button.size())) == button->objectName())
                command = &c;
        commandButtons_.emplace_back(button, command);
        if (command)
            connect(button, &QPushButton::clicked, this, [this, command] { CommandButtonClick(*command); });
    }
    // The starting state: command buttons enabled, Stop disabled.
    setCommandButtonsEnabled(true);
}

void TfrmMain::FormCreate()
{
    // Numbers with a decimal point, whatever the system's locale (the runtime's
    // formatting is process-wide; the dates are dd.mm.yyyy by the core's own routines).
    std::setlocale(LC_NUMERIC, "C");
    lblVersion->setText(VersionLine);
    Guarded(this, [this] { ReadSettings(state_); }); // a file it cannot read leaves the defaults
    // The SQL search box starts from the stored setting.
    state_.byQuery = state_.UseQuery;
    showControls();
}

void TfrmMain::FormClose()
{
    // The controls are taken first, so the saved settings hold what the user last entered even if
    // no command ran.
    takeControls();
    Guarded(this, [this] { WriteSettings(state_); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A run owns the window's state until it ends: the user may stop it, and the window
    // closes when it has ended, or let it go on.
    if (run_) {
        // The window stays open. closeAfterRun_ makes runEnded close it, and a second close while
        // it is set does not ask again.
        event->ignore();
        if (!closeAfterRun_ && AskYesNo(this, QStringLiteral("Прервать обработку?"))) {
            closeAfterRun_ = true;
            btnStopClick();
        }
        return;
    }
    FormClose();
    event->accept();
}

void TfrmMain::FilenameEdit1Change()
{
    // While a run is under way state_ belongs to it, so this and the other handlers that read the
    // controls return without touching it.
    if (run_)
        return;
    takeControls();
    // Detection may change the format, schema, table and record type; showFormat shows what it
    // chose.
    Guarded(this, [this] { DetectFormat(state_); });
    showFormat();
}

void TfrmMain::cbxFrmtListChange()
{
    if (run_)
        return;
    takeControls();
    Guarded(this, [this] { ApplyFormat(state_); });
    showFormat();
}

void TfrmMain::btnReportClick()
{
    // Modal; the button is disabled during a run, so the viewer is not opened while the run writes
    // the report.
    frmReport_->exec();
}

void TfrmMain::btnTblNameClick()
{
    if (run_)
        return;
    takeControls();
    // Proposes the current table file, with dbf as its default suffix.
    const QString chosen = ChooseSaveName(*this, QStringLiteral("Таблица для преобразования"),
        QStringLiteral("Таблицы dBASE (*.dbf *.DBF);;Все файлы (*)"), QStringLiteral("dbf"),
        FromPath(TableFile(state_)), state_.LastDir);
    if (!chosen.isEmpty())
        edtTblName->setText(QDir::toNativeSeparators(chosen));
}

void TfrmMain::btnImportNumsClick()
{
    if (run_)
        return;
    takeControls();
    RegisterImportDialog dialog(FromPath(state_.registerLocation), state_.LastDir, this);
    dialog.exec();
    // Only a completed import puts its target into the register location.
    if (dialog.Imported())
        dedtNUMS->setText(dialog.Target());
}

void TfrmMain::btnHelpClick()
{
    // Created on first use and kept; later presses and F1 bring the same window forward.
    if (!frmHelp_)
        frmHelp_ = std::make_unique<HelpWindow>(FindGuideFile(PlaceFactsHere().programDir), this);
    frmHelp_->show();
    frmHelp_->raise();
    frmHelp_->activateWindow();
}

void TfrmMain::CommandButtonClick(const CommandInfo& command)
{
    if (run_)
        return;
    // The run reads state_ from its thread. The window does not write it again until runEnded,
    // because the handlers return early meanwhile.
    takeControls();
    setCommandButtonsEnabled(false);
    // Resets the stop and starts painting before the thread exists, so a quick stop is not lost.
    host_->RunStarting();
    runFailure_ = nullptr;
    runStopped_ = false;
    // Exceptions are caught on the thread: Interrupted marks a stop, and any other failure is kept
    // for runEnded to raise on the window's thread.
    run_.reset(QThread::create([this, &command] {
        try {
            command.run(state_, *host_);
        } catch (const Interrupted&) {
            runStopped_ = true;
        } catch (...) {
            runFailure_ = std::current_exception();
        }
    }));
    // finished comes from the run's thread, so runEnded is queued to the window's thread, after
    // runFailure_ and runStopped_ are written.
    connect(run_.get(), &QThread::finished, this, &TfrmMain::runEnded);
    run_->start();
}

void TfrmMain::btnStopClick()
{
    // Only notes the request; the run ends at its next progress call.
    if (run_)
        host_->RequestStop();
}

void TfrmMain::runEnded()
{
    // Waits until the thread has fully ended before the QThread is deleted.
    run_->wait();
    run_.reset();
    host_->RunEnded();
    // The failure is cleared and raised again inside Guarded, so it is reported like any other
    // error of the window.
    if (const std::exception_ptr failure = std::exchange(runFailure_, nullptr))
        Guarded(this, [&failure] { std::rethrow_exception(failure); });
    // A command without a summary (the conversion) is not left to end in silence.
    if (runStopped_ && !host_->ToldOfStop())
        Inform(this, QStringLiteral("Обработка прервана пользователем"));
    setCommandButtonsEnabled(true);
    // Cleared first; close() then finds no run, so closeEvent saves the settings and accepts.
    if (std::exchange(closeAfterRun_, false))
        close();
}

void TfrmMain::setCommandButtonsEnabled(bool enabled)
{
    btnReport->setEnabled(enabled);
    btnImportNums->setEnabled(enabled);
    btnTblName->setEnabled(enabled); // its dialog starts from the state that a run owns
    for (const auto& [button, command] : commandButtons_)
        button->setEnabled(enabled && command);
    btnStop->setEnabled(!enabled);
}

void TfrmMain::takeControls()
{
    state_.dataFile = ToPath(FilenameEdit1->text());
    state_.registerLocation = ToPath(dedtNUMS->text()).string();
    state_.format = ToCp1251(cbxFrmtList->currentText());
    state_.schema = ToCp1251(cbxSchList->currentText());
    state_.tableName = ToPath(edtTblName->text());
    state_.copyCondition = ToCp1251(cbxCopyCond->currentText());
    state_.copyMatchKind = ToCp1251(cbxCopyValue->currentText());
    state_.recordType = ToCp1251(edtCopyValue->text());
    state_.foundOnly = chkFoundOnly->isChecked();
    state_.noStatusErrors = chkNoStatErrors->isChecked();
    state_.noBirthErrors = chkNoBirthErrors->isChecked();
    state_.byQuery = chkByQuery->isChecked();
    state_.collectNotFound = chkAnkList->isChecked();
}

void TfrmMain::showControls()
{
    // Blocked, so filling the controls does not call FilenameEdit1Change or cbxFrmtListChange,
    // which would take the controls and detect the format again.
    const QSignalBlocker blockFile(FilenameEdit1);
    const QSignalBlocker blockFormat(cbxFrmtList);
    setText(*FilenameEdit1, FromPath(state_.dataFile));
    setText(*dedtNUMS, FromPath(state_.registerLocation));
    setText(*cbxCopyCond, FromCp1251(state_.copyCondition));
    setText(*cbxCopyValue, FromCp1251(state_.copyMatchKind));
    chkFoundOnly->setChecked(state_.foundOnly);
    chkNoStatErrors->setChecked(state_.noStatusErrors);
    chkNoBirthErrors->setChecked(state_.noBirthErrors);
    chkByQuery->setChecked(state_.byQuery);
    chkAnkList->setChecked(state_.collectNotFound);
    lblRecCount->setText(FromCp1251(state_.recordCountLabel));
    showFormat();
}

void TfrmMain::showFormat()
{
    // Blocked, so showing a format that was just detected or applied does not apply it again.
    const QSignalBlocker blockFormat(cbxFrmtList);
    setText(*cbxFrmtList, FromCp1251(state_.format));
    setText(*cbxSchList, FromCp1251(state_.schema));
    setText(*edtTblName, FromPath(state_.tableName));
    setText(*edtCopyValue, FromCp1251(state_.recordType));
    lblFmt->setText(FromCp1251(state_.formatLabel));
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is looked at, and only a local file is accepted.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    // The change signal runs FilenameEdit1Change, which detects the format of the dropped file
    // unless a run is under way.
    FilenameEdit1->setText(QDir::toNativeSeparators(urls.first().toLocalFile()));
    event->acceptProposedAction();
}

} // namespace venqor::gui

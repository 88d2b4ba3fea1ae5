/*
 * Builds the import form and runs one import at a time through a BackgroundJob. start checks both
 * fields, locks the form and hands the job a closure that writes result_ on the job's thread. The
 * job reports back through its events: started and progressed move the bar. ended unlocks the
 * form, reports success, a stop or a failure, and closes the dialog if a close was asked for
 * during the run. reject never closes while the job runs: it stops the job and leaves the closing
 * to ended.
 */
#include "gui/RegisterImportDialog.h"

#include "base/Errors.h"
#include "base/Passwords.h"
#include "gui/BackgroundJob.h"
#include "gui/Dialogs.h"
#include "gui/GuiText.h"
#include "gui/Pickers.h"
#include "register/RegisterImport.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace venqor::gui {

namespace {

// The bar's int range stays fixed; import positions of any 64-bit size are scaled into it.
constexpr int BarSteps = 1000;

} // namespace

RegisterImportDialog::RegisterImportDialog(
    const QString& target, std::filesystem::path& lastDir, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRegisterImport"));
    setWindowTitle(QStringLiteral("Импорт реестра"));

    edtSource = new QLineEdit(this);
    edtSource->setObjectName(QStringLiteral("edtSource"));
    edtSource->setToolTip(
        QStringLiteral("Реестр в файле CSV (UTF-8, первая строка - имена столбцов NUM, FAM, "
                       "NAM, OTCH, BIRTH) или dBASE (.dbf)"));
    // The picker opens in lastDir and records there the folder of the file chosen, which is why
    // lastDir is held by reference.
    AttachFileOpenPicker(*edtSource, lastDir, QStringLiteral("Файл реестра"),
        QStringLiteral("Реестры (*.csv *.CSV *.dbf *.DBF);;Все файлы (*)"));
    edtTarget = new QLineEdit(target, this);
    edtTarget->setObjectName(QStringLiteral("edtTarget"));
    AttachDirectoryPicker(*edtTarget, lastDir);
    auto* lblSource = new QLabel(QStringLiteral("Файл реестра (CSV или dBASE)"), this);
    lblSource->setBuddy(edtSource);
    auto* lblTarget = new QLabel(QStringLiteral("Каталог с таблицей NUMS или имя БД"), this);
    lblTarget->setBuddy(edtTarget);

    barImport = new QProgressBar(this);
    barImport->setObjectName(QStringLiteral("barImport"));
    barImport->setAccessibleName(QStringLiteral("Ход импорта"));
    barImport->setRange(0, BarSteps);
    barImport->setValue(0);
    btnImport = new QPushButton(QStringLiteral("Импорт"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setToolTip(
        QStringLiteral("Построить таблицу NUMS из файла реестра; прежняя таблица заменяется, "
                       "только когда новая готова"));
    btnStop = new QPushButton(QStringLiteral("Стоп"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setToolTip(QStringLiteral("Остановить импорт; реестр останется прежним"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* fields = new QFormLayout;
    fields->setRowWrapPolicy(QFormLayout::WrapAllRows);
    fields->addRow(lblSource, edtSource);
    fields->addRow(lblTarget, edtTarget);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(barImport);
    layout->addLayout(buttons);
    resize(520, sizeHint().height());

    BackgroundJob::Events events;
    // A reported maximum of 0 is taken as 1, so progressed never divides by zero.
    events.started = [this](std::uint64_t maximum) {
        maximum_ = std::max<std::uint64_t>(maximum, 1);
        barImport->setValue(0);
    };
    events.progressed = [this](std::uint64_t position) {
        // Positions past the maximum are clamped. With maximum 20000, position 5000 gives
        // 5000*1000/20000 = 250, and position 25000 gives 1000.
        barImport->setValue(int(std::min(position, maximum_) * BarSteps / maximum_));
    };
    events.ended = [this](std::exception_ptr failure) { ended(failure); };
    job_ = std::make_unique<BackgroundJob>(std::move(events));

    connect(btnImport, &QPushButton::clicked, this, &RegisterImportDialog::start);
    // Stop goes straight to the job; the form is restored only when the end arrives through ended.
    connect(btnStop, &QPushButton::clicked, job_.get(), &BackgroundJob::Stop);
    connect(btnClose, &QPushButton::clicked, this, &RegisterImportDialog::reject);
    btnImport->setDefault(true);
    // The form starts idle: Import and both fields enabled, Stop disabled.
    setRunning(false);
}

RegisterImportDialog::~RegisterImportDialog() = default;

QString RegisterImportDialog::Target() const
{
    return edtTarget->text().trimmed();
}

void RegisterImportDialog::start()
{
    // Both texts are trimmed and converted before the checks, so a field holding only blanks
    // counts as empty.
    const std::string source = ToPath(edtSource->text().trimmed()).string();
    const std::string target = ToPath(Target()).string();
    if (source.empty()) {
        Inform(this, QStringLiteral("Выберите файл реестра (CSV или dBASE)."));
        return;
    }
    if (target.empty()) {
        Inform(
            this, QStringLiteral("Укажите каталог с таблицей NUMS или имя БД, куда импортировать реестр."));
        return;
    }
    barImport->setValue(0);
    setRunning(true);
    // source and target are captured by value because they are locals of this call; result_ is
    // written only by the job and read in ended once it has finished.
    job_->Start([this, source, target](
                    ProgressSink& progress) { result_ = ImportRegister(source, target, &progress); });
}

void RegisterImportDialog::ended(std::exception_ptr failure)
{
    setRunning(false);
    if (!failure) {
        // On success the bar is filled to the end, whatever the last progress value was.
        barImport->setValue(BarSteps);
        imported_ = true;
        Inform(this,
            QStringLiteral("Реестр импортирован в %1.\nЗаписей: %2\nИсправлено значений "
                           "(ФИО в заглавных буквах, без пробелов по краям): %3")
                .arg(FromPath(ShownLocation(ToPath(Target()).string())))
                .arg(result_.rows)
                .arg(result_.mendedNames));
    } else {
        // Any failure, a stop included, empties the bar.
        barImport->setValue(0);
        try {
            std::rethrow_exception(failure);
        } catch (const Interrupted&) {
            Inform(this, QStringLiteral("Импорт остановлен: реестр оставлен прежним."));
        } catch (const std::exception& error) {
            ShowFailure(this, error);
        }
    }
    // std::exchange clears the flag as it reads it, so a close deferred once does not affect the
    // next import.
    if (std::exchange(closeAfterImport_, false))
        QDialog::reject();
}

// QDialog routes Esc and closing the window through reject, so all three ways of leaving pass this
// check.
void RegisterImportDialog::reject()
{
    // The import ends first: at the stop, before the register is replaced.
    if (job_->Running()) {
        // Closing waits for the end: ended sees this flag and calls QDialog::reject once the job
        // has stopped.
        closeAfterImport_ = true;
        job_->Stop();
        return;
    }
    QDialog::reject();
}

// Import and Stop are never enabled together, and the paths cannot be edited while a job holds
// copies of them.
void RegisterImportDialog::setRunning(bool running)
{
    btnImport->setEnabled(!running);
    btnStop->setEnabled(running);
    edtSource->setEnabled(!running);
    edtTarget->setEnabled(!running);
}

} // namespace venqor::gui

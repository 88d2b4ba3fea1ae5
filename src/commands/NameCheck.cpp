/*
 * Implements the name check. CheckNames prepares a ProcessingRun, opens the register for lookups
 * by number and, when asked, an ANKT table for people not found, then reads the data file with
 * NameChecker. For each record, the checker takes the number, names, birth date and sex, and
 * reports line, date and checksum problems. It then looks the number up and compares the
 * register's name, birth date and status. Lookup keys come ahead of time through LookupKeyOf. ANKT
 * rows are committed after reading, and only if the run was not stopped.
 */
#include "commands/NameCheck.h"

#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/Dates.h"
#include "register/NotFoundTable.h"
#include "register/StrNum.h"
#include "scan/ScanCSV.h"
#include "scan/Schema.h"

#include <algorithm>

namespace venqor {

namespace {

constexpr std::string_view NameCheckFields[] = { "STRNUM", "FAM", "NAM", "OTCH", "BIRTH", "SEX" };
constexpr std::size_t NameLength = 40;
constexpr std::int32_t FormatMessageLimit = 100; // messages 1..99 are written

// Position (from 1) of the first character in which two names differ; the length of the
// shorter plus one when one begins the other.
int firstDifference(Cp1251View a, Cp1251View b)
{
    // "ABC" against "ABD" gives 3; "AB" against "ABC" gives 3, the shorter length plus one.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return static_cast<int>(i + 1);
}

// Position in `b` of its last character that differs from `a`: b's length minus the longest
// common ending of the two.
int lastDifference(Cp1251View a, Cp1251View b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t k = 0;
    // "AXC" against "AYC" gives 3 - 1 = 2, the Y; two equal names give 0.
    while (k < n && a[a.size() - 1 - k] == b[b.size() - 1 - k])
        ++k;
    return static_cast<int>(b.size() - k);
}

void lowerLatin(Cp1251String& s)
{
    // Only ASCII A to Z are lowered; every other byte, Cyrillic included, is kept, so the length
    // and positions stay the same.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 'A' && s[i] <= 'Z')
            s[i] = static_cast<char>(s[i] - 'A' + 'a');
}

// The record step of the name check, with the counters of the command. The values of the
// current record are reused from line to line; every one of them is set anew for each.
class NameChecker {
public:
    NameChecker(
        ProcessingRun& run, const std::vector<int>& fields, Register& numbers, NotFoundTable* notFound)
        : run_(run)
        , report_(run.Report())
        , state_(run.State())
        , line_(run.Line())
        , register_(numbers)
        , notFound_(notFound)
        , iNum_(fields[0])
        , iFam_(fields[1])
        , iNam_(fields[2])
        , iOtch_(fields[3])
        , iBirth_(fields[4])
        , iSex_(fields[5])
    {
    }

    void CheckRecord();
    // The key of the record's lookup by number, gathered ahead of CheckRecord.
    bool LookupKeyOf(LookupKey& key) const
    {
        // Only a positive number is looked up; 0 (no number) and negative values (a failed
        // checksum, as CheckRecord reports them) give no key.
        key.number = TextToStrNum(numberText().bytes());
        return key.number > 0;
    }

    std::int64_t NoNumberCount = 0;
    std::int64_t NotFoundCount = 0;

private:
    Cp1251View numberText() const { return FieldValue(line_, state_.Fields, iNum_).substr(0, NameLength); }
    void formatError(std::string_view kind, Cp1251View what, Cp1251View text);
    void checkFound(std::int32_t number);
    void notFound(std::int32_t number);
    // The index of a register field, resolved when it is first read, so that a register
    // lacking a field fails only where that field is read.
    int registerField(int& index, std::string_view name);
    // The register's texts are Windows-1251, as the engines give every text.
    Cp1251View registerText(int& index, std::string_view name)
    {
        return Cp1251View(register_.record().fieldText(registerField(index, name)));
    }

    ProcessingRun& run_;
    RunReport& report_;
    const TMainState& state_;
    LineScanner& line_; // the run's current line
    Register& register_;
    NotFoundTable* notFound_;
    const int iNum_, iFam_, iNam_, iOtch_, iBirth_, iSex_;
    // Register field indexes stay -1 until first read and are then kept for the rest of the run.
    int regFam_ = -1, regNam_ = -1, regOtch_ = -1, regBirth_ = -1, regCond_ = -1;
    std::int64_t formatMsgCount_ = 0;

    Cp1251String numText_, fam_, nam_, otch_, birthText_, sex_;
    Date birth_;
    Cp1251String lineName_, shownName_, registerName_, message_;
};

void NameChecker::CheckRecord()
{
    const TFieldList& fields = state_.Fields;
    // The buffer goes through UpperLineBuf before any field is taken, so every value below comes
    // from the converted line.
    line_.UpperLineBuf();
    numText_ = numberText();
    TakeFieldValue(fam_, line_, fields, iFam_, NameLength);
    TakeFieldValue(nam_, line_, fields, iNam_, NameLength);
    TakeFieldValue(otch_, line_, fields, iOtch_, NameLength);
    TakeFieldValue(birthText_, line_, fields, iBirth_, 10);
    TakeFieldValue(sex_, line_, fields, iSex_, 1);
    // The number is 0 for none, negative for a failed checksum and positive for a valid one; these
    // three cases drive the rest of the step.
    const std::int32_t number = TextToStrNum(numText_.bytes());

    if (!nam_.empty() && nam_[0] == ' ')
        formatError(FindingKinds::LineFormatError, "Ошибка форматирования строки \""_w, nam_);

    birth_ = ZeroDate;
    if (!birthText_.empty()) {
        // A date that does not convert or parse leaves birth_ at ZeroDate, and that is the value
        // compared with the register below.
        birthText_ = Cp1251String(YmdToDmy(birthText_.bytes()));
        const auto date = ParseDmy(birthText_.bytes());
        if (!birthText_.empty() && date)
            birth_ = *date;
        else
            formatError(FindingKinds::DateFormatError, "Ошибка форматирования даты \""_w, birthText_);
    }

    // Text that gives no number is dropped, so the separator check below skips it and the record
    // counts as having no number.
    if (number == 0 && !numText_.empty())
        numText_.clear();

    // Blanks or other characters where the separators belong: an error without a message.
    if (numText_.size() > 11 && (numText_[3] != '-' || numText_[7] != '-' || numText_[11] != ' ')) {
        ++run_.Counters().ErrorCount;
        numText_[3] = '-';
        numText_[7] = '-';
        numText_[11] = ' ';
    }

    if (number == 0)
        ++NoNumberCount;

    // Without an available register no lookup is made, so nothing is counted as not found.
    if (number > 0 && register_.available()) {
        if (register_.FindByStrNum(number))
            checkFound(number);
        else
            notFound(number);
    }

    if (number < 0) {
        message_ = "Ошибка в контр. сумме у стр.№ "_w;
        message_ += numText_;
        report_.AddErrorLine({ FindingKinds::ChecksumError, numText_ }, message_);
    }
}

// Line and date format problems: the first 99 of a run are written and counted.
void NameChecker::formatError(std::string_view kind, Cp1251View what, Cp1251View text)
{
    // The counter rises on every problem, but only its first 99 values write a line.
    if (++formatMsgCount_ >= FormatMessageLimit)
        return;
    message_ = what;
    message_ += text;
    message_ += '"';
    report_.AddErrorLine({ kind }, message_);
}

int NameChecker::registerField(int& index, std::string_view name)
{
    // The name is resolved once per run; every later call returns the kept index.
    if (index < 0)
        index = register_.record().fieldIndex(name);
    return index;
}

void NameChecker::checkFound(std::int32_t number)
{
    const Cp1251String strNum = StrNumToText(number);

    lineName_ = fam_;
    lineName_ += ' ';
    lineName_ += nam_;
    lineName_ += ' ';
    lineName_ += otch_;
    const Cp1251View regFam = registerText(regFam_, "FAM");
    // The comparisons chain: namEqual needs famEqual, and otchEqual needs both, so it holds only
    // when all three parts match. The register name is built in full either way.
    const bool famEqual = fam_ == regFam;
    registerName_ = regFam;
    registerName_ += ' ';
    const Cp1251View regNam = registerText(regNam_, "NAM");
    const bool namEqual = famEqual && nam_ == regNam;
    registerName_ += regNam;
    registerName_ += ' ';
    const Cp1251View regOtch = registerText(regOtch_, "OTCH");
    const bool otchEqual = namEqual && otch_ == regOtch;
    registerName_ += regOtch;

    if (!otchEqual) {
        shownName_ = lineName_;
        lowerLatin(shownName_);
        message_ = "Расхождения в ФИО у стр.№ "_w;
        message_ += strNum;
        report_.AddErrorLine({ FindingKinds::NameMismatch, strNum, shownName_, registerName_ }, message_);

        message_ = "   -  Указано  "_w;
        message_ += shownName_;
        report_.AppendLine(message_);

        // Both prefixes, "   -  Указано  " and "   -  Числится ", are 15 characters, hence the
        // +15. For "IVANOV A B" against "IVANOVA A B", first and last are both 7, so columns 22 to
        // 22 mark the extra A.
        const int first = firstDifference(lineName_, registerName_);
        const int last = lastDifference(lineName_, registerName_);
        message_ = "   -  Числится "_w;
        message_ += registerName_;
        report_.AddMarkedLine(first + 15, last + 15, message_);
    }

    if (!state_.noBirthErrors) {
        // The register's date is compared even when the line's date failed to parse, as ZeroDate.
        if (register_.record().fieldDate(registerField(regBirth_, "BIRTH")) != birth_) {
            const Cp1251String given(FormatDmy(birth_));
            const Cp1251View registered = registerText(regBirth_, "BIRTH"); // "" when empty
            message_ = "Расхождение в д/р "_w;
            message_ += given;
            message_ += " у стр.№ "_w;
            message_ += strNum;
            message_ += " вместо "_w;
            message_ += registered;
            report_.AddErrorLine({ FindingKinds::BirthMismatch, strNum, given, registered }, message_);
        }
    }

    if (!state_.noStatusErrors) {
        const Cp1251View cond = registerText(regCond_, "COND");
        // An empty COND counts as a blank, which matches no branch and writes nothing.
        const char status = cond.empty() ? ' ' : cond[0];
        message_.clear();
        std::string_view kind;
        if (status == 'C' || status == 'E') {
            kind = FindingKinds::CancelledNumber;
            message_ = "Отмененный стр.№ "_w;
            message_ += strNum;
            message_ += ' ';
            message_ += lineName_;
        } else if (status == 'F' && lineName_ == registerName_) {
            kind = FindingKinds::NamesNotAllowed;
            message_ = "У стр.№ "_w;
            message_ += strNum;
            message_ += " не может быть ФИО "_w;
            message_ += lineName_;
        } else if (status == 'F') {
            kind = FindingKinds::NamesUnknown;
            message_ = "У стр.№ "_w;
            message_ += strNum;
            message_ += ' ';
            message_ += lineName_;
            message_ += " неизвестны правильные ФИО"_w;
        } else if (status == 'G') {
            kind = FindingKinds::AbsentFromRegister;
            message_ = "Отсутствует в БД стр.№ "_w;
            message_ += strNum;
            message_ += ' ';
            message_ += lineName_;
        }
        // A kind is set only together with a message, so the empty check also skips statuses other
        // than C, E, F and G.
        if (!message_.empty())
            report_.AddErrorLine({ kind, strNum }, message_);
    }
}

void NameChecker::notFound(std::int32_t number)
{
    // Not-found numbers are counted, and collected for ANKT, even when status errors are switched
    // off; only the report line depends on that switch.
    ++NotFoundCount;
    if (!state_.noStatusErrors) {
        const Cp1251String strNum = StrNumToText(number);
        message_ = "Не найден стр.№ "_w;
        message_ += strNum;
        for (const Cp1251String* name : { &fam_, &nam_, &otch_ }) {
            message_ += ' ';
            message_ += *name;
        }
        report_.AddNoteLine({ FindingKinds::NotFound, strNum }, message_);
    }
    // notFound_ is null when collection is off or the table failed to open.
    if (notFound_)
        notFound_->Add(number, fam_, nam_, otch_, birthText_, sex_);
}

// Writes the people collected into ANKT; what it could not store is work not done.
void storeNotFound(ProcessingRun& run, NotFoundTable& table)
{
    try {
        const NotFoundTable::Outcome outcome = table.Commit();
        // Refused rows do not stop the run; they are recorded as a shortfall with the count and
        // the first reason.
        if (outcome.refused > 0)
            run.Shortfall("Таблица ANKT не приняла записей: "_w + Cp1251Number(outcome.refused)
                + ", первая: "_w + Utf8ToCp1251(outcome.firstRefusal));
    } catch (const std::exception& e) {
        // The rows of this run are lost: say so rather than let the report look complete.
        const Cp1251String line = "Ошибка при записи таблицы ANKT: "_w + Utf8ToCp1251(e.what());
        run.Report().AppendLine(line);
        run.Shortfall(line);
    }
}

} // namespace

RunResult CheckNames(TMainState& state, RunHost& host)
{
    ProcessingRun run(state, host);
    if (!run.Started())
        return {};
    // The window's checkboxes are copied into the run's flags before the schema loads;
    // CollectNotFound may be cleared below if ANKT cannot be opened.
    state.UseQuery = state.byQuery;
    state.CollectNotFound = state.collectNotFound;
    if (!run.LoadSchema())
        return {};
    const auto fields = run.RequireFields(NameCheckFields);
    if (!fields || !run.Ask("Начать обработку?"_w))
        return {};

    run.StartReport({ "Проверка реестра льготников на соответствие ФИО указанному стр.номеру"_w });
    if (state.CollectNotFound)
        run.Report().AppendLine("   со сбором ненайденных ФИО"_w);
    run.OpenDataFile();
    Register& numbers = run.OpenRegister(LookupKind::ByNumber);
    std::unique_ptr<NotFoundTable> notFound;
    // A table that fails to open does not stop the check: the run goes on without collecting and
    // records the failure as a shortfall.
    if (state.CollectNotFound) {
        try {
            notFound = std::make_unique<NotFoundTable>(state.ProgramDir);
        } catch (const std::exception& e) {
            run.Report().AppendLine("Ошибка при открытии таблицы ANKT"_w);
            run.Shortfall("Ошибка при открытии таблицы ANKT: "_w + Utf8ToCp1251(e.what()));
            state.CollectNotFound = false;
        }
    }
    run.TimeLine(" Начало  "_w);

    NameChecker checker(run, *fields, numbers, notFound.get());
    // The third callback gives each line's lookup key ahead of CheckRecord, so register lookups
    // can be gathered before the records are checked.
    run.ReadLines([&] { checker.CheckRecord(); },
        [&] { run.Report().AddErrorLine({ FindingKinds::LineFailed }, "Неизвестно что"_w); },
        [&](LookupKey& key) { return checker.LookupKeyOf(key); });

    run.TimeLine(" Конец   "_w);
    run.CloseDataFile();
    run.CloseRegister();
    const RunCounters& counters = run.Counters();
    run.SummaryLine();
    run.Report().AppendLine("Нет номеров у "_w + Cp1251Number(checker.NoNumberCount) + ", не найдено в БД: "_w
        + Cp1251Number(checker.NotFoundCount) + ", обнаружено ошибок: "_w
        + Cp1251Number(counters.ErrorCount));
    // A stopped run commits none of the rows it collected.
    if (notFound && !run.Stopped())
        storeNotFound(run, *notFound);
    Cp1251String summary = "Прочитано "_w + Cp1251Number(counters.LinesRead) + " строк и записей: "_w
        + Cp1251Number(counters.RecordCount) + ", нет номеров у "_w + Cp1251Number(checker.NoNumberCount)
        + ", найдено ошибок: "_w + Cp1251Number(counters.ErrorCount);
    // Numbers the register lacks are no errors of the file, but many of them mean the wrong
    // register: the summary says how many whenever there are any, as the report does.
    if (checker.NotFoundCount > 0)
        summary += ", не найдено в БД: "_w + Cp1251Number(checker.NotFoundCount);
    // NotFoundCount is added to the summary only when it is not zero.
    return run.Finish(std::move(summary));
}

} // namespace venqor

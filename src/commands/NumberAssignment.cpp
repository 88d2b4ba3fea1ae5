#include "commands/NumberAssignment.h"

#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/Dates.h"
#include "commands/AssignmentReport.h"
#include "commands/SetFieldText.h"
#include "register/StrNum.h"
#include "scan/ScanCSV.h"
#include "scan/Schema.h"

#include <algorithm>
#include <limits>
#include <span>

namespace venqor {

namespace {

constexpr std::size_t NameLength = 40;
// A valid number from this value on is the person's own and is never replaced.
constexpr std::int32_t FirstKeptNumber = 1000;

// A register number; one beyond 32 bits is not cut to a wrong one: it is written as too
// large.
std::int32_t RegisterNumber(std::int64_t number)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        number, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The record step of the number assignment, with the counters of the command. The values
// of the current record are reused from line to line; every one of them is set anew.
class NumberAssigner {
public:
    NumberAssigner(ProcessingRun& run, const std::vector<int>& fields, Register& numbers, bool foundOnly)
        : report_(run.Host().Report(), run.Counters())
        , line_(run.Line())
        , fields_(run.State().Fields)
        , register_(numbers)
        , foundOnly_(foundOnly)
        , recordLength_(RecordLength(fields_))
        , iNum_(fields[0])
        , iFam_(fields[1])
        , iNam_(fields[2])
        , iOtch_(fields[3])
        , iBirth_(fields[4])
    {
    }

    void TreatRecord();
    // The key of the record's lookup by names and birth date, gathered ahead of TreatRecord
    // by the same extraction (a field beyond the end of a short line reads as empty, as in
    // the padded line).
    bool LookupKeyOf(LookupKey& key) const
    {
        takeNameBirth(key.fam, key.nam, key.otch, key.birth);
        return true;
    }

    AssignmentReport& Report() { return report_; }

    std::int64_t AssignedCount = 0;
    std::int64_t FixedCount = 0;

private:
    void takeNameBirth(Cp1251String& fam, Cp1251String& nam, Cp1251String& otch, Date& birth) const;
    void reportNamesakes(std::span<const std::int64_t> numbers);

    AssignmentReport report_;
    LineScanner& line_; // the run's current line
    const TFieldList& fields_;
    Register& register_;
    const bool foundOnly_;
    const int recordLength_;
    const int iNum_, iFam_, iNam_, iOtch_, iBirth_;
    int regNum_ = -1;

    Cp1251String ownText_, canonical_, foundText_, fam_, nam_, otch_, message_;
};

// The names and the birth date of the record in LineBuf, as the lookup takes them: the
// names in capitals, as the register holds them and the name check compares them. The
// line itself keeps its letters.
void NumberAssigner::takeNameBirth(
    Cp1251String& fam, Cp1251String& nam, Cp1251String& otch, Date& birth) const
{
    TakeFieldValue(fam, line_, fields_, iFam_, NameLength);
    TakeFieldValue(nam, line_, fields_, iNam_, NameLength);
    TakeFieldValue(otch, line_, fields_, iOtch_, NameLength);
    for (Cp1251String* name : { &fam, &nam, &otch })
        UpperCyrText(name->data(), name->size());
    const Cp1251View birthText = FieldValue(line_, fields_, iBirth_).substr(0, 10);
    birth = ZeroDate;
    if (!birthText.empty()) {
        const std::string dmy = YmdToDmy(birthText.bytes());
        if (const auto date = ParseDmy(dmy); !dmy.empty() && date)
            birth = *date;
    }
}

// Several persons of the line's names and birth date: which of them the line means is not
// known, so no number is put in; the note names them (the first MaxNamesakes of them).
void NumberAssigner::reportNamesakes(std::span<const std::int64_t> numbers)
{
    const bool more = numbers.size() > MaxNamesakes;
    const std::size_t named = std::min(numbers.size(), MaxNamesakes);
    message_ = "Для "_w;
    message_ += fam_;
    message_ += ' ';
    message_ += nam_;
    message_ += " найдено стр.№ в БД: "_w;
    if (more)
        message_ += "более "_w;
    message_ += Cp1251Number(named);
    message_ += " ("_w;
    for (std::size_t i = 0; i < named; ++i) {
        if (i)
            message_ += ", "_w;
        message_ += StrNumToText(RegisterNumber(numbers[i]));
    }
    if (more)
        message_ += ", ..."_w;
    message_ += "), номер не проставлен"_w;
    report_.AddNoteLine({ FindingKinds::NamesakesFound, ownText_ }, message_);
}

void NumberAssigner::TreatRecord()
{
    PadLineBuf(line_, recordLength_);

    TakeFieldValue(ownText_, line_, fields_, iNum_, 15);
    const std::int32_t number = TextToStrNum(ownText_.bytes());
    canonical_ = StrNumToText(number);
    Date birth;
    takeNameBirth(fam_, nam_, otch_, birth);
    bool rewrite = false;
    bool putIn = false;

    // A field that holds text but no number is cleared.
    if (number == 0 && !ownText_.empty()) {
        ownText_.clear();
        rewrite = true;
    }

    if (ownText_.size() > 11 && (ownText_[3] != '-' || ownText_[7] != '-' || ownText_[11] != ' ')) {
        ownText_[3] = '-';
        ownText_[7] = '-';
        ownText_[11] = ' ';
        rewrite = true;
        ++FixedCount;
    }

    if (number < 0)
        report_.AddErrorLine(
            { FindingKinds::ChecksumError, ownText_ }, "Ошибка в контр. сумме у стр.№ "_w + ownText_);

    const bool inRegister = register_.available() && register_.FindByNameBirth(fam_, nam_, otch_, birth);
    if (inRegister && !register_.namesakes().empty()) {
        reportNamesakes(register_.namesakes());
    } else if (inRegister) {
        if (regNum_ < 0)
            regNum_ = register_.record().fieldIndex("NUM");
        const std::int32_t found = RegisterNumber(register_.record().fieldInt(regNum_));
        foundText_ = StrNumToText(found);
        if (number != 0 && number != found) {
            message_ = "Для стр.№ "_w;
            message_ += canonical_;
            message_ += " \""_w;
            message_ += fam_;
            message_ += ' ';
            message_ += nam_;
            message_ += "\" найден двойник со стр.№ "_w;
            message_ += foundText_;
            report_.AddNoteLine({ FindingKinds::TwinFound, canonical_ }, message_);
        }
        if (number < FirstKeptNumber) {
            message_ = "Найден стр.№ "_w;
            message_ += foundText_;
            message_ += " для "_w;
            message_ += fam_;
            message_ += ' ';
            message_ += nam_;
            report_.AddNoteLine({ FindingKinds::NumberFound, foundText_ }, message_);
            ++AssignedCount;
            putIn = !foundOnly_;
        }
    }

    if (putIn) {
        SetFieldText(line_, fields_, iNum_, foundText_.bytes());
    } else if (rewrite) {
        SetFieldText(line_, fields_, iNum_, ownText_.bytes());
    } else if (!ownText_.empty() && ownText_ != canonical_) {
        ++FixedCount;
        SetFieldText(line_, fields_, iNum_, canonical_.bytes());
    }
}

} // namespace

RunResult AssignNumbers(TMainState& state, RunHost& host)
{
    ProcessingRun run(state, host);
    if (!run.Started())
        return {};
    const bool foundOnly = state.foundOnly;
    state.UseQuery = state.byQuery;
    if (!run.LoadSchema())
        return {};
    // The record is padded to its length, so the last field must lie inside the line too.
    const std::string_view required[] = { "STRNUM", "FAM", "NAM", "OTCH", "BIRTH", "SEX",
        state.Fields.Items[state.Fields.Count - 1].name() };
    const auto fields = run.RequireFields(required);
    if (!fields || !run.Ask("Начать простановку?"_w))
        return {};
    std::filesystem::path proposed = state.dataFile;
    proposed += "new";
    const auto output = run.ChooseOutput(proposed);
    if (!output)
        return {};

    const Cp1251View title = "Простановка отcутствующих стр. номеров льготников по БД Dalmeth"_w;
    const Cp1251View subtitle = " с исправлением ошибок в формате стр. номера"_w;
    if (foundOnly)
        run.StartReport({ title, subtitle, " Только поиск"_w });
    else
        run.StartReport({ title, subtitle });
    run.OpenDataFile();
    run.Report().AppendLine(" Результат обработки в Файле "_w + InQuotes(PathToCp1251(*output)));
    Register& numbers = run.OpenRegister(LookupKind::ByNameBirth);
    run.TimeLine(" Начало  "_w);
    run.CreateOutput(*output);

    NumberAssigner assigner(run, *fields, numbers, foundOnly);
    run.ReadLines([&] { assigner.TreatRecord(); },
        [&] { assigner.Report().AddErrorLine({ FindingKinds::LineFailed }, "Неизвестно что"_w); },
        [&](LookupKey& key) { return assigner.LookupKeyOf(key); });

    run.CloseOutput();
    run.CloseDataFile();
    run.TimeLine(" Конец   "_w);
    run.CloseRegister();
    run.SummaryLine();
    run.Report().AppendLine("Проставлено "_w + Cp1251Number(assigner.AssignedCount)
        + " номеров, исправлено: "_w + Cp1251Number(assigner.FixedCount));
    return run.Finish("Прочитано "_w + Cp1251Number(run.Counters().LinesRead) + " строк, проставлено "_w
        + Cp1251Number(assigner.AssignedCount) + " номеров, исправлено: "_w
        + Cp1251Number(assigner.FixedCount));
}

} // namespace venqor

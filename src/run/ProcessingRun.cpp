#include "run/ProcessingRun.h"

#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/Errors.h"
#include "report/ReportDocument.h"
#include "run/OutputFile.h"
#include "scan/Schema.h"
#include "scan/TextFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace venqor {

namespace {

constexpr std::size_t LinesWithoutLookups = 256;
constexpr char HeaderMark = '\xC2';  // В
constexpr char BenefitMark = '\xCB'; // Л
// The report's note and the summary's notice of a Ctrl-Z with data after it.
constexpr Cp1251View CtrlZPassedOverText
    = "Символ конца файла (Ctrl-Z) внутри файла пропущен, чтение продолжено"_w;

// The message of a failure, in Windows-1251 for the report.
Cp1251String reasonOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Utf8ToCp1251(e.what());
    } catch (...) {
        return Cp1251String("?");
    }
}

} // namespace

std::filesystem::path SchemaPath(TMainState& state)
{
    state.SchemaName = state.schema;
    if (state.schema.bytes().find('.') == std::string::npos)
        state.SchemaName += ".SCH"_w;
    return FindSchemaFile(state.SchemaDirs, Cp1251ToPath(state.SchemaName));
}

Cp1251String InQuotes(Cp1251View text)
{
    return '"' + text + '"';
}

ProcessingRun::ProcessingRun(TMainState& state, RunHost& host)
    : state_(state)
    , host_(host)
    , report_(host.Report(), counters_)
{
    if (state_.Running) {
        host_.Message("Обработка уже идёт: дождитесь её окончания"_w);
        return;
    }
    if (state_.dataFile.empty()) {
        host_.Message("Выберите файл с данными: поле \"Имя файла с данными\" пусто"_w);
        return;
    }
    state_.Running = true;
    holdsRunFlag_ = true;
}

ProcessingRun::~ProcessingRun()
{
    output_.reset(); // an output never closed leaves an earlier file as it was
    data_.reset();
    register_.Close();
    if (progressShown_)
        host_.ProgressEnd();
    if (holdsRunFlag_)
        state_.Running = false;
}

bool ProcessingRun::LoadSchema()
{
    state_.recordCountLabel = "000"_w;
    host_.ShowRecordCount(state_.recordCountLabel);
    venqor::LoadSchema(SchemaPath(state_), state_.Fields);
    if (state_.Fields.Count >= 1)
        return true;
    host_.Message("Ошибка в схеме!"_w);
    return false;
}

std::optional<std::vector<int>> ProcessingRun::RequireFields(std::span<const std::string_view> names)
{
    std::vector<int> indexes;
    Cp1251String missing;
    for (const std::string_view name : names) {
        indexes.push_back(FindField(state_.Fields, name));
        if (indexes.back() < 0) {
            if (!missing.empty())
                missing += ", "_w;
            missing += Cp1251View(name);
        }
    }
    if (!missing.empty()) {
        host_.Message("В заданной схеме нет полей "_w + missing);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (state_.Fields.Items[indexes[i]].Stop > MaxLineLen) {
            host_.Message("Поле "_w + Cp1251View(names[i]) + " выходит за границу строки"_w);
            return std::nullopt;
        }
    }
    return indexes;
}

bool ProcessingRun::Ask(Cp1251View question)
{
    return host_.Ask(question);
}

std::optional<std::filesystem::path> ProcessingRun::ChooseOutput(const std::filesystem::path& proposed)
{
    std::optional<std::filesystem::path> chosen = host_.ChooseSaveFile(proposed);
    if (chosen) {
        if (const auto problem = OutputProblem(*chosen, state_)) {
            host_.Message(*problem);
            return std::nullopt;
        }
    }
    return chosen;
}

void ProcessingRun::StartReport(std::initializer_list<Cp1251View> titles)
{
    host_.Report().Clear();
    host_.Report().SetDataFile(state_.dataFile);
    for (const Cp1251View title : titles)
        report_.AppendLine(title);
    report_.AppendLine(" Обрабатывается файл "_w + InQuotes(PathToCp1251(state_.dataFile)));
    report_.AppendLine("  Строки формата "_w + InQuotes(state_.format) + " типа "_w
        + InQuotes(state_.recordType) + " по схеме "_w + InQuotes(state_.schema));
}

void ProcessingRun::TimeLine(Cp1251View words)
{
    const TimeOfDay t = host_.Now();
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d.%02d.%02d %d", t.hour, t.minute, t.second, t.millisecond);
    report_.AppendLine(words + Cp1251View(clock));
}

void ProcessingRun::OpenDataFile()
{
    const std::uint64_t size = FileSize(state_.dataFile);
    data_ = std::make_unique<InTextFile>(state_.dataFile);
    data_->fill();
    const std::string_view head = data_->buffered();
    if (head.find('\n') != std::string_view::npos && head.find('\r') == std::string_view::npos) {
        lfEndsLine_ = true;
        result_.notices.emplace_back(
            "Строки файла кончаются символом LF без CR: он прочитан с LF как концом строки"_w);
    }
    host_.ProgressStart(size);
    progressShown_ = true;
    dataSize_ = size;
}

void ProcessingRun::CloseDataFile()
{
    data_.reset();
}

Register& ProcessingRun::OpenRegister(LookupKind kind)
{
    register_.OpenRegister(
        { state_.registerLocation, state_.UseQuery, state_.Sql1Text, state_.Sql2Text }, kind);
    if (!register_.available()) {
        const Cp1251String line
            = "Реестр NUMS недоступен, поиск не выполнялся: "_w + Utf8ToCp1251(register_.unavailableReason());
        report_.AppendLine(line);
        Shortfall(line);
    }
    return register_;
}

void ProcessingRun::CloseRegister()
{
    register_.Close();
}

void ProcessingRun::CreateOutput(const std::filesystem::path& path)
{
    output_ = std::make_unique<OutTextFile>(path);
}

void ProcessingRun::CloseOutput()
{
    if (!output_)
        return;
    if (loopFailure_) {
        try {
            std::rethrow_exception(loopFailure_);
        } catch (const std::exception& e) {
            abandonOutput(e.what());
        }
        return;
    }
    try {
        output_->Commit();
        output_.reset();
    } catch (const std::exception& e) {
        abandonOutput(e.what());
    }
}

void ProcessingRun::writeOutputLine()
{
    try {
        line_->WriteLineBufOem(*output_);
    } catch (const std::exception& e) {
        abandonOutput(e.what());
    }
}

// Removes the temporary file (an earlier output stays as it was) and says why in the report
// and the summary; the run goes on without an output.
void ProcessingRun::abandonOutput(std::string_view reason)
{
    output_.reset();
    const Cp1251String text = "Файл результата не записан: "_w + Utf8ToCp1251(reason);
    report_.AppendLine(text);
    Shortfall(text);
}

bool ProcessingRun::Stopped() const
{
    if (!loopFailure_)
        return false;
    try {
        std::rethrow_exception(loopFailure_);
    } catch (const Interrupted&) {
        return true;
    } catch (...) {
        return false;
    }
}

void ProcessingRun::ReadLines(
    const std::function<void()>& recordStep, const std::function<void()>& lineFailed, const RecordKey& keyOf)
{
    const char recordType = state_.recordType.empty() ? ' ' : state_.recordType[0];
    line_->Options.RecodeOem = state_.Fields.Cyrillic;
    line_->Options.LfEndsLine = lfEndsLine_;
    // A copy keeps every byte of a line the command does not correct.
    line_->Options.KeepRawLine = output_ != nullptr;
    const bool blockLookups = keyOf && register_.available() && register_.takesBlocks();
    // Without lookups to gather, a short block is enough.
    std::size_t blockLines = static_cast<std::size_t>(std::max(state_.LinesPerBlock, 1));
    blockLines = std::min(blockLines, blockLookups ? register_.maxBlockKeys() : LinesWithoutLookups);
    const RecordKey noKeys;
    const RecordKey& gather = blockLookups ? keyOf : noKeys;
    InTextFile& file = *data_;
    // While the lines of one block are treated, the next one is read and its keys looked up.
    LineBlock blocks[2];
    try {
        blocks[0].Read(*line_, file, blockLines, recordType, gather);
        if (blockLookups)
            register_.lookUpBlock(blocks[0].keys());
        for (int current = 0;; current ^= 1) {
            LineBlock& block = blocks[current];
            LineBlock& next = blocks[current ^ 1];
            const bool more = !block.failure() && block.lines().size() == blockLines;
            if (more)
                next.Read(*line_, file, blockLines, recordType, gather);
            if (blockLookups) {
                register_.useBlock();
                if (more)
                    register_.lookUpBlock(next.keys());
            }
            for (const LineBlock::Line& line : block.lines())
                treatLine(block, line, recordType, recordStep, lineFailed);
            if (block.failure())
                std::rethrow_exception(block.failure());
            if (!more)
                break;
        }
        // The whole file read: the counter and the bar show where the run ended.
        host_.ShowRecordCount(Cp1251Number(counters_.RecordCount));
        host_.Progress(dataSize_);
    } catch (...) {
        loopFailure_ = std::current_exception();
    }
}

void ProcessingRun::treatLine(const LineBlock& block, const LineBlock::Line& line, char recordType,
    const std::function<void()>& recordStep, const std::function<void()>& lineFailed)
{
    ++counters_.LinesRead;
    try {
        if (line.failure)
            std::rethrow_exception(line.failure);
        block.Restore(line, *line_);
        counters_.BytesRead += line_->LineLen + 2;
        if (line.ctrlZPassedOver)
            NoteCtrlZ();
        if (output_ && line_->RawLine.size() > static_cast<std::size_t>(MaxLineLen))
            report_.AddNoteLine({ FindingKinds::LongLine },
                "Строка длиннее "_w + Cp1251Number(MaxLineLen)
                    + " символов: её конец перенесён в копию без изменений"_w);
        register_.answerFromBlock(line.key);
        const char first = line_->LineBuf[0];
        if (first == recordType) {
            if (++counters_.RecordCount % 10 == 0) {
                host_.ShowRecordCount(Cp1251Number(counters_.RecordCount));
                host_.Progress(static_cast<std::uint64_t>(counters_.BytesRead));
            }
            recordStep();
        } else if (first == BenefitMark) {
            ++counters_.BenefitCount;
        } else if (first == HeaderMark) {
            ++counters_.HeaderCount;
            std::string text(line_->CopyLineBuf(12, 14));
            text += " \"";
            text += line_->CopyLineBuf(26, 50);
            text += '"';
            report_.AppendLine(Cp1251View(text));
        }
        if (output_ && line_->LineLen > 0)
            writeOutputLine();
    } catch (const Interrupted&) {
        throw;
    } catch (...) {
        noteFailedLine(std::current_exception());
        lineFailed();
        if (output_ && line.length > 0) {
            block.Restore(line, *line_);
            writeOutputLine();
        }
    }
    if (!registerLossNoted_ && !register_.lossReason().empty())
        noteRegisterLoss();
}

// A register lost part way is work not done, as one that could not be opened: said in the
// report where it happened, and in the summary.
void ProcessingRun::noteRegisterLoss()
{
    registerLossNoted_ = true;
    const Cp1251String line = "Реестр NUMS недоступен со строки "_w + Cp1251Number(counters_.LinesRead)
        + ", дальше поиск не выполнялся: "_w + Utf8ToCp1251(register_.lossReason());
    report_.AppendLine(line);
    Shortfall(line);
}

// A Ctrl-Z inside the file, with data after it (files joined by DOS copy), once ended the
// reading there; now the reading goes on, and the report and the summary say where it was.
void ProcessingRun::NoteCtrlZ()
{
    if (ctrlZLines_++ == 0)
        firstCtrlZLine_ = counters_.LinesRead;
    report_.AddNoteLine({ FindingKinds::EndMarkPassed }, CtrlZPassedOverText);
}

std::optional<Cp1251String> ProcessingRun::CtrlZNotice() const
{
    if (ctrlZLines_ == 0)
        return std::nullopt;
    return CtrlZPassedOverText + ": строк "_w + Cp1251Number(ctrlZLines_) + ", первая - строка "_w
        + Cp1251Number(firstCtrlZLine_);
}

void ProcessingRun::noteFailedLine(const std::exception_ptr& failure)
{
    if (failedLines_++ > 0)
        return;
    firstFailedLine_ = counters_.LinesRead;
    firstLineFailure_ = reasonOf(failure);
}

// The last line of a report whose loop a failure ended (the data file could not be read on):
// nothing after that line was treated, and what was found before it stands.
void ProcessingRun::noteLoopFailure()
{
    report_.AppendLine("Обработка не завершена: сбой на строке "_w + Cp1251Number(counters_.LinesRead + 1)
        + ": "_w + reasonOf(loopFailure_));
}

void ProcessingRun::SummaryLine()
{
    report_.AppendLine("Прочитано "_w + Cp1251Number(counters_.LinesRead) + " строк, найдено заголовков: "_w
        + Cp1251Number(counters_.HeaderCount) + ", записей: "_w + Cp1251Number(counters_.RecordCount)
        + ", льгот: "_w + Cp1251Number(counters_.BenefitCount));
}

void ProcessingRun::Shortfall(Cp1251String text)
{
    result_.shortfalls.push_back(std::move(text));
}

RunResult ProcessingRun::Finish(Cp1251String message)
{
    // A file without a single record line was not what the user meant to treat (a file of
    // another kind, another format or record marker): nothing of it was checked.
    if (counters_.RecordCount == 0 && !loopFailure_)
        Shortfall(Cp1251String("Не найдено ни одной строки записей: проверьте формат и признак записи"_w));
    if (auto notice = CtrlZNotice())
        result_.notices.push_back(std::move(*notice));
    if (failedLines_ > 0)
        result_.notices.push_back("Строк, обработка которых не удалась: "_w + Cp1251Number(failedLines_)
            + "; первая - строка "_w + Cp1251Number(firstFailedLine_) + ": "_w + firstLineFailure_);
    // A stopped run says where (the loop reads no line after the stop), as the last line of
    // its report and in the message.
    if (Stopped()) {
        const Cp1251String stopped
            = "Обработка прервана пользователем на строке "_w + Cp1251Number(counters_.LinesRead);
        report_.AppendLine(stopped);
        message += "\r\n"_w;
        message += stopped;
    } else if (loopFailure_) {
        noteLoopFailure();
    }
    for (const Cp1251String& shortfall : result_.shortfalls)
        message += "\r\n"_w + shortfall;
    for (const Cp1251String& notice : result_.notices)
        message += "\r\n"_w + notice;
    state_.RecordCount = counters_.RecordCount;
    state_.ErrorCount = counters_.ErrorCount;
    state_.recordCountLabel = Cp1251Number(counters_.RecordCount);
    host_.ShowRecordCount(state_.recordCountLabel);
    host_.Message(message);
    host_.ShowReport(loopFailure_ ? RunEnd::Cut : RunEnd::Complete);
    host_.ProgressEnd();
    progressShown_ = false;
    if (loopFailure_)
        std::rethrow_exception(std::exchange(loopFailure_, nullptr));
    result_.started = true;
    return result_;
}

} // namespace venqor

/*
 * Implements the address correction. CorrectAddresses checks the schema fields, postal range,
 * question and output file through a ProcessingRun, then reads the data file. For each record
 * line, AddressCorrector reads ADRREG and ADRFACT from the run's current line, mends them with
 * CorrectAddress and writes changed ones back. The corrector reuses its two address buffers from
 * record to record and counts the records it changed. CorrectAddress also stands alone.
 */
#include "commands/AddressCorrection.h"

#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "commands/SetFieldText.h"
#include "scan/Schema.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace venqor {

namespace {

constexpr std::size_t AddressLength = 200;
// At most eight digits enter the value, so it stays below 100,000,000 and cannot overflow an
// int32, however long the digit run is.
constexpr std::size_t CountedDigits = 8;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A postal code as addresses write it: six digits.
std::string codeText(std::int32_t code)
{
    char text[16];
    // "%06d" pads with zeros, so 1234 gives "001234"; the 16-byte buffer holds any int32 with its
    // sign.
    std::snprintf(text, sizeof text, "%06d", static_cast<int>(code));
    return text;
}

// The record step of the address correction. A field that the schema lacks (index -1)
// gives an empty address and is never written.
class AddressCorrector {
public:
    AddressCorrector(
        LineScanner& line, const TFieldList& fields, int iReg, int iFact, const PostCodes& region)
        : line_(line)
        , fields_(fields)
        , recordLength_(RecordLength(fields))
        , iReg_(iReg)
        , iFact_(iFact)
        , region_(region)
    {
    }

    void TreatRecord();

    std::int64_t CorrectedCount = 0;

private:
    // The address is Windows-1251 bytes that CorrectAddress edits in place.
    void read(std::string& address, int index) const
    {
        if (index >= 0)
            address.assign(FieldValue(line_, fields_, index).substr(0, AddressLength).bytes());
        else
            address.clear();
    }

    LineScanner& line_; // the run's current line
    const TFieldList& fields_;
    const int recordLength_;
    const int iReg_, iFact_;
    const PostCodes region_;
    std::string first_, second_;
};

void AddressCorrector::TreatRecord()
{
    // Padding first means a field lying past the end of a short line reads as blanks and can be
    // written.
    PadLineBuf(line_, recordLength_);
    read(first_, iReg_);
    read(second_, iFact_);
    bool changed = false;
    CorrectAddress(first_, changed, region_);
    // Taken before the mend: an ADRFACT of just "," becomes empty but is still written back, while
    // one that was empty, or absent from the schema, is left alone.
    const bool hasSecond = !second_.empty();
    if (hasSecond)
        CorrectAddress(second_, changed, region_);
    if (!changed)
        return;
    ++CorrectedCount;
    // An absent ADRREG (index -1) was read as empty and is never written.
    if (iReg_ >= 0)
        SetFieldText(line_, fields_, iReg_, first_);
    if (hasSecond)
        SetFieldText(line_, fields_, iFact_, second_);
}

} // namespace

void CorrectAddress(std::string& address, bool& changed, const PostCodes& region)
{
    if (address.empty())
        return;
    if (address.front() == ',') {
        address.erase(0, 1);
        changed = true;
    }
    if (const std::size_t pair = address.find(",,"); pair != std::string::npos) {
        address.erase(pair, 1);
        changed = true;
    }
    // find_first_not_of gives npos on an all-blank address; clamping it to the size makes the
    // digit loop run zero times.
    const std::size_t digits = std::min(address.find_first_not_of(' '), address.size());
    std::size_t end = digits;
    std::int32_t value = 0;
    for (; end < address.size() && isDigit(address[end]); ++end)
        if (end - digits < CountedDigits)
            value = value * 10 + (address[end] - '0');
    // A value of 0 (no digits, or all zeros) is never replaced. With a region of 600000 to 600999,
    // "  123456, ..." becomes "600000, ...".
    if (value >= 1 && (value < region.first || value > region.last)) {
        address.replace(0, end, codeText(region.first));
        // The code can be longer than what it replaces ("5," becomes "600000,"), so the text is
        // cut back to 200 bytes.
        if (address.size() > AddressLength)
            address.resize(AddressLength);
        changed = true;
    }
}

RunResult CorrectAddresses(TMainState& state, RunHost& host)
{
    ProcessingRun run(state, host);
    if (!run.Started() || !run.LoadSchema())
        return {};
    const int iReg = FindField(state.Fields, "ADRREG");
    const int iFact = FindField(state.Fields, "ADRFACT");
    // Neither field in the schema: only a message, and nothing is read or written.
    if (iReg < 0 && iFact < 0) {
        host.Message("В заданной схемы нет полей ADRREG/ADRFACT"_w);
        return {};
    }
    // The fields written, and the record length the lines are padded to, lie inside the line.
    std::vector<std::string_view> inside = { state.Fields.Items[state.Fields.Count - 1].name() };
    for (const int i : { iReg, iFact })
        if (i >= 0)
            inside.push_back(state.Fields.Items[i].name());
    // += appends to the path's text without a separator: "DATA.TXT" proposes "DATA.TXTnew".
    std::filesystem::path proposed = state.dataFile;
    proposed += "new";
    if (!run.RequireFields(inside))
        return {};
    // A refused range is only reported; the run goes on with the range that ReadPostCodes
    // returned.
    const PostCodesRead region = ReadPostCodes(state);
    if (!region.problem.empty())
        host.Message(region.problem);
    if (!run.Ask("Начать правку адресов?"_w))
        return {};
    const auto output = run.ChooseOutput(proposed);
    if (!output)
        return {};

    const Cp1251String title = "Правка адресов - удаление ведущих запятых, почтовые индексы "_w
        + Cp1251View(codeText(region.range.first)) + '-' + Cp1251View(codeText(region.range.last));
    run.StartReport({ title });
    run.Report().AppendLine(" Результат обработки в Файле "_w + InQuotes(PathToCp1251(*output)));
    run.OpenDataFile();
    run.CreateOutput(*output);

    AddressCorrector corrector(run.Line(), state.Fields, iReg, iFact, region.range);
    run.ReadLines([&] { corrector.TreatRecord(); }, [] { /* a failed line is copied as read, silently */ });

    run.CloseOutput();
    run.CloseDataFile();
    run.SummaryLine();
    run.Report().AppendLine("Исправлено адресов: "_w + Cp1251Number(corrector.CorrectedCount));
    // The summary always reports 0 numbers set, because this command sets no numbers.
    return run.Finish("Прочитано "_w + Cp1251Number(run.Counters().LinesRead)
        + " строк, проставлено 0 номеров, исправлено: "_w + Cp1251Number(corrector.CorrectedCount));
}

} // namespace venqor

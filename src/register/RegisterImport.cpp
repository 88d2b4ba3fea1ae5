/*
 * Builds the register table from a dBASE or CSV source. The header is matched by name to the eight
 * register columns, and every row is converted before it goes to a NumsLoader: NUM with its check
 * number, names put in capitals and trimmed, dates in one of three forms. Any bad row, duplicate
 * number or empty source throws before loader.commit(), so the loader is destroyed uncommitted and
 * the old register stays. Progress is reported every 4096 rows, in the source's own units.
 */
#include "register/RegisterImport.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "register/NumsLoader.h"
#include "register/RegisterSource.h"
#include "register/StrNum.h"
#include "scan/ScanCSV.h"

#include <algorithm>
#include <array>
#include <optional>

namespace venqor {

namespace {

enum Column { Num, Fam, Nam, Otch, Birth, Cond, Sex, Datmod, ColumnCount };
constexpr std::array<std::string_view, ColumnCount> columnNames
    = { "NUM", "FAM", "NAM", "OTCH", "BIRTH", "COND", "SEX", "DATMOD" };
// The enum puts NUM to BIRTH at 0..4, so this is 5 and covers exactly the first five columns.
constexpr int requiredColumns = Birth + 1; // NUM to BIRTH; the others may be missing

constexpr std::int64_t progressEvery = 4096; // rows

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A value of the row for a message, which speaks UTF-8 like the file names in it.
std::string quoted(std::string_view text)
{
    return "\"" + Cp1251ToUtf8(Cp1251View(text)) + "\"";
}

// A body of up to nine digits (a dBASE number field may add a fraction of zeros), or the
// whole number: three groups of three digits and the two check digits, each group joined
// to the next by a hyphen, a blank or nothing.
std::int32_t parseNum(std::string_view field, const std::string& where)
{
    const std::string_view text = TrimBlanks(field);
    const std::string_view body = text.substr(0, text.find('.'));
    const std::string_view fraction = text.substr(body.size());
    // find_first_not_of starts at 1 to step over the dot: "42.00" is a plain body giving 42. With
    // "42.5" the body is not plain, and the group parse below fails at the dot.
    const bool plainBody = !body.empty() && body.size() <= 9 && std::all_of(body.begin(), body.end(), isDigit)
        && (fraction.empty() || fraction.find_first_not_of('0', 1) == std::string_view::npos);

    std::string digits;
    if (plainBody) {
        digits = body;
    } else {
        std::size_t i = 0;
        for (const std::size_t group : { 3, 3, 3, 2 }) {
            // At most one separator is skipped, and only between groups. "123-456-789 64" and
            // "12345678964" both gather the eleven digits "12345678964" and end with i equal to
            // the text size.
            if (!digits.empty() && i < text.size() && (text[i] == '-' || text[i] == ' '))
                ++i;
            for (std::size_t k = 0; k < group; ++k, ++i) {
                if (i >= text.size() || !isDigit(text[i]))
                    throw ConvertError(where + ": неверный номер " + quoted(field) + " в NUM");
                digits += text[i];
            }
        }
        if (i != text.size())
            throw ConvertError(where + ": неверный номер " + quoted(field) + " в NUM");
    }
    // At most nine digits always fit in int32. Leading zeros are accepted, but nine zeros give 0,
    // which is refused.
    const std::int32_t value = std::stoi(digits.substr(0, 9));
    if (value == 0)
        throw ConvertError(
            where + ": неверный номер " + quoted(field) + " в NUM (номер из одних нулей не номер)");
    if (!plainBody) {
        // The two digits after the body are the given check number. In the worked form they are
        // 64, compared with StrNumCheckSum(123456789).
        const int given = std::stoi(digits.substr(9));
        const int expected = StrNumCheckSum(value);
        if (given != expected)
            throw ConvertError(where + ": неверное контрольное число в NUM " + quoted(field) + " (у номера "
                + digits.substr(0, 9) + " оно " + (expected < 10 ? "0" : "") + std::to_string(expected)
                + ")");
    }
    return value;
}

std::optional<Date> readDate(std::string_view text)
{
    if (text.empty() || text == "00000000") // dBASE writers mark an empty date either way
        return ZeroDate;
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), isDigit))
        return MakeDate(std::stoi(std::string(text.substr(0, 4))), std::stoi(std::string(text.substr(4, 2))),
            std::stoi(std::string(text.substr(6, 2))));
    if (text.find('-') != std::string_view::npos)
        return ParseIso(text);
    // dd.mm.yyyy; a two-digit year would be a guess at the century
    const auto lastDot = text.rfind('.');
    // Four digits must follow the last dot. A form such as "1.2.85" returns nothing, and parseDate
    // reports it rather than guessing the century.
    if (lastDot == std::string_view::npos || text.size() - lastDot - 1 != 4)
        return std::nullopt;
    return ParseDmy(text);
}

Date parseDate(std::string_view field, Column column, const std::string& where)
{
    const std::optional<Date> date = readDate(TrimBlanks(field));
    if (!date)
        throw ConvertError(
            where + ": неверная дата " + quoted(field) + " в " + std::string(columnNames[column]));
    return *date;
}

// A name as every lookup compares it: in capitals, without blanks around it. Counts the
// names it changes.
class NameMending {
public:
    // The returned view points into name_ and is overwritten by the next call. Each name column
    // therefore has its own instance, and a row's three names stay valid until the next row.
    std::string_view operator()(std::string_view field)
    {
        name_.assign(TrimBlanks(field));
        for (char& c : name_)
            c = UpperCyr(c);
        // Only a change made by trimming or by capitals counts. An already clean name is not
        // counted.
        if (name_ != field)
            ++mended_;
        return name_;
    }
    std::int64_t mended() const { return mended_; }

private:
    std::string name_;
    std::int64_t mended_ = 0;
};

bool isDbf(const std::string& name)
{
    return name.size() >= 4 && SameName(std::string_view(name).substr(name.size() - 4), ".dbf");
}

} // namespace

ImportedRegister ImportRegister(
    const std::string& source, const std::string& location, ProgressSink* progress, bool allowEmpty)
{
    const std::unique_ptr<RegisterSource> input
        = isDbf(source) ? OpenDbfRegister(source) : OpenCsvRegister(source);

    // at[c] is the source column index of register column c, or -1 when the source lacks it.
    std::array<int, ColumnCount> at;
    at.fill(-1);
    const std::vector<std::string>& names = input->columns();
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (!SameName(names[i], columnNames[c]))
                continue;
            if (at[c] >= 0)
                throw ConvertError(
                    input->where() + ": столбец " + std::string(columnNames[c]) + " назван дважды");
            at[c] = static_cast<int>(i);
            input->requireColumn(i);
        }
    }
    for (int c = 0; c < requiredColumns; ++c)
        if (at[c] < 0)
            throw ConvertError(input->where() + ": нет столбца " + std::string(columnNames[c]));

    // The loader is made only after the header has passed, and it does not replace the old
    // register until commit().
    NumsLoader loader(location);
    if (progress)
        progress->ProgressStart(static_cast<std::uint64_t>(input->total()));
    std::vector<std::string> fields;
    // A missing optional column reads as an empty view: COND and SEX stay empty and DATMOD becomes
    // the zero date.
    const auto field
        = [&](Column c) { return at[c] < 0 ? std::string_view() : std::string_view(fields[at[c]]); };
    std::int64_t rows = 0;
    NameMending fam, nam, otch;
    while (input->next(fields)) {
        const std::string where = input->where();
        NumsRow row;
        row.num = parseNum(field(Num), where);
        row.fam = fam(field(Fam));
        row.nam = nam(field(Nam));
        row.otch = otch(field(Otch));
        row.birth = parseDate(field(Birth), Birth, where);
        row.cond = field(Cond);
        row.sex = field(Sex);
        row.datmod = parseDate(field(Datmod), Datmod, where);
        // The loader reports a number it already took, so a repeated NUM fails the whole import.
        if (!loader.add(row))
            throw ConvertError(where + ": NUM " + quoted(field(Num)) + " уже есть в реестре");
        if (++rows % progressEvery == 0 && progress)
            progress->Progress(static_cast<std::uint64_t>(input->done()));
    }
    // This check runs before commit, so a refused empty source leaves the old register in place.
    if (rows == 0 && !allowEmpty)
        throw ConvertError(input->where()
            + ": нет строк для импорта; пустой реестр заменяет реестр, только когда это просят "
              "(--allow-empty)");
    loader.commit();
    if (progress)
        progress->ProgressEnd();
    return { rows, fam.mended() + nam.mended() + otch.mended() };
}

} // namespace venqor

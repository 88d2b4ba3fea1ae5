/*
 * Converts values between PostgreSQL's text form and the program's. ColumnOf and ResultColumns
 * describe columns by type OID, kind and width. Record reads the current row of a libpq result and
 * gives Windows-1251 text, numbers and dates, with NULL read as empty text, 0 or the zero date.
 * TextCell, IntCell and DateCell go the other way: each writes one value as text its column
 * accepts, and raises a TableError prefixed with the owner and field name when it cannot. The
 * CellFrom functions wrap them for callers that want an optional string instead of a reused
 * buffer.
 */
#include "engine/pg/PgValues.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"

#include <array>
#include <charconv>
#include <limits>

namespace venqor::pg {

namespace {

constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;
constexpr Oid int8Type = 20;
constexpr Oid textType = 25;
constexpr Oid varcharType = 1043;
constexpr Oid float8Type = 701;
constexpr Oid dateType = 1082;

// YYYY-MM-DD, also as the start of a timestamp.
std::optional<Date> parseIsoStart(std::string_view text)
{
    // A text longer than ten characters is a date only when the eleventh character is a space or
    // T, as in a timestamp's "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm". Any other trailing
    // characters give no date.
    if (text.size() > 10 && text[10] != ' ' && text[10] != 'T')
        return std::nullopt;
    return ParseIso(text.substr(0, 10));
}

void appendCut(const Column& column, std::string_view text, std::string& out)
{
    // The width counts Windows-1251 bytes, one per character, and is applied before conversion, so
    // the UTF-8 result is never cut in the middle of a character.
    if (column.width > 0 && text.size() > static_cast<std::size_t>(column.width))
        text = text.substr(0, static_cast<std::size_t>(column.width));
    AppendCp1251AsUtf8(Cp1251View(text), out);
}

[[noreturn]] void refuse(std::string_view owner, const Column& column, std::string_view why)
{
    std::string message(owner);
    message += ": поле ";
    message += Cp1251ToUtf8(Cp1251View(column.name));
    message += ": ";
    message += why;
    throw TableError(message);
}

void checkRange(const Column& column, std::int64_t value, std::string_view owner)
{
    // Only int2 and int4 columns are narrower than the 64-bit value; every other type passes.
    const bool fits = column.type == int2Type ? value >= std::numeric_limits<std::int16_t>::min()
            && value <= std::numeric_limits<std::int16_t>::max()
        : column.type == int4Type ? value >= std::numeric_limits<std::int32_t>::min()
            && value <= std::numeric_limits<std::int32_t>::max()
                                  : true;
    if (!fits)
        refuse(owner, column, "число " + std::to_string(value) + " не помещается");
}

} // namespace

Column ColumnOf(const FieldDef& field)
{
    Column column;
    column.name = field.name;
    switch (field.type) {
    case FieldType::Text:
        column.type = field.size > 0 ? varcharType : textType;
        column.width = field.size > 0 ? field.size : 0;
        break;
    case FieldType::Integer:
        column.type = int8Type;
        break;
    case FieldType::Float:
        column.type = float8Type;
        break;
    case FieldType::Date:
        column.type = dateType;
        break;
    }
    column.kind = KindOfType(column.type);
    return column;
}

std::vector<Column> ResultColumns(const PGresult* result)
{
    std::vector<Column> columns;
    const int count = PQnfields(result);
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Column column;
        column.name = Utf8ToCp1251(PQfname(result, i)).bytes();
        column.type = PQftype(result, i);
        column.kind = KindOfType(column.type);
        const int modifier = PQfmod(result, i);
        // For varchar and char columns, libpq reports the declared length plus 4, so varchar(30)
        // gives a modifier of 34 and a width of 30. A modifier of -1, meaning no declared length,
        // gives 0, which means no limit.
        column.width = column.kind == Kind::Text && modifier > 4 ? modifier - 4 : 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

void Record::setResult(Result result)
{
    result_ = std::move(result);
    current_ = result_.get();
    row_ = 0;
}

void Record::viewResult(const PGresult* result)
{
    // Dropping the owned result leaves current_ pointing only at the viewed one, which the caller
    // must keep alive.
    result_.reset();
    current_ = result;
    row_ = 0;
}

void Record::fail(std::string_view text) const
{
    std::string message = owner_;
    message += ": ";
    message += text;
    throw TableError(message);
}

int Record::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (SameName(columns_[i].name, name))
            return static_cast<int>(i);
    fail("нет поля " + Cp1251ToUtf8(Cp1251View(name)));
}

const char* Record::value(int index) const
{
    if (!hasRow())
        fail("нет текущей записи");
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size() || index >= PQnfields(current_))
        fail("нет поля номер " + std::to_string(index));
    if (PQgetisnull(current_, row_, index))
        return nullptr;
    return PQgetvalue(current_, row_, index);
}

std::string_view Record::text(int index)
{
    const char* raw = value(index);
    std::string& buffer = buffers_[static_cast<std::size_t>(index)];
    buffer.clear();
    if (!raw)
        return buffer;
    // A date column's ISO value becomes day-month-year text. A value that parseIsoStart rejects
    // falls through and is returned as converted text with trailing blanks trimmed.
    if (columns_[static_cast<std::size_t>(index)].kind == Kind::Date) {
        if (const auto parsed = parseIsoStart(raw)) {
            buffer = FormatDmy(*parsed);
            return buffer;
        }
    }
    AppendUtf8AsCp1251(raw, buffer);
    return TrimTrailingBlanks(buffer);
}

Date Record::date(int index)
{
    const char* raw = value(index);
    if (!raw)
        return ZeroDate;
    // Blank text counts as no date, like NULL. Otherwise ISO is tried before dd.mm.yyyy, so a text
    // column holding either form also reads as a date.
    const std::string_view text = TrimBlanks(raw);
    if (text.empty())
        return ZeroDate;
    if (const auto iso = parseIsoStart(text))
        return *iso;
    if (const auto dmy = ParseDmy(text))
        return *dmy;
    fail("поле " + Cp1251ToUtf8(Cp1251View(columns_[static_cast<std::size_t>(index)].name))
        + ": не дата: " + std::string(text));
}

std::int64_t Record::integer(int index)
{
    const char* raw = value(index);
    if (!raw || IsBlank(raw))
        return 0;
    try {
        return IntegerFromText(raw);
    } catch (const ConvertError& error) {
        fail("поле " + Cp1251ToUtf8(Cp1251View(columns_[static_cast<std::size_t>(index)].name)) + ": "
            + error.what());
    }
}

bool TextCell(const Column& column, std::string_view text, std::string_view owner, std::string& out)
{
    out.clear();
    // Text and unknown kinds take the text as it is, cut to width, and are never NULL, even when
    // empty. For every other kind, a blank text is NULL.
    if (column.kind == Kind::Text || column.kind == Kind::Other) {
        appendCut(column, text, out);
        return true;
    }
    if (IsBlank(text))
        return false;
    try {
        switch (column.kind) {
        case Kind::Integer: {
            const std::int64_t value = IntegerFromText(text);
            checkRange(column, value, owner);
            out = std::to_string(value);
            return true;
        }
        case Kind::Float: {
            // std::to_chars without a precision writes the shortest text that reads back to the
            // same double, always with '.' whatever the locale.
            std::array<char, 32> digits {};
            const auto end
                = std::to_chars(digits.data(), digits.data() + digits.size(), FloatFromText(text)).ptr;
            out.assign(digits.data(), end);
            return true;
        }
        // Any other kind is read as a date. DateFromText parses the text, and FormatIso writes it
        // in the form a date column accepts.
        default:
            out = FormatIso(DateFromText(text));
            return true;
        }
    } catch (const ConvertError& error) {
        refuse(owner, column, error.what());
    }
}

bool IntCell(const Column& column, std::int64_t value, std::string_view owner, std::string& out)
{
    out.clear();
    switch (column.kind) {
    case Kind::Integer:
        checkRange(column, value, owner);
        out = std::to_string(value);
        return true;
    case Kind::Date:
        // refuse never returns, so this case does not fall through into Text.
        refuse(owner, column, "поле даты не принимает число");
    case Kind::Text:
        appendCut(column, std::to_string(value), out);
        return true;
    default:
        out = std::to_string(value);
        return true;
    }
}

bool DateCell(const Column& column, Date value, std::string_view owner, std::string& out)
{
    out.clear();
    switch (column.kind) {
    case Kind::Date:
        // The zero date is NULL in a date column but empty text in a text column.
        if (value.isZero())
            return false;
        out = FormatIso(value);
        return true;
    case Kind::Text:
    case Kind::Other:
        appendCut(column, value.isZero() ? std::string() : FormatDmy(value), out);
        return true;
    default:
        refuse(owner, column, "числовое поле не принимает дату");
    }
}

namespace {

// Adapts the buffer-filling cell functions to the optional form: false from set becomes nullopt,
// and otherwise the filled string is returned.
template <typename Value, typename Setter>
std::optional<std::string> cellOf(const Column& column, Value value, std::string_view owner, Setter set)
{
    std::string out;
    if (!set(column, value, owner, out))
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> CellFromText(const Column& column, std::string_view text, std::string_view owner)
{
    return cellOf(column, text, owner, TextCell);
}

std::optional<std::string> CellFromInt(const Column& column, std::int64_t value, std::string_view owner)
{
    return cellOf(column, value, owner, IntCell);
}

std::optional<std::string> CellFromDate(const Column& column, Date value, std::string_view owner)
{
    return cellOf(column, value, owner, DateCell);
}

} // namespace venqor::pg

/*
 * Turns the row of an SQLite statement, or any other Row, into field values: column names are kept
 * in CP1251, columns whose declared type contains DATE are marked, text comes back in CP1251 with
 * trailing blanks trimmed and ISO dates written day-month-year, and integers are read from
 * whichever storage class the column holds.
 */
#include "engine/sqlite/SqliteColumns.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"

#include <cmath>

namespace venqor::sqlite {

std::string_view StatementRow::text(int index) const
{
    // The length is asked for after the text, so it counts the bytes of that UTF-8 text; a NULL
    // column gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)))
                : std::string_view();
}

bool IsDateType(std::string_view declaredType)
{
    // Any four-character window matching DATE by SameName counts, so DATETIME does too; a shorter
    // type never does.
    for (std::size_t i = 0; i + 4 <= declaredType.size(); ++i)
        if (SameName(declaredType.substr(i, 4), "DATE"))
            return true;
    return false;
}

void Columns::reset(std::vector<Column> columns, std::string owner)
{
    columns_ = std::move(columns);
    // One buffer per column: text() indexes it by the column's number, so both vectors must stay
    // the same length.
    buffers_.assign(columns_.size(), {});
    owner_ = std::move(owner);
}

void Columns::resetFromStatement(sqlite3_stmt* statement, std::string owner)
{
    std::vector<Column> columns;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        // An expression column has no declared type (null) and is then never a date.
        const char* type = sqlite3_column_decltype(statement, i);
        columns.push_back({ Utf8ToCp1251(name ? name : "").bytes(), type && IsDateType(type) });
    }
    reset(std::move(columns), std::move(owner));
}

int Columns::indexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (SameName(columns_[i].name, name))
            return static_cast<int>(i);
    throw TableError(owner_ + ": нет поля \"" + Cp1251ToUtf8(Cp1251View(name)) + "\"");
}

void Columns::check(int index) const
{
    if (index < 0 || index >= size())
        throw TableError(owner_ + ": нет поля номер " + std::to_string(index + 1));
}

std::string Columns::fieldName(int index) const
{
    return owner_ + ", поле \"" + Cp1251ToUtf8(Cp1251View(columns_[static_cast<std::size_t>(index)].name))
        + "\"";
}

std::string_view Columns::text(const Row& row, int index)
{
    check(index);
    // The view returned stays valid only until the next text() on the same column.
    std::string& buffer = buffers_[static_cast<std::size_t>(index)];
    buffer.clear();
    const std::string_view utf8 = row.text(index);
    if (columns_[static_cast<std::size_t>(index)].isDate) {
        // A date column that is not ISO falls through and is converted like any other text.
        if (const auto date = ParseIso(utf8)) {
            buffer = FormatDmy(*date);
            return buffer;
        }
    }
    AppendUtf8AsCp1251(utf8, buffer);
    return TrimTrailingBlanks(buffer);
}

Date Columns::date(const Row& row, int index) const
{
    check(index);
    const std::string_view text = row.text(index);
    if (text.empty())
        return ZeroDate;
    if (const auto date = ParseIso(text))
        return *date;
    throw ConvertError(fieldName(index) + ": \"" + std::string(text) + "\" не дата");
}

std::int64_t Columns::integer(const Row& row, int index) const
{
    check(index);
    switch (row.type(index)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return row.integer(index);
    case SQLITE_FLOAT: {
        const double value = row.real(index);
        // A whole value below the int64 limit converts, so 3.0 gives 3, while 3.5 breaks out and
        // is reported as not an integer.
        if (value == std::trunc(value) && std::fabs(value) < 9.2e18)
            return static_cast<std::int64_t>(value);
        break;
    }
    default:
        try {
            return IntegerFromText(row.text(index));
        } catch (const ConvertError&) {
        }
    }
    throw ConvertError(fieldName(index) + ": \"" + std::string(row.text(index)) + "\" не целое число");
}

} // namespace venqor::sqlite

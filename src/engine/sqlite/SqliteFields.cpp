/*
 * Turns field definitions into SQLite column declarations, and turns the program's text, integer
 * and date values into Value variants that are bound to statement parameters. SetValue converts by
 * field type, keeps text buffers from row to row through textOf, and wraps any conversion failure
 * with the owner and the field's name. BindValue then hands the value to a statement, and text is
 * bound without a copy.
 */
#include "engine/sqlite/SqliteFields.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/FieldDefs.h"
#include "engine/SqlIdentifier.h"

namespace venqor::sqlite {

namespace {

// The value's text buffer, emptied, keeping what it had reserved.
std::string& textOf(Value& value)
{
    // Reusing the string already there keeps its capacity, so a loader that sets the same field
    // row after row does not allocate again.
    if (auto* text = std::get_if<std::string>(&value)) {
        text->clear();
        return *text;
    }
    return value.emplace<std::string>();
}

} // namespace

std::string DeclaredType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
        // A size of 10 gives VARCHAR(10), and a size of 0 or less gives TEXT. SQLite does not
        // enforce the width, so SetValue cuts the text instead.
        return field.size > 0 ? "VARCHAR(" + std::to_string(field.size) + ")" : "TEXT";
    case FieldType::Integer:
        return "INTEGER";
    case FieldType::Float:
        return "REAL";
    case FieldType::Date:
        return "DATE";
    }
    // Reached only for a type value outside the enumerators.
    return "TEXT";
}

std::string ColumnDefinitions(
    const std::vector<FieldDef>& fields, std::string_view primaryKey, const std::string& owner)
{
    CheckFieldDefs(fields, primaryKey, owner);
    std::string columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        columns += (i ? ", " : "") + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(fields[i].name))) + " "
            + DeclaredType(fields[i]);
        // Matched with SameName, so the key may name its field in another Latin case.
        if (!primaryKey.empty() && SameName(fields[i].name, primaryKey))
            columns += " PRIMARY KEY";
    }
    return columns;
}

void SetValue(Value& value, const FieldDef& field, std::string_view text, const std::string& owner)
{
    try {
        switch (field.type) {
        case FieldType::Text:
            // The width counts Windows-1251 bytes, one per character, so the text is cut before it
            // is converted. With size 3, "abcd" stores "abc". Cutting after conversion could split
            // the two UTF-8 bytes of a Cyrillic letter.
            AppendCp1251AsUtf8(
                Cp1251View(field.size > 0 ? text.substr(0, static_cast<std::size_t>(field.size)) : text),
                textOf(value));
            return;
        case FieldType::Integer:
            // A blank text gives NULL, not 0. A ConvertError from the parse is caught below and
            // given the field's name.
            value = IsBlank(text) ? Value {} : Value { IntegerFromText(text) };
            return;
        case FieldType::Float:
            value = IsBlank(text) ? Value {} : Value { FloatFromText(text) };
            return;
        case FieldType::Date:
            // Stored as YYYY-MM-DD text, whose string order is date order.
            value = IsBlank(text) ? Value {} : Value { FormatIso(DateFromText(text)) };
            return;
        }
    } catch (const ConvertError& error) {
        throw ConvertError(
            owner + ", поле \"" + Cp1251ToUtf8(Cp1251View(field.name)) + "\": " + error.what());
    }
}

void SetValue(Value& value, const FieldDef& field, std::int64_t number, const std::string& owner)
{
    switch (field.type) {
    case FieldType::Text:
        // A number in a text field takes the text path, so it is cut to the width too: 12345 in a
        // field 3 wide stores "123".
        SetValue(value, field, std::to_string(number), owner);
        return;
    case FieldType::Integer:
        value = number;
        return;
    case FieldType::Float:
        value = static_cast<double>(number);
        return;
    case FieldType::Date:
        break;
    }
    throw ConvertError(owner + ", поле \"" + Cp1251ToUtf8(Cp1251View(field.name)) + "\": число не дата");
}

void SetValue(Value& value, const FieldDef& field, Date date, const std::string& owner)
{
    if (field.type == FieldType::Date) {
        // A zero date is NULL in a date column, not text.
        if (date.isZero())
            value = Value {};
        else
            textOf(value) = FormatIso(date);
    } else if (field.type == FieldType::Text) {
        // In a text field the date is written as FormatDmy gives it, and a zero date is written as
        // empty text.
        SetValue(value, field, date.isZero() ? std::string() : FormatDmy(date), owner);
    } else {
        throw ConvertError(owner + ", поле \"" + Cp1251ToUtf8(Cp1251View(field.name)) + "\": дата не число");
    }
}

void BindValue(sqlite3_stmt* statement, int n, const Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(statement, n, *number);
    else if (const auto* real = std::get_if<double>(&value))
        sqlite3_bind_double(statement, n, *real);
    else if (const auto* text = std::get_if<std::string>(&value))
        sqlite3_bind_text(statement, n, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, n);
}

} // namespace venqor::sqlite

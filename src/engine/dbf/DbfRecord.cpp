/*
 * Turns field definitions into dBASE layouts and converts values between the engine's types and
 * the fixed-width bytes of a record. Layout picks each field's native type, width and decimals.
 * PendingRecord formats each value as it is set, so that take hands File::append strings already
 * at their fields' widths and in the file's code page; insert must come before set and take.
 * CurrentRecord views the bytes File::record last returned and decodes a field on demand, caching
 * its text per field so a returned view stays valid until that field is read again.
 */
#include "engine/dbf/DbfRecord.h"

#include "engine/dbf/DbfEngine.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/FieldDefs.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace venqor::dbf {

namespace {

constexpr int maxTextWidth = 254;
constexpr int maxFieldWidth = 255; // a field's width is one byte of its descriptor
constexpr int integerWidth = 11;
// A float field given no width is sized for a text of 10 characters: N(20,9), the widest
// number dBASE III readers take.
constexpr int defaultFloatText = 10;

// Windows-1251 to code page 866 through Unicode, for appending to a file kept in 866.
char toCp866(char c)
{
    // Built once: for each Windows-1251 byte from 0x80 up, the 866 byte with the same Unicode
    // character; bytes with none stay UnmappableCp1251. Bytes below 0x80 pass through unchanged.
    static const std::array<char, 128> table = [] {
        std::array<char, 128> result {};
        result.fill(UnmappableCp1251);
        for (std::size_t b1251 = 0; b1251 < 128; ++b1251)
            for (std::size_t b866 = 0; b866 < 128; ++b866)
                if (Cp1251ToUnicodeTable[b1251] == Cp866ToUnicodeTable[b866])
                    result[b1251] = static_cast<char>(0x80 + b866);
        return result;
    }();
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? c : table[b - 0x80];
}

// A value that a field of the file cannot take or give; the message names both.
ConvertError fieldError(const File& file, const Field& field, std::string_view cause)
{
    return ConvertError(
        file.owner() + ", поле \"" + Cp1251ToUtf8(Cp1251View(field.def.name)) + "\": " + std::string(cause));
}

// YYYYMMDD.
void putDate(std::string& bytes, Date date)
{
    // Packs the date into one decimal number, then writes it from the last digit back, so each of
    // the 8 positions gets a digit and short parts keep their leading zeros.
    const Ymd ymd = DateToYmd(date);
    int value = ymd.year * 10000 + ymd.month * 100 + ymd.day;
    bytes.assign(8, '0');
    for (int i = 7; i >= 0; --i, value /= 10)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
}

} // namespace

std::vector<Field> Layout(const std::vector<FieldDef>& defs, const std::string& owner)
{
    // CheckFieldDefs refuses what it refuses first; the checks below add only what dBASE limits.
    CheckFieldDefs(defs, {}, owner);
    std::vector<Field> fields;
    for (const FieldDef& def : defs) {
        Field field;
        field.def = def;
        // Names are cut before they are compared, so two long names sharing their first
        // DbfFieldNameLength characters collide here.
        field.def.name = def.name.substr(0, DbfFieldNameLength);
        for (const Field& earlier : fields)
            if (SameName(earlier.def.name, field.def.name))
                throw TableError(owner + ": поле \"" + Cp1251ToUtf8(Cp1251View(def.name))
                    + "\" в dBASE называется \"" + Cp1251ToUtf8(Cp1251View(field.def.name))
                    + "\", как одно из прежних полей");
        switch (def.type) {
        case FieldType::Text:
            if (def.size < 1 || def.size > maxTextWidth)
                throw TableError(owner + ": текстовое поле \"" + Cp1251ToUtf8(Cp1251View(def.name))
                    + "\" шириной " + std::to_string(def.size) + " (dBASE допускает от 1 до 254)");
            // nativeType is left as a new Field has it; only the width is set.
            field.width = def.size;
            break;
        case FieldType::Integer:
            field.nativeType = 'N';
            field.width = integerWidth;
            break;
        case FieldType::Float: {
            // Every number written in at most `text` characters without an exponent keeps all
            // its digits: up to `text` before the point, up to `text` - 1 after it (as far as
            // a field's width allows, half of it each side of the point).
            const int text = def.size > 0 ? def.size : defaultFloatText;
            field.nativeType = 'N';
            // A size of 10 gives decimals 9 and width 20, N(20,9); a size of 1 gives decimals 1,
            // the lower bound, and width 3; a size of 200 gives decimals 127 and width 255, both
            // upper bounds.
            field.decimals = std::clamp(text - 1, 1, (maxFieldWidth - 1) / 2);
            field.width = std::min(text + 1 + field.decimals, maxFieldWidth);
            break;
        }
        case FieldType::Date:
            field.nativeType = 'D';
            field.width = 8;
            break;
        }
        // def.size becomes the dBASE width, so a float's text size is not kept.
        field.def.size = field.width;
        fields.push_back(field);
    }
    return fields;
}

PendingRecord::PendingRecord(const File& file)
    : file_(file)
{
}

void PendingRecord::insert()
{
    // Sized to the file's fields each time; a value never set stays empty and append leaves its
    // field blank.
    values_.resize(file_.fields().size());
    for (std::string& value : values_)
        value.clear(); // keeps its room for the next record
    active_ = true;
}

const Field& PendingRecord::field(int index) const
{
    // Every set goes through here, so a value set without insert, or for a missing field, is
    // refused, with fields counted from 1 in the message.
    if (!active_)
        throw TableError(file_.owner() + ": запись не добавлена");
    if (index < 0 || index >= static_cast<int>(file_.fields().size()))
        throw TableError(file_.owner() + ": нет поля номер " + std::to_string(index + 1));
    return file_.fields()[static_cast<std::size_t>(index)];
}

void PendingRecord::set(int index, std::string_view text)
{
    const Field& f = field(index);
    std::string& bytes = values_[static_cast<std::size_t>(index)];
    try {
        switch (f.def.type) {
        case FieldType::Text:
            // Cut to the field's width first; NULs become blanks, and for an 866 file every byte
            // is mapped, those without a counterpart to UnmappableCp1251.
            bytes.assign(text.substr(0, static_cast<std::size_t>(f.width)));
            for (char& c : bytes)
                c = c == '\0' ? ' ' : file_.cp866() ? toCp866(c) : c;
            return;
        case FieldType::Integer:
            // A blank text leaves the field empty rather than zero.
            bytes = IsBlank(text) ? std::string() : number(f, IntegerFromText(text));
            return;
        case FieldType::Float:
            bytes = IsBlank(text) ? std::string() : number(f, FloatFromText(text));
            return;
        case FieldType::Date:
            if (IsBlank(text))
                bytes.clear();
            else
                putDate(bytes, DateFromText(text));
            return;
        }
    } catch (const ConvertError& error) {
        // A ConvertError from parsing or fitting is thrown again naming the file and the field.
        throw fieldError(file_, f, error.what());
    }
}

void PendingRecord::set(int index, std::int64_t value)
{
    const Field& f = field(index);
    std::string& bytes = values_[static_cast<std::size_t>(index)];
    try {
        switch (f.def.type) {
        case FieldType::Text:
            set(index, std::to_string(value));
            return;
        case FieldType::Integer:
            bytes = number(f, value);
            return;
        case FieldType::Float:
            bytes = number(f, static_cast<double>(value));
            return;
        case FieldType::Date:
            break;
        }
    } catch (const ConvertError& error) {
        throw fieldError(file_, f, error.what());
    }
    // Reached only for a date field.
    throw fieldError(file_, f, "число не дата");
}

void PendingRecord::set(int index, Date value)
{
    const Field& f = field(index);
    std::string& bytes = values_[static_cast<std::size_t>(index)];
    // The zero date empties a date or text field; other dates go into a text field as FormatDmy
    // writes them.
    if (f.def.type == FieldType::Date && value.isZero())
        bytes.clear();
    else if (f.def.type == FieldType::Date)
        putDate(bytes, value);
    else if (f.def.type == FieldType::Text)
        set(index, value.isZero() ? std::string() : FormatDmy(value));
    else
        throw fieldError(file_, f, "дата не число");
}

const std::vector<std::string>& PendingRecord::take()
{
    // The reference stays valid until the next insert reuses the same strings.
    if (!active_)
        throw TableError(file_.owner() + ": нет записи для сохранения");
    active_ = false;
    return values_;
}

std::string PendingRecord::number(const Field& field, std::int64_t value) const
{
    // With decimals the integer goes through the double formatter, so 7 in N(20,9) becomes
    // 7.000000000.
    if (field.decimals > 0)
        return number(field, static_cast<double>(value));
    return fitted(field, std::to_string(value));
}

std::string PendingRecord::number(const Field& field, double value) const
{
    // The shortest text that reads back as the value, padded to the field's decimals: the
    // digits the data file wrote, not those of the binary fraction nearest to them. Digits
    // beyond the field's decimals or width would be lost: such a value is refused.
    char text[400]; // the widest double, the smallest one, has 326 characters in fixed form
    // 3.5 in N(20,9) gives "3.5", one decimal, padded to "3.500000000", 11 characters, then
    // right-aligned; 1e-10 needs 10 decimals and is refused.
    const auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string digits(text, fixed.ptr);
    const std::size_t point = digits.find('.');
    const auto decimals = static_cast<int>(point == std::string::npos ? 0 : digits.size() - point - 1);
    if (fixed.ec == std::errc() && decimals <= field.decimals) {
        // An integral value gets a point only when the field has decimals.
        if (point == std::string::npos && field.decimals > 0)
            digits += '.';
        digits.append(static_cast<std::size_t>(field.decimals - decimals), '0');
        if (digits.size() <= static_cast<std::size_t>(field.width))
            return fitted(field, digits);
    }
    // The refusal shows the shortest general text, which may use an exponent, not the fixed one.
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    throw ConvertError(std::string(text, shortest.ptr) + " не помещается в поле N("
        + std::to_string(field.width) + "," + std::to_string(field.decimals) + ")");
}

std::string PendingRecord::fitted(const Field& field, const std::string& text) const
{
    const auto width = static_cast<std::size_t>(field.width);
    if (text.size() > width)
        throw ConvertError("\"" + text + "\" шире поля (" + std::to_string(field.width) + ")");
    // Right-aligned: "42" in a width of 11 gets 9 leading blanks.
    return std::string(width - text.size(), ' ') + text;
}

CurrentRecord::CurrentRecord(File& file)
    : file_(file)
    , texts_(file.fields().size())
{
}

bool CurrentRecord::read(std::int64_t index)
{
    // Emptied first so that a read that throws leaves no current record.
    bytes_ = {};
    const std::string_view bytes = file_.record(index);
    bytes_ = bytes;
    // Byte 0 is the deletion flag; a deleted record is still made current.
    return bytes.front() != '*';
}

const Field& CurrentRecord::field(int index) const
{
    if (!active())
        throw TableError(file_.owner() + ": нет текущей записи");
    if (index < 0 || index >= static_cast<int>(file_.fields().size()))
        throw TableError(file_.owner() + ": нет поля номер " + std::to_string(index + 1));
    return file_.fields()[static_cast<std::size_t>(index)];
}

std::string_view CurrentRecord::raw(const Field& field) const
{
    // Field offsets count from the start of the record, flag included.
    return bytes_.substr(field.offset, static_cast<std::size_t>(field.width));
}

std::string_view CurrentRecord::storedText(int index)
{
    const Field& f = field(index);
    std::string& text = texts_[static_cast<std::size_t>(index)];
    std::string_view bytes = raw(f);
    // Trailing blanks and NULs go from every field; fields other than C also lose leading blanks.
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.remove_suffix(1);
    if (f.nativeType != 'C')
        bytes = TrimBlanks(bytes);
    text.assign(bytes);
    // NULs left inside read as blanks, as set writes them.
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (!file_.cp866())
        return text;
    const std::string converted = Cp866ToCp1251(text).bytes();
    // A character with no Windows-1251 counterpart is refused rather than replaced.
    if (LostInConversion(text, converted))
        throw ConvertError(file_.owner() + ", поле " + Cp1251ToUtf8(Cp1251View(f.def.name))
            + ": символ, которого нет в Windows-1251");
    text = converted;
    return text;
}

std::string_view CurrentRecord::text(int index)
{
    const Field& f = field(index);
    // Dates are read through date(), so a malformed date throws instead of showing its bytes.
    if (f.def.type == FieldType::Date) {
        const Date value = date(index);
        std::string& text = texts_[static_cast<std::size_t>(index)];
        text = value.isZero() ? std::string() : FormatDmy(value);
        return text;
    }
    return storedText(index);
}

Date CurrentRecord::date(int index)
{
    const Field& f = field(index);
    const std::string_view bytes = TrimBlanks(raw(f));
    // Anything else must be 8 digits: "12345678" splits as year 1234, month 56, day 78, and when
    // MakeDate gives no value the bytes are reported as not a date.
    if (bytes.empty() || bytes == "00000000")
        return ZeroDate;
    if (bytes.size() == 8
        && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto ymd = IntegerFromText(bytes);
        if (const auto value = MakeDate(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100),
                static_cast<int>(ymd % 100)))
            return *value;
    }
    throw fieldError(file_, f, "\"" + Cp1251ToUtf8(Cp1251View(bytes)) + "\" не дата");
}

std::int64_t CurrentRecord::integer(int index)
{
    const Field& f = field(index);
    const std::string_view bytes = raw(f);
    // A blank field reads as 0, the same as a written zero.
    if (IsBlank(bytes))
        return 0;
    try {
        return IntegerFromText(bytes);
    } catch (const ConvertError& error) {
        throw fieldError(file_, f, error.what());
    }
}

} // namespace venqor::dbf

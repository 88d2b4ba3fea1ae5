#include "scan/Schema.h"

#include "base/FileNames.h"

#include "scan/ScanCSV.h"
#include "scan/TextFile.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

namespace venqor {

namespace {

// Whether each of the eight bytes of `word` is at most 32 (a blank or a control character):
// below 0x80, and not reaching it when 0x5F is added.
constexpr bool allBlankOrControl(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    return ((((word & ones * 0x7F) + ones * 0x5F) | word) & ones * 0x80) == 0;
}

std::string readWholeFile(const std::string& path)
{
    RequireRegularFile(path, "не удается прочитать");
    const auto source = OpenFileSource(path);
    std::string content;
    char block[1 << 16];
    while (const std::size_t n = source->read(block, sizeof block))
        content.append(block, n);
    return content;
}

// Schema keywords and names are matched without regard to Latin case only.
std::string upperLatin(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

TFieldKind kindOfTypeWord(std::string_view word)
{
    if (word == "NUMBER" || word == "INTEGER" || word == "LONGINT" || word == "INT")
        return fkInteger;
    if (word == "FLOAT")
        return fkFloat;
    if (word == "DATE")
        return fkDate;
    return fkText;
}

// The next item of a field line; a lone punctuation character standing before it is
// skipped.
void nextItem(LineScanner& scan)
{
    scan.NextToken();
    if (scan.TokenKind == tkChar)
        scan.NextToken();
}

int integerItemOrZero(const LineScanner& scan)
{
    return scan.TokenKind == tkInteger ? scan.TokenInt : 0;
}

// FIELDn = name, type, width, decimals, offset
void parseFieldLine(LineScanner& scan, TFieldList& fields)
{
    scan.NextToken();
    if (scan.TokenText != "=")
        return;
    scan.NextToken();
    const std::string name = upperLatin(scan.TokenText);
    nextItem(scan);
    if (upperLatin(scan.TokenText) == "LONG")
        scan.NextToken();
    const TFieldKind kind = kindOfTypeWord(upperLatin(scan.TokenText));
    nextItem(scan);
    // A width that is missing or not an integer counts as 0, like the offset: the field
    // is kept (its name can be found) and its value is always empty.
    const int width = integerItemOrZero(scan);
    nextItem(scan); // decimals, not used
    nextItem(scan);
    const int offset = integerItemOrZero(scan);
    AddField(fields, name, kind, offset, width);
}

// The value of a FILETYPE or CHARSET line: the second token after the keyword.
std::string keyValue(LineScanner& scan)
{
    scan.NextToken();
    scan.NextToken();
    return upperLatin(scan.TokenText);
}

void parseLine(LineScanner& scan, std::string_view line, TFieldList& fields)
{
    scan.SetLineBuf(line);
    scan.RewindLine();
    scan.NextToken();
    const std::string word = upperLatin(scan.TokenText);
    if (word.starts_with("FIELD"))
        parseFieldLine(scan, fields);
    else if (word == "FILETYPE")
        fields.Fixed = keyValue(scan) == "FIXED";
    else if (word == "CHARSET")
        fields.Cyrillic = keyValue(scan) == "CYRR";
}

int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

void LoadSchema(const std::string& path, TFieldList& fields)
{
    ClearFields(fields);
    const std::string content = readWholeFile(path);
    // A tokenizer of its own, with identifiers in the strict sense. The lines are taken as
    // the file holds them (SetLineBuf does not recode).
    LineScanner scan;
    scan.Options.StrictIdent = true;

    // Lines end at CR, LF or CR LF.
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = std::min(content.find_first_of("\r\n", pos), content.size());
        parseLine(scan, std::string_view(content).substr(pos, end - pos), fields);
        pos = end + 1;
        if (end < content.size() && content[end] == '\r' && pos < content.size() && content[pos] == '\n')
            ++pos;
    }
}

Cp1251View FieldValue(const LineScanner& line, const TFieldList& fields, int i)
{
    assert(i >= 0 && i < fields.Count);
    const TFieldItem& item = fields.Items[i];
    std::string_view value = line.CopyLineBuf(
        clampToInt(item.Start + 1LL), clampToInt(item.Stop - static_cast<long long>(item.Start)));
    // Fields are padded with blanks: drop them eight at a time, then one by one.
    for (std::uint64_t word; value.size() >= 8; value.remove_suffix(8)) {
        std::memcpy(&word, value.data() + value.size() - 8, 8);
        if (!allBlankOrControl(word))
            break;
    }
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32)
        value.remove_suffix(1);
    return Cp1251View(value);
}

void TakeFieldValue(
    Cp1251String& target, const LineScanner& line, const TFieldList& fields, int i, std::size_t length)
{
    target = FieldValue(line, fields, i).substr(0, length);
}

std::string YmdToDmy(std::string_view src)
{
    const std::string_view text = src.substr(0, 10);
    // The text compares lower than or equal to a single blank.
    if (text.empty() || text == " " || static_cast<unsigned char>(text.front()) < ' ')
        return {};
    const auto part = [text](std::size_t pos, std::size_t count) {
        return pos < text.size() ? text.substr(pos, count) : std::string_view {};
    };
    std::string dst;
    dst.append(part(8, 2)).append(".").append(part(5, 2)).append(".").append(part(0, 4));
    if (dst.front() == ' ')
        return {};
    return dst;
}

} // namespace venqor

/*
 * Reads field text: it trims spaces, parses integers, floats and dd.mm.yyyy dates, and compares
 * names ignoring Latin case only. When a value does not parse, it throws ConvertError with the
 * original text quoted in UTF-8.
 */
#include "base/FieldText.h"

#include "base/CodePage.h"
#include "base/Errors.h"

#include <charconv>
#include <cmath>

namespace venqor {

namespace {

// A value (Windows-1251) quoted for a message, which speaks UTF-8 like the names in it.
std::string quoted(std::string_view text)
{
    return "\"" + Cp1251ToUtf8(Cp1251View(text)) + "\"";
}

// Only ASCII a..z are raised and Windows-1251 Cyrillic bytes are left alone, so SameName ignores
// case for Latin letters only.
char latinUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    // Only the space byte counts as a blank; tabs stay.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return TrimTrailingBlanks(text);
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view text)
{
    return TrimBlanks(text).empty();
}

std::int64_t IntegerFromText(std::string_view text)
{
    std::string_view digits = TrimBlanks(text);
    // from_chars rejects a leading '+', so one is stripped first: " +42 " gives 42.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be consumed: "12abc" stops at 'a' and throws. A value too large
    // for int64 sets an error code and throws too.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw ConvertError(quoted(text) + " не целое число");
    return value;
}

double FloatFromText(std::string_view text)
{
    std::string_view digits = TrimBlanks(text);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Only finite values pass: "inf" or "nan" parse but are refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        throw ConvertError(quoted(text) + " не число");
    return value;
}

Date DateFromText(std::string_view text)
{
    const auto date = ParseDmy(text);
    if (!date)
        throw ConvertError(quoted(text) + " не дата вида дд.мм.гггг");
    return *date;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (latinUpper(a[i]) != latinUpper(b[i]))
            return false;
    return true;
}

} // namespace venqor

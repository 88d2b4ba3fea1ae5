#include "register/StrNum.h"

#include <optional>

namespace venqor {

namespace {

constexpr std::uint32_t MaxBody = 999'999'999;

std::uint32_t magnitude(std::int32_t value)
{
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// The check number of a body whose digits, weighted 9..1 from the left, sum to `sum`.
int checkOfWeightedSum(int sum)
{
    const int check = sum % 101;
    return check == 100 ? 0 : check;
}

// The number read from `text` when it is written XXX-XXX-XXX YY, as nearly every number
// is: what the general rule of TextToStrNum reads there, without its tests on every
// character.
std::optional<std::int32_t> fromWrittenForm(std::string_view text)
{
    if (text.size() < StrNumTextLen || text[3] != '-' || text[7] != '-' || text[11] != ' ')
        return std::nullopt;
    const auto digitAt = [text](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
    std::int32_t body = 0;
    int digitSum = 0;
    int weightedSum = 0;
    for (const std::size_t i : { 0, 1, 2, 4, 5, 6, 8, 9, 10 }) {
        const unsigned digit = digitAt(i);
        if (digit > 9)
            return std::nullopt;
        body = body * 10 + static_cast<std::int32_t>(digit);
        digitSum += static_cast<int>(digit);
        weightedSum += digitSum;
    }
    const unsigned tens = digitAt(12);
    const unsigned units = digitAt(13);
    if (tens > 9 || units > 9)
        return std::nullopt;
    return checkOfWeightedSum(weightedSum) == static_cast<int>(tens * 10 + units) ? body : -body;
}

} // namespace

int StrNumCheckSum(std::int32_t body)
{
    std::uint32_t rest = magnitude(body);
    int sum = 0;
    for (int weight = 1; weight <= 9; ++weight) {
        sum += static_cast<int>(rest % 10) * weight;
        rest /= 10;
    }
    return checkOfWeightedSum(sum);
}

Cp1251String StrNumToText(std::int32_t value)
{
    const std::uint32_t body = magnitude(value);
    char text[StrNumTextLen] = { '*', '*', '*', '-', '*', '*', '*', '-', '*', '*', '*', ' ', ' ', ' ' };
    if (body <= MaxBody) {
        // The digits from the right, weighted 1..9 as they are written.
        std::uint32_t rest = body;
        int sum = 0;
        for (int i = 10, weight = 1; i >= 0; --i) {
            if (i == 3 || i == 7)
                continue;
            const int digit = static_cast<int>(rest % 10);
            text[i] = static_cast<char>('0' + digit);
            sum += digit * weight++;
            rest /= 10;
        }
        if (value >= 0) {
            const int check = checkOfWeightedSum(sum);
            text[12] = static_cast<char>('0' + check / 10);
            text[13] = static_cast<char>('0' + check % 10);
        }
    }
    return Cp1251String(std::string(text, StrNumTextLen));
}

std::int32_t TextToStrNum(std::string_view text)
{
    if (const auto number = fromWrittenForm(text))
        return *number;
    text = text.substr(0, StrNumTextLen);
    int digits = 0;
    std::int32_t body = 0;
    int check = 0;
    // The body's weighted sum as its digits come: each new digit raises the weight of those
    // before it by one, that is adds their plain sum.
    int digitSum = 0;
    int weightedSum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            continue;
        ++digits;
        const int digit = c - '0';
        const std::size_t position = i + 1;
        if (position <= 11 && digits <= 9) {
            body = body * 10 + digit;
            digitSum += digit;
            weightedSum += digitSum;
        } else if (digits <= 11)
            check = check * 10 + digit;
    }
    if (digits == 11 && checkOfWeightedSum(weightedSum) == check)
        return body;
    return -body;
}

} // namespace venqor

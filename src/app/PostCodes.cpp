/*
 * Turns the postal range, kept as text in the state, into two numbers. When either value is
 * refused, it falls back to the default range and writes a message that names the keys, the bad
 * values and the reason.
 */
#include "app/PostCodes.h"

#include "base/Cp1251Literal.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace venqor {

namespace {

constexpr std::size_t CodeLength = 6;

// Accepts exactly six ASCII digits, so a sign, a blank or a seventh digit gives nothing. Six
// digits fit easily in int32, at most 999999. For example, "600123" gives 600123 and "60012" gives
// nullopt.
std::optional<std::int32_t> sixDigits(Cp1251View code)
{
    const std::string_view text = code.bytes();
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() != CodeLength || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    std::int32_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

PostCodesRead ReadPostCodes(const TMainState& state)
{
    const std::optional<std::int32_t> first = sixDigits(state.PostCodeFrom);
    const std::optional<std::int32_t> last = sixDigits(state.PostCodeTo);
    // An equal start and end is accepted as a range of one code.
    if (first && last && *first <= *last)
        return { { *first, *last }, {} };
    // A format error wins: when either side is not six digits, that reason is given even if the
    // order is also wrong.
    const Cp1251View why
        = !first || !last ? "индекс - это шесть цифр"_w : "начало диапазона больше его конца"_w;
    return { DefaultPostCodes,
        "Диапазон почтовых индексов в venqor.ini не принят (PostCodeFrom="_w + state.PostCodeFrom
            + ", PostCodeTo="_w + state.PostCodeTo + "): "_w + why + ". Взят диапазон "_w
            + Cp1251Number(DefaultPostCodes.first) + '-' + Cp1251Number(DefaultPostCodes.last) + '.' };
}

} // namespace venqor

#include "app/PostCodes.h"

#include "base/Cp1251Literal.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace venqor {

namespace {

constexpr std::size_t CodeLength = 6;

std::optional<std::int32_t> sixDigits(std::string_view text)
{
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
    if (first && last && *first <= *last)
        return { { *first, *last }, {} };
    const std::string_view why
        = !first || !last ? "индекс - это шесть цифр"_w : "начало диапазона больше его конца"_w;
    return { DefaultPostCodes,
        std::string("Диапазон почтовых индексов в venqor.ini не принят (PostCodeFrom="_w) + state.PostCodeFrom
            + ", PostCodeTo=" + state.PostCodeTo + "): " + std::string(why)
            + std::string(". Взят диапазон "_w) + std::to_string(DefaultPostCodes.first) + "-"
            + std::to_string(DefaultPostCodes.last) + "." };
}

} // namespace venqor

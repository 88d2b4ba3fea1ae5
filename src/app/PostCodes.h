#pragma once

#include "app/MainState.h"
#include "base/Cp1251String.h"

#include <cstdint>
#include <string>

namespace venqor {

// The postal codes of the office's region, first to last: the address correction replaces
// a leading postal number outside them by the first.
struct PostCodes {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool operator==(const PostCodes&) const = default;
};

// The region the rules were written for, 600000 to 602359.
inline constexpr PostCodes DefaultPostCodes { 600000, 602359 };

// The range of PostCodeFrom and PostCodeTo, and why it was refused: each must be six digits
// and the first no greater than the last; a range refused gives the default range and a
// message (Windows-1251) naming the keys, the values and the range taken instead.
struct PostCodesRead {
    PostCodes range;
    Cp1251String problem; // empty when the range was taken
};
PostCodesRead ReadPostCodes(const TMainState& state);

} // namespace venqor

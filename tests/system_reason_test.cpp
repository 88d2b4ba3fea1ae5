/*
 * Checks that SystemReason gives Russian words for known errno values and falls back to "системная
 * ошибка" with the number for others. Error codes of the system or generic category are looked up
 * by their value, while any other category keeps its own message.
 */
#include "base/SystemReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <system_error>

namespace venqor {
namespace {

TEST(SystemReason, SaysTheReasonInRussianWords)
{
    struct Case {
        int errnoValue;
        const char* words;
    };
    const Case cases[] = {
        { ENOENT, "нет такого файла или папки" }, { EACCES, "нет доступа" }, { EISDIR, "это папка" },
        { ENOSPC, "на диске нет места" }, { ENXIO, "нет такого устройства или адреса" },
        { 4095, "системная ошибка 4095" }, // one without words of its own: its number
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemReason(c.errnoValue), c.words) << c.errnoValue;
}

TEST(SystemReason, ErrorCodesOfTheSystemAreSaidByTheirErrnoValue)
{
    EXPECT_EQ(SystemReason(std::error_code(ENOENT, std::system_category())), "нет такого файла или папки");
    // std::errc codes belong to the generic category and are still said by their errno value.
    EXPECT_EQ(SystemReason(std::make_error_code(std::errc::permission_denied)), "нет доступа");
    // Another category keeps its own message.
    const std::error_code future = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(SystemReason(future), future.message());
}

} // namespace
} // namespace venqor

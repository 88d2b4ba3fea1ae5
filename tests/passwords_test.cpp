#include "base/Passwords.h"

#include <gtest/gtest.h>

namespace venqor {
namespace {

struct MaskCase {
    const char* name;
    const char* location;
    const char* shown;
    std::vector<std::string> passwords; // as written, then decoded where that differs
};

const MaskCase maskCases[] = {
    { "uri_without_password", "postgresql://venqor@db.example/venqor?sslmode=require",
        "postgresql://venqor@db.example/venqor?sslmode=require", {} },
    { "password_in_the_user_part", "postgresql://u:S3cret@host/db", "postgresql://u:***@host/db",
        { "S3cret" } },
    { "other_scheme_spelling", "postgres://u:S3cret@host", "postgres://u:***@host", { "S3cret" } },
    { "password_parameter", "postgresql:///db?host=/run&password=S3cret&application_name=x",
        "postgresql:///db?host=/run&password=***&application_name=x", { "S3cret" } },
    { "first_parameter", "postgresql://host/db?password=S3cret", "postgresql://host/db?password=***",
        { "S3cret" } },
    { "percent_encoded_key", "postgresql://host/db?pass%77ord=S3cret", "postgresql://host/db?pass%77ord=***",
        { "S3cret" } },
    { "encoded_key_in_capitals", "postgresql://host/db?%50ASSWORD=S3cret",
        "postgresql://host/db?%50ASSWORD=***", { "S3cret" } },
    { "escape_ending_the_key", "postgresql://host/db?passwor%64=S3cret",
        "postgresql://host/db?passwor%64=***", { "S3cret" } },
    { "escape_with_capital_hex_digits", "postgresql://host/db?passw%4Frd=S3cret",
        "postgresql://host/db?passw%4Frd=***", { "S3cret" } },
    { "repeated_password_parameter", "postgresql://host/db?password=First&password=Second",
        "postgresql://host/db?password=***&password=***", { "First", "Second" } },
    { "ssl_key_password", "postgresql://host/db?sslpassword=K3y", "postgresql://host/db?sslpassword=***",
        { "K3y" } },
    { "both_places", "postgresql://u:One@host/db?password=Two", "postgresql://u:***@host/db?password=***",
        { "One", "Two" } },
    { "malformed_slash_in_the_password", "postgresql://u:S3cret/PW@host", "postgresql://u:***@host",
        { "S3cret/PW" } },
    { "question_mark_in_the_password", "postgresql://u:pw?x@host/db", "postgresql://u:***@host/db",
        { "pw?x" } },
    { "at_sign_in_the_password", "postgresql://u:p@ss@host/db", "postgresql://u:***@host/db", { "p@ss" } },
    { "percent_encoded_password", "postgresql://u:S%33cret@host", "postgresql://u:***@host",
        { "S%33cret", "S3cret" } },
    { "mistyped_scheme", "postgresq://u:S3cret@host", "postgresq://u:***@host", { "S3cret" } },
    { "empty_password_shows_nothing",
        "postgresql://u:@host?password=", "postgresql://u:@host?password=", {} },
    { "at_sign_after_the_query", "postgresql://host/db?application_name=a@b",
        "postgresql://host/db?application_name=a@b", {} },
    { "directory", "/srv/registers/u:S3cret@x", "/srv/registers/u:S3cret@x", {} },
    { "sqlite_file", "sqlite:/srv/nums.db", "sqlite:/srv/nums.db", {} },
};

class ShownLocationTest : public testing::TestWithParam<MaskCase> { };

TEST_P(ShownLocationTest, EveryPasswordIsMasked)
{
    const MaskCase& c = GetParam();
    const std::string shown = ShownLocation(c.location);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(PasswordsIn(c.location), c.passwords);
    for (const std::string& password : c.passwords)
        EXPECT_EQ(shown.find(password), std::string::npos) << password;
    // A location shown is shown again as it stands.
    EXPECT_EQ(ShownLocation(shown), shown);
}

INSTANTIATE_TEST_SUITE_P(Spellings, ShownLocationTest, testing::ValuesIn(maskCases),
    [](const testing::TestParamInfo<MaskCase>& row) { return row.param.name; });

} // namespace
} // namespace venqor

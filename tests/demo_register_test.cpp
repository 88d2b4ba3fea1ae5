/*
 * Checks the demo register generator. DemoPersonAt maps a seed and an index to one person, always
 * the same for the same pair, and WriteDemoRegister writes such people into a NUMS.DB SQLite
 * table. The tests compare people across seeds and indexes and check their fields for range, sex
 * agreement and code page 1251 capitals. They pass generated numbers through ImportRegister to see
 * its check number accepted, and read the written database back row by row, with its key, index
 * and query plan.
 */
#include "register/DemoRegister.h"

#include "base/CodePage.h"
#include "register/RegisterImport.h"
#include "support/RecordingProgress.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

namespace venqor {
namespace {

using test::TempDir;

constexpr char male = '\xCC';   // М
constexpr char female = '\xC6'; // Ж

// The check number by the rule, worked out independently of the import's own.
int checkNumber(std::int32_t body)
{
    // Adding 10^9 and dropping the leading 1 pads the body to nine digits, weighted 9 down to 1;
    // for 123456789 the sum is 165 and 165 % 101 = 64, while a sum of 100 or 101, as for 100028889
    // and 100028987, gives 0.
    const std::string digits = std::to_string(1'000'000'000 + body).substr(1);
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (digits[static_cast<std::size_t>(i)] - '0') * (9 - i);
    return sum % 101 % 100;
}

// Formats the number as ddd-ddd-ddd cc with a two-digit check, so 112233445 becomes 112-233-445 95
// and a check of 0 is written 00.
std::string fullNumber(std::int32_t body)
{
    const std::string d = std::to_string(1'000'000'000 + body).substr(1);
    const int check = checkNumber(body);
    return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6, 3) + " " + std::to_string(check / 10)
        + std::to_string(check % 10);
}

bool endsWith(const std::string& text, const std::string& utf8)
{
    // Names are held in code page 1251, so the UTF-8 suffix is converted before the bytes are
    // compared.
    return text.ends_with(Utf8ToCp1251(utf8).bytes());
}

TEST(DemoRegister, CheckNumberOracleAgreesWithTheWorkedExamples)
{
    const std::pair<std::int32_t, int> examples[] = { { 112233445, 95 }, { 123456789, 64 }, { 987654321, 83 },
        { 100028889, 0 }, { 100028987, 0 }, { 0, 0 } };
    for (const auto& [body, check] : examples)
        EXPECT_EQ(checkNumber(body), check) << body;
}

TEST(DemoRegister, SameSeedAndIndexGiveTheSamePerson)
{
    // Counts indexes where seed 43 gives both another number and another name or birth; at least
    // five of the six indexes must differ.
    int differing = 0;
    for (const std::int64_t i : { std::int64_t { 0 }, std::int64_t { 1 }, std::int64_t { 2 },
             std::int64_t { 999 }, std::int64_t { 123456 }, DemoPersonLimit - 1 }) {
        const DemoPerson a = DemoPersonAt(42, i);
        const DemoPerson b = DemoPersonAt(42, i);
        EXPECT_EQ(std::tie(a.num, a.fam, a.nam, a.otch, a.birth, a.cond, a.sex),
            std::tie(b.num, b.fam, b.nam, b.otch, b.birth, b.cond, b.sex))
            << i;
        const DemoPerson other = DemoPersonAt(43, i);
        differing += other.num != a.num
            && std::tie(other.fam, other.nam, other.otch, other.birth)
                != std::tie(a.fam, a.nam, a.otch, a.birth);
    }
    EXPECT_GE(differing, 5); // another seed, other people
    // Valid indexes run from 0 to DemoPersonLimit - 1, and the values just outside both ends
    // throw.
    EXPECT_THROW(DemoPersonAt(1, -1), std::out_of_range);
    EXPECT_THROW(DemoPersonAt(1, DemoPersonLimit), std::out_of_range);
}

TEST(DemoRegister, PersonsAreDistinctAndPlausible)
{
    constexpr std::int64_t count = 200'000;
    std::unordered_set<std::int32_t> numbers;
    std::set<std::tuple<std::string, std::string, std::string, std::int32_t>> people;
    std::set<std::string> surnames;
    std::int64_t men = 0, withStatus = 0;
    const Date first = *MakeDate(1930, 1, 1), last = *MakeDate(2005, 12, 31);
    for (std::int64_t i = 0; i < count; ++i) {
        const DemoPerson p = DemoPersonAt(1, i);
        ASSERT_TRUE(numbers.insert(p.num).second) << "number repeated at index " << i;
        ASSERT_TRUE(people.emplace(p.fam, p.nam, p.otch, p.birth.days).second)
            << "person repeated at index " << i;
        ASSERT_GE(p.num, 1001);
        ASSERT_LE(p.num, 999'999'999);
        ASSERT_GE(p.birth.days, first.days);
        ASSERT_LE(p.birth.days, last.days);
        ASSERT_TRUE(p.sex == male || p.sex == female);
        // A son's patronymic ends in -ИЧ, a daughter's in -НА (ИЛЬИНИЧНА, НИКИТИЧНА too).
        ASSERT_TRUE(p.sex == male ? endsWith(p.otch, "ИЧ") : endsWith(p.otch, "НА")) << i;
        if (p.sex == female && endsWith(p.fam, "ОВ"))
            ADD_FAILURE() << "a woman with a man's surname at index " << i;
        ASSERT_TRUE(p.cond == ' ' || p.cond == 'C' || p.cond == 'E' || p.cond == 'F' || p.cond == 'G');
        for (const std::string* text : { &p.fam, &p.nam, &p.otch })
            for (const char c : *text) // capitals only: А..Я and Ё
                ASSERT_TRUE((static_cast<unsigned char>(c) >= 0xC0 && static_cast<unsigned char>(c) <= 0xDF)
                    || c == '\xA8')
                    << i;
        men += p.sex == male;
        withStatus += p.cond != ' ';
        surnames.insert(p.fam);
    }
    // With 200,000 people, men must number more than 90,000 and fewer than 110,000, and fewer than
    // 4,000 may carry a status.
    EXPECT_GT(men, count * 45 / 100);
    EXPECT_LT(men, count * 55 / 100);
    EXPECT_GT(withStatus, 0);
    EXPECT_LT(withStatus, count / 50); // rare
    EXPECT_GT(surnames.size(), 300u);
}

TEST(DemoRegister, NumbersAreValidInsuranceNumbers)
{
    // Whole numbers with the check number worked out here go through the import's check.
    TempDir dir;
    // Only NUM matters here: the name columns hold one letter each and BIRTH is left empty, so the
    // numbers alone decide what the import keeps.
    std::string csv = "NUM,FAM,NAM,OTCH,BIRTH\n";
    std::vector<std::string> expected;
    for (std::int64_t i = 0; i < 2000; ++i) {
        const DemoPerson p = DemoPersonAt(5, i);
        csv += fullNumber(p.num) + ",А,Б,В,\n";
        expected.push_back(std::to_string(p.num));
    }
    // The import writes NUMS.DB into the directory; all 2,000 numbers must come back as bare
    // digits, so every check number worked out here is one the import accepts.
    ImportRegister(dir.write("numbers.csv", csv), dir.path().string(), {});
    std::vector<std::string> imported;
    for (const test::SqlRow& row : test::SqliteRows(dir.file("NUMS.DB"), "SELECT NUM FROM NUMS"))
        imported.push_back(*row.at(0));
    std::sort(expected.begin(), expected.end());
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, expected);
}

TEST(DemoRegister, WrittenRegisterHoldsEveryPersonAndBothIndexes)
{
    TempDir dir;
    constexpr std::int64_t rows = 3000;
    test::RecordingProgress progress;
    // Writes the people of seed 9 at indexes 0 to rows - 1 into reg, reporting rows as the
    // progress maximum and ending the progress.
    WriteDemoRegister(dir.file("reg"), rows, 9, &progress);
    EXPECT_EQ(progress.maximum, static_cast<std::uint64_t>(rows));
    EXPECT_TRUE(progress.ended);
    const std::string file = dir.file("reg/NUMS.DB");

    std::map<std::string, test::SqlRow> byNumber;
    for (test::SqlRow& row : test::SqliteRows(file, "SELECT * FROM NUMS"))
        byNumber.emplace(*row.at(0), std::move(row));
    ASSERT_EQ(byNumber.size(), static_cast<std::size_t>(rows));
    for (std::int64_t i = 0; i < rows; ++i) {
        const DemoPerson p = DemoPersonAt(9, i);
        // Text columns come back as UTF-8, BIRTH in ISO form, a blank COND as empty text, and the
        // last column, DATMOD in the index, as NULL.
        const test::SqlRow expected = { std::to_string(p.num), Cp1251ToUtf8(Cp1251View(p.fam)),
            Cp1251ToUtf8(Cp1251View(p.nam)), Cp1251ToUtf8(Cp1251View(p.otch)), FormatIso(p.birth),
            p.cond == ' ' ? "" : std::string(1, p.cond), Cp1251ToUtf8(Cp1251View(std::string(1, p.sex))),
            std::nullopt };
        ASSERT_EQ(byNumber[std::to_string(p.num)], expected) << i;
    }

    // NUM alone is the primary key, and a single index covers the other columns in this order.
    const auto key = test::SqliteRows(file, "SELECT name FROM pragma_table_info('NUMS') WHERE pk = 1");
    EXPECT_EQ(key, std::vector<test::SqlRow> { { "NUM" } });
    const auto index = test::SqliteRows(file,
        "SELECT group_concat(i.name, ';') FROM pragma_index_list('NUMS') l, "
        "pragma_index_info(l.name) i GROUP BY l.name");
    EXPECT_EQ(index, std::vector<test::SqlRow> { { "FAM;NAM;OTCH;BIRTH;COND;SEX;DATMOD" } });
    // A lookup on the first four index columns must be answered from that index alone, as a
    // covering index, without reading table rows.
    const auto plan = test::SqliteRows(file,
        "EXPLAIN QUERY PLAN SELECT * FROM NUMS WHERE FAM='a' AND NAM='b' "
        "AND OTCH='c' AND BIRTH='1950-01-01'");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].back()->find("USING COVERING INDEX NUMS_FAM_NAM_OTCH_BIRTH"), std::string::npos)
        << *plan[0].back();
}

} // namespace
} // namespace venqor

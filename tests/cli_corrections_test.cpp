// End-to-end runs of venqor-cli assign and fix-addresses on the bundled samples, the built
// program in VENQOR_BIN.
#include "support/FileSizeLimit.h"
#include "support/RunCli.h"
#include "support/SampleHome.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace venqor {
namespace {

// Runs assign and then fix-addresses on the sample, each into its own output. It checks the counts
// on standard error and that the data file is never changed.
TEST(CliCorrections, CorrectedCopiesOfTheSample)
{
    test::SampleHome home;
    const std::string data = test::readFile(home.dir.file("data.txt"));

    auto run = home.run({ "assign", home.dir.file("data.txt"), "--output", home.dir.file("out.txt"),
        "--register", home.dir.file("reg") });
    ASSERT_EQ(run.status, 0) << run.err;
    // assign reports the lines read, the numbers filled in and the corrections made; on the sample
    // it fills in no number.
    EXPECT_EQ(run.err, "Прочитано 27 строк, проставлено 0 номеров, исправлено: 2\n");
    EXPECT_NE(
        run.out.find(" Результат обработки в Файле \"" + home.dir.file("out.txt") + "\""), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("Проставлено 0 номеров, исправлено: 2\n")) << run.out;
    // The corrected copy has exactly as many bytes as the data file.
    EXPECT_EQ(test::readFile(home.dir.file("out.txt")).size(), data.size());

    // --quiet leaves standard output empty while the summary still goes to standard error.
    run = home.run(
        { "fix-addresses", home.dir.file("data.txt"), "--output", home.dir.file("fixed.txt"), "--quiet" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Прочитано 27 строк, проставлено 0 номеров, исправлено: 21\n");
    // 610000 lies outside the range: every record's postal number becomes 600000.
    const std::string fixed = test::readFile(home.dir.file("fixed.txt"));
    EXPECT_EQ(fixed.find("610000"), std::string::npos);
    EXPECT_NE(fixed.find("600000,"), std::string::npos);
    EXPECT_EQ(test::readFile(home.dir.file("data.txt")), data);
}

// The region's postal codes come from venqor.ini, as the window's settings do; a range it
// refuses is said on standard error and the default taken.
TEST(CliCorrections, TheAddressCorrectionTakesTheRegionsPostalCodesFromVenqorIni)
{
    // Each case writes a range into venqor.ini. It then checks which range the report names and
    // whether the sample's 610000 survives.
    struct Case {
        const char* ini;
        const char* title; // the range the report's first line names
        const char* err;
        bool kept610000; // the sample's postal numbers are 610000
    } cases[] = {
        { "PostCodeFrom=610000\r\nPostCodeTo=612999\r\n", "610000-612999",
            "Прочитано 27 строк, проставлено 0 номеров, исправлено: 0\n", true },
        { "PostCodeFrom=612999\r\nPostCodeTo=610000\r\n", "600000-602359",
            "Диапазон почтовых индексов в venqor.ini не принят (PostCodeFrom=612999, PostCodeTo=610000): "
            "начало диапазона больше его конца. Взят диапазон 600000-602359.\n"
            "Прочитано 27 строк, проставлено 0 номеров, исправлено: 21\n",
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        test::SampleHome home;
        // The settings file is written with CR LF ends under the [Init] section.
        home.dir.write("venqor.ini", std::string("[Init]\r\n") + c.ini);
        const auto run = home.run(
            { "fix-addresses", home.dir.file("data.txt"), "--output", home.dir.file("fixed.txt") });
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        // The first line of the report names the range actually used, which is the default one
        // when the settings are refused.
        EXPECT_TRUE(run.out.starts_with(
            std::string("Правка адресов - удаление ведущих запятых, почтовые индексы ") + c.title + "\n"))
            << run.out;
        // A range that covers 610000 leaves the postal numbers alone, while the default range
        // rewrites all 21.
        EXPECT_EQ(
            test::readFile(home.dir.file("fixed.txt")).find("610000") != std::string::npos, c.kept610000);
    }
}

// Argument and output errors exit with 2 or 1 before the data file is touched. A run that could
// not finish its output exits with 3.
TEST(CliCorrections, FailuresAndUsageErrorsHaveTheirExitStatus)
{
    test::SampleHome home;
    const std::string data = home.dir.file("data.txt");
    const std::string before = test::readFile(data);
    // Paths like reg/../data.txt name the data file by another spelling, and they must be refused
    // just like the plain name.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* inErr;
    } cases[] = {
        { "assign without --output", { "assign", data }, 2, "--output FILE is required" },
        { "fix-addresses without --output", { "fix-addresses", data }, 2, "--output FILE is required" },
        { "search-only is the assignment's", { "fix-addresses", data, "--output", "x", "--search-only" }, 2,
            "unknown option --search-only" },
        { "output is the data file", { "assign", data, "--output", data }, 1,
            "Файл результата совпадает с исходным файлом" },
        { "output is the data file spelled otherwise",
            { "fix-addresses", home.dir.file("reg/../data.txt"), "--output", data }, 1,
            "Файл результата совпадает с исходным файлом" },
        { "output in a missing directory", { "fix-addresses", data, "--output", home.dir.file("no/out.txt") },
            1, "Нет папки для файла результата" },
        { "report over the data file",
            { "fix-addresses", data, "--output", home.dir.file("o.txt"), "--report", data }, 1,
            "Файл результата совпадает с исходным файлом (--report)" },
        { "report over the output",
            { "fix-addresses", data, "--output", home.dir.file("o.txt"), "--report",
                home.dir.file("reg/../o.txt") },
            1, "Файл результата назван дважды: " },
        { "no name for the output", { "assign", data, "--output", "" }, 2, "--output needs a name" },
        { "register unavailable",
            { "assign", data, "--output", home.dir.file("o.txt"), "--register", home.dir.file("nowhere"),
                "--quiet" },
            3, "Реестр NUMS недоступен, поиск не выполнялся: " },
        { "output that cannot be written whole",
            { "assign", data, "--output", home.dir.file("big.txt"), "--register", home.dir.file("reg"),
                "--quiet" },
            3, "Файл результата не записан: " },
    };
    for (const Case& c : cases) {
        test::CliOutcome run;
        // Only the case that writes big.txt runs under a file size limit of 1024 bytes, set for
        // the child and lifted after it.
        if (std::string_view(c.name) == "output that cannot be written whole") {
            // A file size limit, inherited by the program: its output fails as on a full disk
            // (the program ignores the signal the limit raises).
            {
                const test::FileSizeLimit limit(1024);
                run = home.run(c.args);
            }
            // No file whose name contains big.txt may remain, so neither a partial output nor a
            // temporary file named after it is left behind.
            for (const auto& entry : std::filesystem::directory_iterator(home.dir.path()))
                EXPECT_FALSE(entry.path().filename().string().find("big.txt") != std::string::npos)
                    << entry.path();
        } else {
            run = home.run(c.args);
        }
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.name << "\n" << run.err;
        // The data file must be unchanged after every case, including those that name it as output
        // or report.
        EXPECT_EQ(test::readFile(data), before) << c.name;
    }
    // Each command's help exits with 0 and names the required --output in its usage line.
    for (const char* command : { "assign", "fix-addresses" }) {
        const auto help = home.run({ command, "--help" });
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage: venqor-cli " + std::string(command) + " DATAFILE --output FILE"),
            std::string::npos);
    }
}

} // namespace
} // namespace venqor

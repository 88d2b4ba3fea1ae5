// End-to-end runs of venqor-cli check on the bundled samples, the built program in VENQOR_BIN.
#include "base/CodePage.h"
#include "support/RunCli.h"
#include "support/SampleHome.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace venqor {
namespace {

using test::TempDir;

// Splits text at each occurrence of end and drops the separators. A trailing separator adds no
// empty last piece, but separators side by side do: "a\n\nb\n" gives "a", "", "b". Empty text
// gives no lines.
std::vector<std::string> lines(const std::string& text, const char* end = "\n")
{
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < text.size();) {
        // With no further separator next is npos, so the substring runs to the end of the text and
        // pos jumps to its size.
        const std::size_t next = text.find(end, pos);
        out.push_back(text.substr(pos, next - pos));
        // Advancing by the separator's whole length lets "\r\n" split the saved report, whose
        // lines end in CR LF.
        pos = next == std::string::npos ? text.size() : next + std::strlen(end);
    }
    return out;
}

// Each case lays out a program directory, the schema places and an optional VENQOR_HOME inside one
// temporary directory. It then runs the copied program, so that the program's own location decides
// where the schema is found and where ANKT.DB is created.
TEST(CliCheck, AProgramInEachLayoutFindsItsSchemasAndKeepsANKTWhereItMay)
{
    struct Case {
        const char* layout;
        const char* program;                    // where venqor-cli is copied
        std::vector<std::string> schemas;       // where the sample schema goes
        std::vector<std::string> brokenSchemas; // where a schema that must not be read goes
        // An empty value still sets VENQOR_HOME in the run's environment, to an empty string.
        std::string home;                       // VENQOR_HOME, relative; empty for none
        const char* ankt;                       // where ANKT.DB must appear
    } cases[] = {
        { "an installed or unpacked package", "prefix/bin", { "prefix/share/venqor" }, {}, "",
            "home/.config/venqor" },
        { "a portable copy", "portable", { "portable" }, {}, "", "portable" },
        { "the user's own schema before the installed one", "prefix/bin", { "home/.config/venqor" },
            { "prefix/share/venqor" }, "", "home/.config/venqor" },
        { "VENQOR_HOME", "prefix/bin", { "venqor-home" }, { "prefix/share/venqor", "home/.config/venqor" },
            "venqor-home", "venqor-home" },
    };
    const std::string sample = test::SourceFile("samples/sample-edv4.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        TempDir dir;
        // Creates the directory and any missing parents before returning its path, so the copies
        // below can land in nested places that do not exist yet.
        const auto place = [&](const std::string& relative) {
            std::filesystem::create_directories(dir.path() / relative);
            return dir.path() / relative;
        };
        const std::filesystem::path program = place(c.program) / "venqor-cli";
        std::filesystem::copy_file(test::BuiltCli(), program);
        for (const std::string& at : c.schemas)
            std::filesystem::copy_file(test::SourceFile("samples/EDV4.SCH"), place(at) / "EDV4.SCH");
        // An empty EDV4.SCH stands in each place the search must pass over, and the run is still
        // expected to exit with 0.
        for (const std::string& at : c.brokenSchemas)
            dir.write((place(at) / "EDV4.SCH").string(), "");
        // The register is imported first without naming the copied program, so this step does not
        // depend on the layout under test.
        const std::string reg = dir.file("reg");
        ASSERT_EQ(
            test::runCli(dir, { "register", "import", test::SourceFile("samples/register.csv"), reg }).status,
            0);

        // HOME points into the temporary directory and XDG_CONFIG_HOME is emptied, so the user's
        // configuration place becomes home/.config inside it. The last argument makes the copied
        // program the one that runs.
        const auto run = test::runCli(dir,
            { "check", sample, "--register", reg, "--collect-not-found", "--quiet" },
            { "HOME=" + dir.file("home"),
                "XDG_CONFIG_HOME=", "VENQOR_HOME=" + (c.home.empty() ? std::string() : dir.file(c.home)) },
            program.string());
        EXPECT_EQ(run.status, 0) << run.err;
        // Any ANKT.DB anywhere in the tree must be the expected one. The loop also passes when
        // none exists, which is why its existence is checked afterwards.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.path().filename() == "ANKT.DB") {
                EXPECT_EQ(entry.path(), dir.path() / c.ankt / "ANKT.DB");
            }
        }
        EXPECT_TRUE(std::filesystem::exists(dir.path() / c.ankt / "ANKT.DB"));
    }
}

// Runs the check on the sample with a register and a saved report. It compares the summary on
// standard error, the fixed lines of the report and the saved copy.
TEST(CliCheck, SampleReportOnStandardOutputAndSummaryOnStandardError)
{
    test::SampleHome home;
    const std::string data = test::SourceFile("samples/sample-edv4.txt");
    // Read before the run so the data file can be shown unchanged at the end.
    const std::string before = test::readFile(data);
    const auto run = home.run(
        { "check", data, "--register", home.registerDir(), "--report", home.dir.file("report.txt") });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
        "Прочитано 27 строк и записей: 21, нет номеров у 1, найдено ошибок: 18, не найдено в БД: 1\n");

    const auto report = lines(run.out);
    // Guards the indexing below, since report[2] and back() need those lines to exist.
    ASSERT_GT(report.size(), 10u);
    EXPECT_EQ(report[0], "Проверка реестра льготников на соответствие ФИО указанному стр.номеру");
    EXPECT_EQ(report[2], "  Строки формата \"ЕДВ-4\" типа \"О\" по схеме \"EDV4\""); // detected from line 1
    EXPECT_EQ(report.back(), "Нет номеров у 1, не найдено в БД: 1, обнаружено ошибок: 18");
    // Each of these finding texts must appear at least once in the report.
    for (const char* finding : { "Расхождения в ФИО у стр.№ ", "Расхождение в д/р ", "Отмененный стр.№ ",
             " не может быть ФИО ", " неизвестны правильные ФИО", "Отсутствует в БД стр.№ ",
             "Не найден стр.№ ", "Ошибка в контр. сумме у стр.№ ", "Ошибка форматирования даты ",
             "Ошибка форматирования строки " })
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding;

    // The saved report is the same text in Windows-1251 with CR LF; the data file is untouched.
    EXPECT_EQ(lines(Cp1251ToUtf8(Cp1251View(test::readFile(home.dir.file("report.txt")))), "\r\n"), report);
    EXPECT_EQ(test::readFile(data), before);
}

// Runs the same sample twice with the register taken from venqor.ini. The first run uses a format
// whose marker matches no line; the second adds a schema and record type that bring back the EDV4
// reading.
TEST(CliCheck, OptionsAndSettingsTakeTheirPlaceInTheOrder)
{
    test::SampleHome home;
    const std::string data = test::SourceFile("samples/sample-edv4.txt");
    // The register from venqor.ini; --format after detection; --schema after --format.
    home.dir.write("venqor.ini", "[Init]\r\nNUMS=" + Utf8ToCp1251(home.registerDir()).bytes() + "\r\n");
    // The marker М of that format begins no line of the file: nothing was checked, and the
    // summary says so (work not done).
    auto run = home.run({ "check", data, "--format", "ФОМС", "--quiet" });
    // Exit status 3 marks a run that finished without doing its work, and nothing goes to standard
    // output.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "");
    // The summary's lines are joined by CR LF and the last one ends in LF alone, the same shape as
    // the other two-line summaries of check and convert.
    EXPECT_EQ(run.err,
        "Прочитано 27 строк и записей: 0, нет номеров у 0, найдено ошибок: 0\r\n"
        "Не найдено ни одной строки записей: проверьте формат и признак записи\n");

    // The --schema and --record-type given after --format take effect, and the two --no- options
    // remove the findings checked absent below.
    run = home.run({ "check", data, "--format", "ФОМС", "--schema", "EDV4", "--record-type", "О",
        "--no-status-errors", "--no-birth-errors" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("по схеме \"EDV4\""), std::string::npos);
    EXPECT_EQ(run.out.find("Не найден"), std::string::npos);
    EXPECT_EQ(run.out.find("Расхождение в д/р"), std::string::npos);
}

// Each case runs check with its own arguments in the same home and expects an exit status and a
// piece of standard error. Usage errors give 2, failures 1, work left undone 3, and a finished run
// 0.
TEST(CliCheck, FailuresAndUsageErrorsHaveTheirExitStatus)
{
    test::SampleHome home;
    const std::string data = test::SourceFile("samples/sample-edv4.txt");
    // NUL bytes, a lone LF and CR, a record line of 100,000 characters, a Ctrl-Z with data
    // after it.
    home.dir.write("binary.dat",
        std::string("\0\x01\xFF\r\n\n\r", 7) + std::string(100000, '\x8E') + "\r\n\x1A" + "after");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* inErr;
    } cases[] = {
        { "no data file", {}, 2, "no data file given" },
        { "unknown option", { data, "--bogus" }, 2, "unknown option --bogus" },
        { "option of another command", { data, "--output", "x" }, 2, "unknown option --output" },
        { "option without value", { data, "--schema" }, 2, "needs a value" },
        { "missing data file", { home.dir.file("none.txt") }, 1, "none.txt" },
        { "missing schema", { data, "--schema", "NOSUCH" }, 1, "NOSUCH.SCH" },
        { "schema without fields", { data, "--schema", "binary.dat" }, 1, "Ошибка в схеме!" },
        // The Ctrl-Z with "after" after it ends nothing: the reading goes on, and says so.
        { "binary data file", { home.dir.file("binary.dat"), "--register", home.registerDir() }, 0,
            "Прочитано 4 строк и записей: 1, нет номеров у 1, найдено ошибок: 1\r\n"
            "Символ конца файла (Ctrl-Z) внутри файла пропущен, чтение продолжено: строк 1, первая - строка "
            "4" },
        { "register that names nothing", { data, "--register", home.dir.file("nowhere"), "--quiet" }, 3,
            "Реестр NUMS недоступен, поиск не выполнялся: " },
        { "ANKT that cannot be opened", { data, "--register", home.registerDir(), "--collect-not-found" }, 3,
            "Ошибка при открытии таблицы ANKT: " },
    };
    // A directory named ANKT.DB stands where the not-found table would be opened, so any run with
    // --collect-not-found fails to open it.
    std::filesystem::create_directory(home.dir.path() / "ANKT.DB");
    for (const Case& c : cases) {
        std::vector<std::string> args { "check" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = home.run(args);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.name << "\n" << run.err;
    }
    // The same ANKT failure is also written into the report on standard output, not only into the
    // summary.
    const auto ankt = home.run({ "check", data, "--register", home.registerDir(), "--collect-not-found" });
    EXPECT_NE(ankt.out.find("Ошибка при открытии таблицы ANKT"), std::string::npos);
    // --help exits with 0 and prints the usage on standard output.
    const auto help = home.run({ "check", "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: venqor-cli check DATAFILE"), std::string::npos);
}

} // namespace
} // namespace venqor

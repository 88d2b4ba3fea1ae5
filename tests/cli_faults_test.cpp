// venqor-cli check under bad input and faults: each situation ends with its exit status and
// a message that says what happened, and every file the run did not own is left as it was.
#include "base/CodePage.h"
#include "base/ReplacingFile.h"
#include "cli/Cli.h"
#include "cli/WindowOptions.h"
#include "commands/CommandList.h"
#include "register/NotFoundTable.h"
#include "scan/TextFile.h"
#include "support/RecordLines.h"
#include "support/RecordedFileCalls.h"
#include "support/RunCli.h"
#include "support/SampleHome.h"
#include "support/Samples.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace venqor {
namespace {

namespace fs = std::filesystem;

// The sample program directory, with the check run inside this process.
struct Home : test::SampleHome {
    // Runs check inside this test process, with VENQOR_HOME set to the home directory. expand
    // turns the HOME/ markers of the arguments into paths, and failingOut makes writes to standard
    // output fail.
    test::CliOutcome check(std::vector<std::string> args, bool failingOut = false) const
    {
        args.insert(args.begin(), "check");
        return test::runCliHere(expand(args), { { "VENQOR_HOME", dir.path().string() } }, failingOut);
    }

    // Every regular file under the directory, with its bytes.
    std::map<std::string, std::string> files() const
    {
        // Maps each regular file's path to its bytes. Pipes and symlinks to devices are skipped,
        // so no read here blocks on a FIFO or runs on without end from /dev/zero.
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                all[entry.path().string()] = test::readFile(entry.path().string());
        return all;
    }
};

// Drops every CR byte, not only those before an LF, which turns the sample's CR LF ends into LF
// alone.
std::string crlfToLf(std::string text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// For each case a fresh home is set up, all its regular files are snapshotted, and check runs in
// process. The status, a piece of standard error and the unchanged files are then compared.
TEST(CliFaults, EachSituationHasItsStatusAndMessageAndLeavesTheFilesAlone)
{
    struct Case {
        const char* name;
        std::function<void(const Home&)> setUp;
        std::vector<std::string> args; // "HOME/" stands for the program directory
        int status;
        const char* inErr;
        bool failingOut = false;
    };
    // A statement that would delete from the register; with --query the run still ends with 0 and
    // says the query only reads.
    const std::string deleting = "[Init]\r\nSQL1=DELETE FROM NUMS WHERE NUM=:NUM\r\n";
    // A statement that yields only NUM and FAM, so the run names the missing NAM field.
    const std::string numberOnly = "[Init]\r\nSQL1=SELECT NUM, FAM FROM NUMS WHERE NUM=:NUM\r\n";
    const Case cases[] = {
        { "sample data file", {}, { "HOME/data.txt", "--register", "HOME/reg" }, 0, "Прочитано 27 строк" },
        { "missing data file", {}, { "HOME/none.txt", "--register", "HOME/reg" }, 1, "none.txt" },
        { "empty data file", [](const Home& h) { h.dir.write("e.txt", ""); },
            { "HOME/e.txt", "--register", "HOME/reg" }, 3, "Не найдено ни одной строки записей" },
        { "a file of another kind (no record line)",
            [](const Home& h) {
                // A PDF header with binary bytes. None of its lines is a record line, so nothing
                // is checked and the status is 3.
                h.dir.write("doc.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
            },
            { "HOME/doc.pdf", "--register", "HOME/reg" }, 3,
            "Не найдено ни одной строки записей: проверьте формат и признак записи" },
        { "the wrong register: the summary counts the numbers it lacks",
            [](const Home& h) {
                // Imports a CSV that has a header and no rows, which --allow-empty permits;
                // against this register 19 of the sample's numbers are not found.
                ASSERT_EQ(test::runCliHere(
                              { "register", "import", h.dir.write("none.csv", "NUM,FAM,NAM,OTCH,BIRTH\n"),
                                  h.dir.file("empty"), "--allow-empty" })
                              .status,
                    0);
            },
            { "HOME/data.txt", "--register", "HOME/empty" }, 0, "найдено ошибок: 4, не найдено в БД: 19\n" },
        { "binary data file",
            [](const Home& h) {
                // The explicit length keeps the leading NUL byte in the string.
                h.dir.write("b.txt",
                    std::string("\0\x01\xFF\r\n\x8E\x8E\r\n\x1A"
                                "after",
                        13));
            },
            { "HOME/b.txt", "--register", "HOME/reg", "--format", "ЕДВ-4" }, 0,
            "Прочитано 3 строк и записей: 1, нет номеров у 1, найдено ошибок: 0\r\n"
            "Символ конца файла (Ctrl-Z) внутри файла пропущен, чтение продолжено: строк 1, первая - строка "
            "3" },
        // Two monthly files joined as DOS copy joins them: the second part is read too.
        { "two files joined by DOS copy",
            [](const Home& h) {
                const std::string part = test::readFile(h.dir.file("data.txt"));
                h.dir.write("joined.txt", part + "\x1A" + part + "\x1A");
            },
            { "HOME/joined.txt", "--register", "HOME/reg" }, 0,
            "Прочитано 54 строк и записей: 42, нет номеров у 2, найдено ошибок: 36, не найдено в БД: 2\r\n"
            "Символ конца файла (Ctrl-Z) внутри файла пропущен, чтение продолжено: строк 1, первая - строка "
            "28" },
        { "directory as data file", {}, { "HOME/reg", "--register", "HOME/reg" }, 1, "reg\": это папка" },
        { "missing schema", {}, { "HOME/data.txt", "--schema", "NOSUCH" }, 1, "NOSUCH.SCH" },
        { "garbage schema", [](const Home& h) { h.dir.write("G.SCH", std::string("\0\xFF=,,\x01\r\n", 8)); },
            { "HOME/data.txt", "--schema", "G" }, 1, "Ошибка в схеме!" },
        { "garbage settings file",
            [](const Home& h) { h.dir.write("venqor.ini", std::string("\0\xFF[[=\n\x01", 7)); },
            { "HOME/data.txt", "--register", "HOME/reg" }, 0, "Прочитано 27 строк" },
        // A pipe nobody writes would be waited for without end; a device is no file of the
        // program either.
        { "settings file that is a pipe",
            [](const Home& h) { ASSERT_EQ(mkfifo(h.dir.file("venqor.ini").c_str(), 0600), 0); },
            { "HOME/data.txt", "--register", "HOME/reg" }, 1, "venqor.ini\": это не обычный файл" },
        { "schema file that is a pipe",
            [](const Home& h) { ASSERT_EQ(mkfifo(h.dir.file("P.SCH").c_str(), 0600), 0); },
            { "HOME/data.txt", "--schema", "P" }, 1, "P.SCH\": это не обычный файл" },
        { "schema file that is a device",
            [](const Home& h) { fs::create_symlink("/dev/zero", h.dir.path() / "Z.SCH"); },
            { "HOME/data.txt", "--schema", "Z" }, 1, "Z.SCH\": это не обычный файл" },
        { "over-long settings value",
            [](const Home& h) {
                // A NUMS value of 1 MiB of x bytes; with --register given, the run still reads the
                // sample and exits with 0.
                h.dir.write("venqor.ini", "[Init]\r\nNUMS=" + std::string(1 << 20, 'x') + "\r\n");
            },
            { "HOME/data.txt", "--register", "HOME/reg" }, 0, "Прочитано 27 строк" },
        { "register directory missing", {}, { "HOME/data.txt", "--register", "HOME/nowhere" }, 3,
            "Реестр NUMS недоступен, поиск не выполнялся: " },
        { "register file that is no database",
            [](const Home& h) {
                // A text file under the register's file name; opening it as a database fails and
                // the message names it.
                fs::create_directory(h.dir.path() / "text");
                h.dir.write("text/NUMS.DB", "NUM;FAM\n1;A\n");
            },
            { "HOME/data.txt", "--register", "HOME/text" }, 3, "NUMS.DB" },
        { "truncated register",
            [](const Home& h) {
                fs::create_directory(h.dir.path() / "cut");
                const std::string whole = test::readFile(h.dir.file("reg/NUMS.DB"));
                // The first half of a valid register file, cut off part way.
                h.dir.write("cut/NUMS.DB", whole.substr(0, whole.size() / 2));
            },
            { "HOME/data.txt", "--register", "HOME/cut" }, 3, "Реестр NUMS недоступен" },
        // The register opens, but its table's pages are damaged: work not done from the
        // first lookup on, as with a lost server.
        { "register with damaged pages",
            [](const Home& h) {
                fs::create_directory(h.dir.path() / "damaged");
                std::string bytes = test::readFile(h.dir.file("reg/NUMS.DB"));
                // The page size is the big-endian 16-bit number at offset 16 of the SQLite header.
                // The first page is kept so the file opens, and every byte after it becomes 0xFF.
                const std::size_t pageSize
                    = static_cast<unsigned char>(bytes[16]) * 256u + static_cast<unsigned char>(bytes[17]);
                ASSERT_GT(bytes.size(), pageSize);
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(pageSize), bytes.end(), '\xFF');
                h.dir.write("damaged/NUMS.DB", bytes);
            },
            { "HOME/data.txt", "--register", "HOME/damaged" }, 3, "Реестр NUMS недоступен со строки 3" },
        { "unreachable database server", {},
            { "HOME/data.txt", "--register", "postgresql://127.0.0.1:1/venqor?connect_timeout=2" }, 3,
            "Реестр NUMS недоступен" },
        { "statement that would write the register",
            [&](const Home& h) { h.dir.write("venqor.ini", deleting); },
            { "HOME/data.txt", "--register", "HOME/reg", "--query" }, 0, "запрос только читает" },
        { "statement that would attach a file",
            [&](const Home& h) {
                // An ATTACH whose file name is built from the looked-up number; it is refused as
                // not read-only, like the DELETE.
                h.dir.write("venqor.ini",
                    "[Init]\r\nSQL1=ATTACH DATABASE '" + h.dir.file("x") + "' || :NUM AS e\r\n");
            },
            { "HOME/data.txt", "--register", "HOME/reg", "--query" }, 0, "запрос только читает" },
        { "register without a field the check reads",
            [&](const Home& h) { h.dir.write("venqor.ini", numberOnly); },
            { "HOME/data.txt", "--register", "HOME/reg", "--query" }, 0, "NAM" },
        { "ANKT that cannot be opened", [](const Home& h) { fs::create_directory(h.dir.path() / "ANKT.DB"); },
            { "HOME/data.txt", "--register", "HOME/reg", "--collect-not-found" }, 3,
            "Ошибка при открытии таблицы ANKT" },
        { "data file with LF line ends",
            [](const Home& h) { h.dir.write("lf.txt", crlfToLf(test::readFile(h.dir.file("data.txt")))); },
            { "HOME/lf.txt", "--register", "HOME/reg" }, 0, "записей: 21" },
        { "standard output that cannot be written", {}, { "HOME/data.txt", "--register", "HOME/reg" }, 1,
            "venqor-cli check: не удается записать отчет в стандартный вывод", true },
        { "unknown option", {}, { "HOME/data.txt", "--bogus" }, 2, "unknown option --bogus" },
        { "report over the data file", {},
            { "HOME/data.txt", "--register", "HOME/reg", "--report", "HOME/data.txt" }, 1,
            "совпадает с исходным файлом" },
        { "report over the data file by another spelling", {},
            { "HOME/data.txt", "--register", "HOME/reg", "--report", "HOME/reg/../data.txt" }, 1,
            "совпадает с исходным файлом" },
        { "report over the register", {},
            { "HOME/data.txt", "--register", "HOME/reg", "--report", "HOME/reg/NUMS.DB" }, 1, "NUMS.DB" },
        { "report into a missing directory", {},
            { "HOME/data.txt", "--register", "HOME/reg", "--report", "HOME/none/r.txt" }, 1, "--report" },
        { "report naming a directory", {},
            { "HOME/data.txt", "--register", "HOME/reg", "--report", "HOME/reg" }, 1, "--report" },
        { "report to a device", {}, { "HOME/data.txt", "--register", "HOME/reg", "--report", "/dev/null" }, 0,
            "Прочитано 27 строк" },
    };
    // A fresh Home per case keeps each setUp from reaching into the other cases.
    for (const Case& c : cases) {
        Home home;
        if (c.setUp)
            c.setUp(home);
        const auto before = home.files();
        const auto run = home.check(c.args, c.failingOut);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.name << "\n" << run.err;
        // The run must leave every regular file as it was: data, schemas, settings, register and
        // any earlier report.
        EXPECT_EQ(home.files(), before) << c.name;
    }
    // The report case on /dev/null must not have replaced the device with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null")); // written, not replaced
}

// The sample with LF line ends must give the same findings as the CR LF original. A note about LF
// appears only in that run's standard error.
TEST(CliFaults, LineFeedsAloneAreReadAsLineEndsAndSaidSo)
{
    Home home;
    home.dir.write("lf.txt", crlfToLf(test::readFile(home.dir.file("data.txt"))));
    const auto crlf = home.check({ home.dir.file("data.txt"), "--register", home.dir.file("reg") });
    const auto lf = home.check({ home.dir.file("lf.txt"), "--register", home.dir.file("reg") });
    EXPECT_EQ(lf.status, 0) << lf.err;
    EXPECT_NE(lf.err.find("LF"), std::string::npos) << lf.err;
    EXPECT_EQ(crlf.err.find("LF"), std::string::npos) << crlf.err;
    // The same findings, line for line, but for the name of the file and the times.
    const auto findings = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.find("файл") == std::string::npos && line.find("Начало") == std::string::npos
                && line.find("Конец") == std::string::npos)
                lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(findings(lf.out), findings(crlf.out));
}

TEST(CliFaults, AFileNameOutsideTheWindowsPageNamesThatFile)
{
    Home home;
    const std::string data = home.dir.file("数据.txt");
    fs::copy_file(home.dir.file("data.txt"), data);
    // An empty file under the name the converted path would take: reading it instead of the real
    // file would not give 27 lines.
    home.dir.write("??.txt", ""); // what a name converted to Windows-1251 would open
    const auto run = home.check({ data, "--register", home.dir.file("reg") });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Прочитано 27 строк"), std::string::npos) << run.err;
    // The report shows the name as Windows-1251 can carry it, with question marks in place of the
    // characters it lacks.
    EXPECT_NE(run.out.find("??.txt\""), std::string::npos); // shown as the page can show it
}

// Two runs started at once collect their not-found numbers into the same ANKT table, and every row
// of both must be there.
TEST(CliFaults, RunsCollectingIntoOneAnktAtOnceBothKeepTheirRows)
{
    Home home;
    home.dir.write("TEST.SCH", test::EveryFieldSchema);
    // The two number ranges do not overlap, so the 600 rows counted below are 300 from each run.
    home.dir.write("a.txt", test::NobodyRecords(700000000, 300)); // numbers the sample register lacks
    home.dir.write("b.txt", test::NobodyRecords(800000000, 300));
    const std::vector<std::string> env = { "VENQOR_HOME=" + home.dir.path().string() };
    const auto start = [&](const char* name) {
        return test::startCli(home.dir, name,
            { "check", home.dir.file(name), "--schema", "TEST", "--record-type", "О", "--register",
                home.dir.file("reg"), "--collect-not-found", "--quiet" },
            env);
    };
    // A temporary NotFoundTable, created and destroyed on this line, leaves ANKT.DB in the home
    // before either run starts.
    NotFoundTable { home.dir.path() }; // the table exists: the runs meet while storing rows
    const auto a = start("a.txt");
    const auto b = start("b.txt");
    const auto ranA = test::waitCli(a);
    const auto ranB = test::waitCli(b);
    EXPECT_EQ(ranA.status, 0) << ranA.err;
    EXPECT_EQ(ranB.status, 0) << ranB.err;
    EXPECT_EQ(test::SqliteRows(home.dir.file("ANKT.DB"), "SELECT COUNT(*) FROM ANKT").at(0).at(0), "600");
}

// A run of two million records is interrupted after 400 ms. It must exit with 128 plus the signal
// number, 130 for SIGINT, and leave the earlier report, an empty ANKT and no venqor-tmp file
// behind.
TEST(CliFaults, AStoppedRunLeavesTheEarlierReportAndAnktAsTheyWere)
{
    Home home;
    home.dir.write("TEST.SCH", test::EveryFieldSchema);
    home.dir.write("big.txt", test::NobodyRecords(100000000, 2'000'000));
    home.dir.write("report.txt", "earlier report");
    const auto run = test::startCli(home.dir, "big",
        { "check", home.dir.file("big.txt"), "--schema", "TEST", "--record-type", "О", "--register",
            home.dir.file("reg"), "--collect-not-found", "--quiet", "--report", home.dir.file("report.txt") },
        { "VENQOR_HOME=" + home.dir.path().string() });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(run.pid, SIGINT);
    const auto ran = test::waitCli(run);
    EXPECT_EQ(ran.status, 128 + SIGINT) << ran.err;
    EXPECT_EQ(test::readFile(home.dir.file("report.txt")), "earlier report");
    EXPECT_EQ(test::SqliteRows(home.dir.file("ANKT.DB"), "SELECT COUNT(*) FROM ANKT").at(0).at(0), "0");
    for (const auto& entry : fs::directory_iterator(home.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("venqor-tmp"), std::string::npos) << entry.path();
}

// The system's read, failing with EIO once the reading of a file over 1 MB has passed its
// first 300 KB: a data file that cannot be read part way.
ssize_t readFailingPartWay(int fd, void* buffer, std::size_t size)
{
    // Reads of files over 1,000,000 bytes fail once the offset has passed 300,000, while smaller
    // files read as usual.
    struct stat info { };
    if (fstat(fd, &info) == 0 && info.st_size > 1'000'000 && lseek(fd, 0, SEEK_CUR) > 300'000) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, size);
}

// The read call is replaced only while this run goes on. The run must exit with 1, name the data
// file, keep the earlier report and findings, and end its report with the line where reading
// failed.
TEST(CliFaults, ARunThatFailsPartWayReplacesNoEarlierFileAndItsReportSaysWhere)
{
    Home home;
    home.dir.write("TEST.SCH", test::EveryFieldSchema);
    const std::string data = home.dir.write("big.txt", test::NobodyRecords(100000000, 40'000));
    home.dir.write("report.txt", "earlier report");
    home.dir.write("findings.csv", "earlier findings");
    // A copy of the current file calls with only read replaced. The scope object lives inside the
    // lambda below, so the failing read is in place only while the check runs.
    FileCalls calls = CurrentFileCalls();
    calls.read = readFailingPartWay;
    const auto ran = [&] {
        const test::FileCallsScope failingReads(calls);
        return home.check({ data, "--schema", "TEST", "--record-type", "О", "--register", "HOME/reg",
            "--report", "HOME/report.txt", "--findings", "HOME/findings.csv" });
    }();
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(data), std::string::npos) << ran.err;
    EXPECT_EQ(test::readFile(home.dir.file("report.txt")), "earlier report");
    EXPECT_EQ(test::readFile(home.dir.file("findings.csv")), "earlier findings");
    // The reads of 256 KiB: the third fails, inside the line after the last whole one.
    const std::string read = test::readFile(data).substr(0, 2 * InTextFile::BlockSize);
    const auto failedLine = std::count(read.begin(), read.end(), '\n') + 1;
    // Searching back from size - 2 skips the final newline, so last holds the report's last line
    // together with its line end.
    const std::string last = ran.out.substr(ran.out.rfind('\n', ran.out.size() - 2) + 1);
    // rfind at position 0 returning 0 means that last starts with the text.
    EXPECT_EQ(last.rfind("Обработка не завершена: сбой на строке " + std::to_string(failedLine) + ": ", 0), 0)
        << last;
    EXPECT_NE(last.find(data), std::string::npos) << last;
}

// A server on the loopback address that takes connections and never answers.
class SilentServer {
public:
    // The address has port 0, so the kernel picks a free port, which getsockname then reads back.
    // listen with a backlog of 8 lets connections complete without any accept.
    SilentServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(fd_, 8) != 0)
            throw std::runtime_error("cannot listen on the loopback address");
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(CliFaults, ASilentDatabaseServerMakesTheRunGoOnWithoutTheRegister)
{
    Home home;
    SilentServer server; // the kernel completes the connections; nobody answers them
    const auto started = std::chrono::steady_clock::now();
    const auto run = home.check({ home.dir.file("data.txt"), "--register",
        "postgresql://127.0.0.1:" + std::to_string(server.port()) + "/venqor" }); // the default limit
    // A run that ends within 30 seconds shows that a silent server does not hold the check without
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // Exit status 3, as with an unreachable server: the run goes on without the register.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Реестр NUMS недоступен"), std::string::npos) << run.err;
}

// Tries five ways of putting the password into a location: user info, a query parameter, the same
// parameter with a percent-encoded letter in its key, the parameter given twice, and a password
// holding a slash. Neither check nor register import may print the password, and check shows ***
// in its place.
TEST(CliFaults, NoMessageOrReportLineShowsAPasswordOfTheLocation)
{
    Home home;
    const std::string server = "127.0.0.1:1/venqor";
    for (const std::string& location : { "postgresql://u:s3cret@" + server,
             "postgresql://" + server + "?password=s3cret", "postgresql://" + server + "?pass%77ord=s3cret",
             "postgresql://" + server + "?password=a&password=s3cret",
             "postgresql://u:s3cret/PW@" + server }) {
        SCOPED_TRACE(location);
        const auto check = home.check({ home.dir.file("data.txt"), "--register", location });
        EXPECT_EQ(check.status, 3) << check.err;
        EXPECT_NE(check.out.find("Реестр NUMS недоступен"), std::string::npos) << check.out;
        EXPECT_NE(check.err.find("***"), std::string::npos) << check.err;
        // register import to the same unreachable location fails with 1 and must not show the
        // password either.
        const auto import
            = test::runCliHere({ "register", "import", test::SourceFile("samples/register.csv"), location });
        EXPECT_EQ(import.status, 1) << import.err;
        for (const std::string& text : { check.out, check.err, import.out, import.err })
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
}

TEST(CliFaults, VersionIsPrinted)
{
    const auto run = test::runCliHere({ "--version" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "venqor-cli Venqor V0.2 20.01.06\n");
}

// For each window command, every option it accepts must appear in its usage text as a whole word,
// and the five common options must all be accepted. Only check and assign take --register, and a
// command takes --output exactly when it writes output.
TEST(CliOptions, EachWindowCommandTakesTheOptionsOfItsControlsAndItsHelpNamesThem)
{
    for (const cli::Command& command : cli::Commands()) {
        const CommandInfo* info = FindCommand(command.name);
        if (!info)
            continue; // not a command of the main window
        const std::vector<std::string_view> accepted = cli::AcceptedOptions(*info);
        for (const std::string_view option : accepted) {
            bool named = false; // as a whole word
            for (std::size_t at = command.usage.find(option); at != std::string_view::npos && !named;
                 at = command.usage.find(option, at + 1)) {
                // A match followed by a letter, a digit or a dash is part of a longer option, as
                // --report would be inside --report-x. The end of the usage counts as a space.
                const char after
                    = at + option.size() < command.usage.size() ? command.usage[at + option.size()] : ' ';
                named = !(std::isalnum(static_cast<unsigned char>(after)) || after == '-');
            }
            EXPECT_TRUE(named) << command.name << " --help lacks " << option;
        }
        for (const std::string_view everyone :
            { "--format", "--schema", "--record-type", "--report", "--quiet" })
            EXPECT_NE(std::find(accepted.begin(), accepted.end(), everyone), accepted.end()) << command.name;
        const bool register_ = std::find(accepted.begin(), accepted.end(), "--register") != accepted.end();
        EXPECT_EQ(register_, command.name == "check" || command.name == "assign") << command.name;
        EXPECT_EQ(
            std::find(accepted.begin(), accepted.end(), "--output") != accepted.end(), info->writesOutput)
            << command.name;
    }
}

} // namespace
} // namespace venqor

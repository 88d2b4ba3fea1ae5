// The format detection of one data file beside a name check of another, on two threads at
// once: each reads its lines with a scanner of its own, so neither sees the other's line.
// scripts/test runs this program once more under ThreadSanitizer.

#include "app/Formats.h"
#include "base/CodePage.h"
#include "commands/NameCheck.h"
#include "register/StrNum.h"
#include "support/CommandRun.h"
#include "support/RecordLines.h"
#include "support/TempDir.h"
#include "support/TestRegister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

namespace venqor {
namespace {

using namespace std::chrono_literals;

const test::RegisterPerson People[] = {
    { 112233445, "ИВАНОВ", "ИВАН", "ИВАНОВИЧ", "15.03.1950", "" },
    { 123456789, "СИДОРОВА", "АННА", "ПЕТРОВНА", "01.07.1948", "" },
    { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "20.11.1939", "" },
};

// Record lines of test::EveryFieldSchema, in turn: one that matches its person once in
// capitals (the check changes the line in place), one with a misspelt surname, one that
// matches as written.
std::string dataFile(int records)
{
    const struct {
        std::int32_t num;
        const char *fam, *nam, *otch, *birth;
    } lines[] = {
        { 112233445, "Иванов", "Иван", "Иванович", "1950-03-15" },
        { 123456789, "Сидорава", "Анна", "Петровна", "1948-07-01" },
        { 234567891, "СМИРНОВ", "ПЁТР", "СЕРГЕЕВИЧ", "1939-11-20" },
    };
    std::string data;
    for (int i = 0; i < records; ++i) {
        const auto& l = lines[i % std::size(lines)];
        data += test::RecordLine(StrNumToText(l.num).bytes(), l.fam, l.nam, l.otch, l.birth) + "\r\n";
    }
    return data;
}

// Detections of one file, one after another on a thread of their own, each checked; the
// line loop of the run waits for a fresh one at each step of its progress, which comes
// between putting a record into the run's line and treating it.
class Detections {
public:
    explicit Detections(const std::string& firstLine)
        : state_(DefaultMainState(dir_.path()))
    {
        state_.dataFile = dir_.write("EDV3.TXT", firstLine + "\r\nnext line\r\n");
    }

    void Run(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            state_.format = Utf8ToCp1251("ФОМС");
            ApplyFormat(state_);
            state_.formatLabel.clear();
            DetectFormat(state_);
            const bool right = Cp1251ToUtf8(state_.format) == "ЕДВ-3" && state_.schema == Cp1251View("EDV3")
                && Cp1251ToUtf8(state_.formatLabel) == "Формат В3.0 h";
            const std::lock_guard lock(mutex_);
            ++done_;
            wrong_ += right ? 0 : 1;
            changed_.notify_all();
        }
    }

    // Waits for a detection that begins after the call; false when none came in time.
    bool WaitForFresh()
    {
        std::unique_lock lock(mutex_);
        const int seen = done_;
        return changed_.wait_for(lock, 10s, [&] { return done_ > seen + 1; });
    }

    int done() const
    {
        const std::lock_guard lock(mutex_);
        return done_;
    }
    int wrong() const
    {
        const std::lock_guard lock(mutex_);
        return wrong_;
    }

private:
    test::TempDir dir_;
    TMainState state_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int done_ = 0;
    int wrong_ = 0;
};

TEST(DetectBesideRun, EachReadsItsOwnLines)
{
    constexpr int Records = 600;
    test::CommandRun run(test::EveryFieldSchema);
    std::filesystem::create_directory(run.dir.path() / "reg");
    test::WriteNums(run.registerDir(), People);
    const std::string data = dataFile(Records);

    const std::vector<std::string> alone = run.run(CheckNames, data);
    ASSERT_TRUE(run.result.started);
    const auto mismatches = std::count_if(alone.begin(), alone.end(),
        [](const std::string& line) { return line.find("Расхождения в ФИО") != std::string::npos; });
    EXPECT_EQ(mismatches, Records / 3);

    // The detection's file begins with В3.0 in code page 866.
    Detections detections("\x82"
                          "3.0 header");
    int waits = 0;
    bool timedOut = false;
    run.host.onProgress = [&](std::uint64_t) {
        if (!timedOut && !detections.WaitForFresh())
            timedOut = true;
        ++waits;
    };
    std::vector<std::string> beside;
    {
        std::jthread detector([&](std::stop_token stop) { detections.Run(stop); });
        beside = run.run(CheckNames, data);
    }
    EXPECT_FALSE(timedOut) << "no detection came within 10 s while the run waited";
    EXPECT_EQ(waits, Records / 10 + 1); // every tenth record, and at the end
    EXPECT_GE(detections.done(), waits);
    EXPECT_EQ(detections.wrong(), 0) << "of " << detections.done() << " detections";
    // The report as the run alone wrote it; the first line that differs is shown.
    const auto [besideLine, aloneLine]
        = std::mismatch(beside.begin(), beside.end(), alone.begin(), alone.end());
    EXPECT_TRUE(besideLine == beside.end() && aloneLine == alone.end())
        << "report line " << (besideLine - beside.begin() + 1) << ": \""
        << (besideLine == beside.end() ? "(none)" : *besideLine) << "\" instead of \""
        << (aloneLine == alone.end() ? "(none)" : *aloneLine) << "\"";
}

} // namespace
} // namespace venqor

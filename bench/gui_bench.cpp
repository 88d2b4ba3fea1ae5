// The desktop program's costs beside the core's: opening the viewer on a report of 300,000
// lines (the count is the benchmark's argument), and a name check of 1,000,000 records run
// from the main window's button (on the command's thread, with the window painting its
// progress bar and record counter) against the same run through the core with a silent
// host, as venqor-cli --quiet runs it.
//
//   build/bench/gui_bench          (QT_QPA_PLATFORM defaults to offscreen)

#include "gui_support.h"

#include "base/Cp1251Literal.h"
#include "commands/CommandList.h"
#include "gui/GuiText.h"
#include "gui/Ureport.h"
#include "gui/uVenqor.h"
#include "report/ReportDocument.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

using namespace venqor;

constexpr int CheckRecords = 1000000;

// Fills a report like a name check's: a third of the lines blue errors, a third marked with
// a red stretch, the rest plain.
void fillReport(ReportDocument& r, std::int64_t lines)
{
    const Cp1251View name = "КУЗНЕЦОВА МАРИЯ ИВАНОВНА"_w;
    for (std::int64_t i = 0; i < lines; ++i) {
        switch (i % 3) {
        case 0:
            r.SetColor(ReportColor::Blue);
            r.AppendLine("    "_w + Cp1251Number(i) + " E: Расхождения в ФИО у стр.№ 345-678-912 26"_w);
            break;
        case 1:
            r.SetColor(ReportColor::WindowText);
            r.AppendLine("   -  Числится "_w + name.substr(0, 16));
            r.SetColor(ReportColor::Red);
            r.InsertText(name.substr(16, 2));
            r.SetColor(ReportColor::WindowText);
            r.InsertText(name.substr(18));
            break;
        default:
            r.SetColor(ReportColor::WindowText);
            r.AppendLine("   -  Указано  "_w + name);
        }
    }
}

// The viewer opened on a report until its first screen is painted.
void BM_OpenReportViewer(benchmark::State& state)
{
    gui::TfrmReport viewer;
    fillReport(viewer.Report(), state.range(0));
    viewer.resize(800, 600);
    for (auto _ : state) {
        viewer.Report().InsertText(Cp1251View("")); // a new version, which the viewer shows afresh
        viewer.show();
        QApplication::processEvents();
        viewer.hide();
    }
    state.counters["lines"] = double(viewer.Report().LineCount());
}
BENCHMARK(BM_OpenReportViewer)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A program directory with EDV4.SCH, the register and data.txt from make_check_data.
const test::TempDir& checkData()
{
    static const test::TempDir dir;
    static const bool made = [] {
        const std::string command
            = std::string(MAKE_CHECK_DATA) + " " + dir.path().string() + " " + std::to_string(CheckRecords);
        if (std::system(command.c_str()) != 0)
            std::abort();
        std::filesystem::copy_file(SAMPLE_SCHEMA, dir.path() / "EDV4.SCH");
        return true;
    }();
    (void)made;
    return dir;
}

// The processor time of the whole process so far (every thread), in seconds.
double processSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The host of a run at the command line with --quiet: Yes to the question, the rest
// dropped; it times the run from the question to the summary message, by the clock and by
// the processor time it took.
class SilentHost final : public RunHost {
public:
    bool Ask(Cp1251View) override
    {
        clock.start();
        cpuStart = processSeconds();
        return true;
    }
    void Message(Cp1251View) override
    {
        seconds = clock.nsecsElapsed() / 1e9;
        cpuSeconds = processSeconds() - cpuStart;
    }
    std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path&) override { return {}; }
    ReportDocument& Report() override { return report; }
    void ShowReport(RunEnd) override { }
    void ShowRecordCount(Cp1251View) override { }
    TimeOfDay Now() override { return SystemTimeOfDay(); }
    void ProgressStart(std::uint64_t) override { }
    void Progress(std::uint64_t) override { }
    void ProgressEnd() override { }

    ReportDocument report;
    QElapsedTimer clock;
    double seconds = 0;
    double cpuStart = 0;
    double cpuSeconds = 0;
};

TMainState checkState()
{
    TMainState state = DefaultMainState(checkData().path());
    state.dataFile = checkData().path() / "data.txt";
    state.registerLocation = checkData().path().string();
    state.Sql1Text = "SELECT * FROM NUMS WHERE NUM=:NUM";
    return state;
}

// The name check from the window's button and through the core in turns, each first every
// other time, so that both see the same load of the machine; the iteration time is the
// window's, the counters give both, their ratio, the ratio of the best of each (the load of a
// shared machine only ever slows a run down), and the ratio of the processor time of the
// whole program (the window's thread included) that each took, which the load hardly moves.
void BM_CheckFromTheWindowBesideTheCore(benchmark::State& state)
{
    gui::TfrmMain window(checkData().path());
    window.findChild<QLineEdit*>(QStringLiteral("dedtNUMS"))
        ->setText(QString::fromStdString(checkData().path()));
    window.findChild<QLineEdit*>(QStringLiteral("FilenameEdit1"))
        ->setText(QString::fromStdString((checkData().path() / "data.txt").string()));
    window.findChild<QComboBox*>(QStringLiteral("cbxSchList"))->setCurrentText(QStringLiteral("EDV4"));
    window.show();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnCheckStrNum"));
    test::DialogAnswerer answers;
    QElapsedTimer clock;
    double windowSeconds = 0, windowTotal = 0, coreTotal = 0;
    double windowBest = 1e9, coreBest = 1e9;
    double cpuStart = 0, windowCpu = 0, coreCpu = 0;
    answers.onMessage = [&](const QString& text) {
        if (text == QStringLiteral("Начать обработку?")) {
            clock.start();
            cpuStart = processSeconds();
        } else {
            windowSeconds = clock.nsecsElapsed() / 1e9;
            windowCpu += processSeconds() - cpuStart;
        }
    };
    const auto runCore = [&] {
        TMainState s = checkState();
        SilentHost host;
        FindCommand("check")->run(s, host);
        coreTotal += host.seconds;
        coreCpu += host.cpuSeconds;
        coreBest = std::min(coreBest, host.seconds);
    };
    bool coreFirst = true;
    for (auto _ : state) {
        if (coreFirst)
            runCore();
        button->click();
        if (!test::WaitForRunEnd(window, 600000))
            std::abort();
        if (!coreFirst)
            runCore();
        coreFirst = !coreFirst;
        windowTotal += windowSeconds;
        windowBest = std::min(windowBest, windowSeconds);
        state.SetIterationTime(windowSeconds);
    }
    state.counters["core_ms"] = coreTotal * 1000 / double(state.iterations());
    state.counters["window_ms"] = windowTotal * 1000 / double(state.iterations());
    state.counters["window/core"] = windowTotal / coreTotal;
    state.counters["best_window/core"] = windowBest / coreBest;
    state.counters["cpu_window/core"] = windowCpu / coreCpu;
}
BENCHMARK(BM_CheckFromTheWindowBesideTheCore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

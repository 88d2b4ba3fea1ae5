// Writes a data file whose every line is a finding of the name check, and the register it is
// checked against, for the report-memory benchmark.
//
//   make_findings_data DIR LINES [SEED]
//
// DIR/NUMS.DB holds one person of the synthetic register; DIR/data.txt holds LINES record
// lines in the layout of samples/EDV4.SCH, in code page 866, each with the number of a
// person the register lacks ("Не найден").

#include "register/DemoRegister.h"
#include "register/StrNum.h"
#include "scan/RecodeTables.h"
#include "scan/TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace venqor;

namespace {

void put(std::string& line, std::string_view text, std::size_t width)
{
    const std::size_t n = std::min(text.size(), width);
    line.append(text.substr(0, n));
    line.append(width - n, ' ');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_findings_data DIR LINES [SEED]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::int64_t lines = std::atoll(argv[2]);
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;

    WriteDemoRegister(dir, 1, seed);

    OutTextFile out(dir + "/data.txt");
    std::string line;
    for (std::int64_t i = 1; i <= lines; ++i) {
        const DemoPerson p = DemoPersonAt(seed, i);
        line = "\xCE"; // О
        put(line, StrNumToText(p.num).bytes(), 14);
        put(line, p.fam, 25);
        put(line, p.nam, 20);
        put(line, p.otch, 20);
        put(line, "1960-01-01", 10);
        put(line, std::string_view(&p.sex, 1), 1);
        for (const char c : line)
            out.Write(AnsiToOem(c));
        out.WriteLineEnd();
    }
    out.Commit();
    return 0;
}

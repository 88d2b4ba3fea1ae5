#pragma once

#include "support/RunCli.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace venqor::test {

// A program directory (VENQOR_HOME) as the samples furnish it: the schemas EDV4.SCH and
// FOMS.SCH, the register in reg/ and a copy of the data file as data.txt.
class SampleHome {
public:
    SampleHome();

    std::string registerDir() const { return dir.file("reg"); }

    // The arguments with each "HOME/" in them standing for the directory.
    std::vector<std::string> expand(std::vector<std::string> args) const;
    // Runs the built venqor-cli with the arguments (expanded) and VENQOR_HOME set to the
    // directory.
    CliOutcome run(const std::vector<std::string>& args) const;
    // Starts it so and returns at once; waitCli() collects it.
    CliProcess start(const std::string& tag, const std::vector<std::string>& args) const;

    TempDir dir;
    TempDir logs; // the program's standard output and error, kept out of the directory
};

} // namespace venqor::test

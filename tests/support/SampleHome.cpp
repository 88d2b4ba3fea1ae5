/*
 * Builds a temporary program directory from the source samples and runs the CLI against it. Each
 * "HOME/" in the arguments becomes the directory, and VENQOR_HOME is set in the environment.
 */
#include "support/SampleHome.h"

#include "register/RegisterImport.h"
#include "support/Samples.h"

#include <filesystem>

namespace venqor::test {

SampleHome::SampleHome()
{
    for (const char* name : { "EDV4.SCH", "FOMS.SCH" })
        std::filesystem::copy_file(SourceFile(std::string("samples/") + name), dir.file(name));
    std::filesystem::copy_file(SourceFile("samples/sample-edv4.txt"), dir.file("data.txt"));
    // The register is imported from the sample CSV into reg/ rather than copied.
    ImportRegister(SourceFile("samples/register.csv"), registerDir());
}

std::vector<std::string> SampleHome::expand(std::vector<std::string> args) const
{
    const std::string home = dir.file("");
    // Each search resumes after the text just inserted, so a directory path that itself contains
    // "HOME/" is not replaced again. Example: "HOME/a,HOME/b" has both occurrences replaced.
    for (std::string& a : args)
        for (std::size_t at = a.find("HOME/"); at != std::string::npos;
             at = a.find("HOME/", at + home.size()))
            a.replace(at, 5, home);
    return args;
}

CliOutcome SampleHome::run(const std::vector<std::string>& args) const
{
    return runCli(logs, expand(args), { "VENQOR_HOME=" + dir.path().string() });
}

CliProcess SampleHome::start(const std::string& tag, const std::vector<std::string>& args) const
{
    return startCli(logs, tag, expand(args), { "VENQOR_HOME=" + dir.path().string() });
}

} // namespace venqor::test

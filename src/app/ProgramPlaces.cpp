/*
 * Works out where schema files are searched for and where venqor.ini and ANKT.DB live, from
 * environment variables and the executable's location. PlaceFactsHere gathers the raw facts.
 * ChoosePlaces applies the rules to them and touches the disk only to test the program directory.
 * ProgramPlacesHere joins the two and creates the configuration directory when it is chosen.
 * FindGuideFile and FindSchemaFile resolve single files against these places.
 */
#include "app/ProgramPlaces.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace venqor {

namespace fs = std::filesystem;

namespace {

bool holdsSchemas(const fs::path& dir)
{
    std::error_code ec;
    // Any error ends the scan quietly, so an unreadable directory counts as holding no schemas.
    // The extension test is case-sensitive, so ".sch" does not match.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".SCH" && it->is_regular_file(ec))
            return true;
    return false;
}

bool writable(const fs::path& dir)
{
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

fs::path environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

} // namespace

ProgramPlaces ChoosePlaces(const PlaceFacts& facts)
{
    if (!facts.home.empty())
        return ProgramPlaces(facts.home);
    ProgramPlaces places;
    // An empty entry is skipped, as configDir is when HOME is unset. A duplicate is skipped too,
    // so a program directory equal to the configuration directory is searched once.
    // lexically_normal lets "bin/../share/venqor" compare equal to "share/venqor".
    for (const fs::path& dir : { facts.configDir, facts.programDir,
             (facts.programDir.parent_path() / "share" / "venqor").lexically_normal() })
        if (!dir.empty()
            && std::find(places.SchemaDirs.begin(), places.SchemaDirs.end(), dir) == places.SchemaDirs.end())
            places.SchemaDirs.push_back(dir);
    // The program directory is used only when it both holds a *.SCH file and can be written.
    // Otherwise configDir is used, which is empty when neither XDG_CONFIG_HOME nor HOME gave one.
    const bool portable = holdsSchemas(facts.programDir) && writable(facts.programDir);
    places.ProgramDir = portable ? facts.programDir : facts.configDir;
    return places;
}

PlaceFacts PlaceFactsHere()
{
    PlaceFacts facts;
    facts.home = environmentPath("VENQOR_HOME").lexically_normal();
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    if (fs::path config = environmentPath("XDG_CONFIG_HOME"); config.is_absolute())
        facts.configDir = config / "venqor";
    else if (fs::path home = environmentPath("HOME"); !home.empty())
        facts.configDir = home / ".config" / "venqor";
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current directory is used. Otherwise parent_path
    // drops the executable's file name.
    facts.programDir = ec ? fs::current_path(ec) : exe.parent_path();
    return facts;
}

ProgramPlaces ProgramPlacesHere()
{
    const PlaceFacts facts = PlaceFactsHere();
    ProgramPlaces places = ChoosePlaces(facts);
    // Nothing is created when VENQOR_HOME is set or when the portable directory was chosen. The
    // error is dropped here because a later write names the path that failed.
    if (facts.home.empty() && places.ProgramDir == facts.configDir && !facts.configDir.empty()) {
        std::error_code ec;
        fs::create_directories(places.ProgramDir, ec); // a failure shows where a file is written
    }
    return places;
}

fs::path FindGuideFile(const fs::path& programDir)
{
    const fs::path installed
        = (programDir.parent_path() / "share" / "doc" / "venqor" / "guide-ru.md").lexically_normal();
    const fs::path portable = programDir / "guide-ru.md";
    std::error_code ec;
    // The installed guide wins when both exist. When neither exists, the installed path is
    // returned.
    return !fs::is_regular_file(installed, ec) && fs::is_regular_file(portable, ec) ? portable : installed;
}

fs::path FindSchemaFile(const std::vector<fs::path>& dirs, const fs::path& name)
{
    std::error_code ec;
    for (const fs::path& dir : dirs)
        if (fs::is_regular_file(dir / name, ec))
            return dir / name;
    // With no directories, the bare name is returned, and it resolves against the current
    // directory.
    return dirs.empty() ? name : dirs.front() / name;
}

} // namespace venqor

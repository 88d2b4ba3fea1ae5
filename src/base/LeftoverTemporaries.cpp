/*
 * Names temporary files by owner and removes those whose owner is gone. TemporaryPattern builds
 * the name from the replaced file, the process id and the host. RemoveLeftoverTemporaries lists
 * the directory through CurrentFileCalls, collects the names that leftOver accepts, and removes
 * each one after the listing ends.
 */
#include "base/LeftoverTemporaries.h"

#include "base/ReplacingFile.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace venqor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RandomPart = "-XXXXXX";

std::string prefixOf(const fs::path& replaced)
{
    return "." + replaced.filename().string() + ".venqor-";
}

std::string hostName()
{
    char name[256] = {};
    // The buffer starts zeroed and one byte is held back, so a cut-short name still ends in a
    // zero; a failure gives an empty host.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

struct Search {
    std::string prefix;
    std::string host;
    std::vector<std::string> leftovers;
};

// Whether `name` is a temporary file of the prefix made on `host` by a process that is gone.
bool leftOver(std::string_view name, const Search& search)
{
    // For example, for data.dbf the name ".data.dbf.venqor-123@box-aB3xQ9" passes this check,
    // which leaves the owner "123@box".
    if (!name.starts_with(search.prefix) || name.size() < search.prefix.size() + RandomPart.size())
        return false;
    std::string_view owner = name.substr(search.prefix.size());
    owner.remove_suffix(RandomPart.size());
    const std::size_t at = owner.find('@');
    if (at == std::string_view::npos || owner.substr(at + 1) != search.host)
        return false;
    pid_t process = 0;
    const auto [end, error] = std::from_chars(owner.data(), owner.data() + at, process);
    if (error != std::errc() || end != owner.data() + at || process <= 0 || process == ::getpid())
        return false;
    // Signal 0 only asks whether the process exists. ESRCH means there is no such process; EPERM
    // means it exists under another user, so its file stays.
    return CurrentFileCalls().signalProcess(process, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string TemporaryPattern(const fs::path& replaced)
{
    const std::string name
        = prefixOf(replaced) + std::to_string(::getpid()) + "@" + hostName() + std::string(RandomPart);
    return (replaced.parent_path() / name).string();
}

void RemoveLeftoverTemporaries(const fs::path& replaced) noexcept
{
    try {
        Search search { prefixOf(replaced), hostName(), {} };
        if (search.host.empty())
            return; // whose a file is cannot be told
        const fs::path directory = replaced.parent_path().empty() ? fs::path(".") : replaced.parent_path();
        CurrentFileCalls().listDirectory(
            directory.c_str(),
            [](const char* name, void* context) {
                auto& found = *static_cast<Search*>(context);
                if (leftOver(name, found))
                    found.leftovers.emplace_back(name);
            },
            &search);
        // Removal waits until the listing has ended, so the directory is not changed while it is
        // being read.
        for (const std::string& name : search.leftovers)
            CurrentFileCalls().remove((directory / name).c_str());
    } catch (...) {
        // Out of memory while listing: the leftovers stay for the next writer.
    }
}

} // namespace venqor

#pragma once

#include <filesystem>
#include <string_view>

namespace venqor {

// The file `name` of `directory` as the table engines take it: the file of that very name
// when it exists, else an existing one whose name differs only in Latin case, else the name
// as given (a file yet to be made).
std::filesystem::path FileInAnyLatinCase(
    const std::filesystem::path& directory, const std::filesystem::path& name);

// Whether two names stand for one file: the same file on the disk (through links and any
// spelling), or, for a name not yet taken, names in one directory that differ at most in
// Latin case, which the table engines take for the same file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Refuses, before it is opened, a file of the program (settings, schema) that is there but
// no regular file once its links are followed: opening a pipe would wait without end, and a
// device is no file of the program. IoError "`action` "PATH": это не обычный файл"; a
// missing file passes.
void RequireRegularFile(const std::filesystem::path& path, std::string_view action);

} // namespace venqor

// File-system paths of the program: per-user data folder, program folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Reads the process environment.
std::optional<std::string> GetEnv(const char* name);

// Base folder below which the per-user data folder is made: APPDATA when it is
// set and not empty, else XDG_DATA_HOME, else HOME/.local/share. Empty when
// none of them is known, meaning the current folder.
std::string UserDataBase(const EnvLookup& env = GetEnv);

// Joins a folder and a name; an empty folder yields the bare name, so nothing
// is ever placed at the file-system root by accident.
std::string JoinPath(std::string_view folder, std::string_view name);

// Creates one folder level; true when it exists afterwards.
bool MakeDir(const std::string& path);

// The names of the plain files in `folder` that match the shell pattern
// `pattern` whole, sorted by name, at most `limit` of them (the first ones);
// empty when the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& folder, const char* pattern,
                                    size_t limit);

// Folder of the running executable (empty if unknown).
std::string ProgramFolder();

}  // namespace plat

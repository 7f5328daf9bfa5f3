// Path helpers: the separator is '/', the folder of a path is the part
// before its last '/', its name the part after, its title the name without
// its last extension.
#pragma once

#include <string>

namespace platform {

template <typename S>
typename S::size_type LastSeparator(const S& path)
{
    return path.rfind(typename S::value_type('/'));
}

// Empty when the path holds no separator.
template <typename S>
S FolderOf(const S& path)
{
    const auto at = LastSeparator(path);
    return at == S::npos ? S() : path.substr(0, at);
}

template <typename S>
S NameOf(const S& path)
{
    const auto at = LastSeparator(path);
    return at == S::npos ? path : path.substr(at + 1);
}

template <typename S>
S TitleOf(const S& path)
{
    const S name = NameOf(path);
    const auto dot = name.rfind(typename S::value_type('.'));
    return dot == S::npos ? name : name.substr(0, dot);
}

// folder + "/" + name, the form of the paths the programs build.
template <typename S>
S JoinPath(const S& folder, const S& name)
{
    S joined = folder;
    joined.push_back(typename S::value_type('/'));
    joined += name;
    return joined;
}

// A file named name in the folder of path; a bare path gives the bare name.
template <typename S>
S PathBeside(const S& path, const S& name)
{
    return LastSeparator(path) == S::npos ? name : JoinPath(FolderOf(path), name);
}

// The index of a data file: its title with ".sdx", beside it.
inline std::string IndexPathBeside(const std::string& dataPath)
{
    return PathBeside(dataPath, TitleOf(dataPath) + ".sdx");
}

} // namespace platform

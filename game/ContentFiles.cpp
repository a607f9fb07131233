#include "ContentFiles.h"
#include "Rules.h"

#include <filesystem>

namespace game {

namespace {
// Empty until a folder is given: the executable's folder then.
std::string pagesFolder;
} // namespace

std::string executableFolder()
{
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    return exe.substr(0, exe.rfind('/') + 1);
}

void playFolder(const std::string &folder)
{
    const std::filesystem::path path = std::filesystem::canonical(folder);
    std::filesystem::current_path(path);
    pagesFolder = (path / "").string();
}

std::string pagePath(int cell)
{
    return (pagesFolder.empty() ? executableFolder() : pagesFolder) + pageName(cell);
}

} // namespace game

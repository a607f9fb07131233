#include "ContentFiles.h"
#include "Rules.h"

#include <filesystem>

namespace game {

std::string executableFolder()
{
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string pagePath(int cell)
{
    return executableFolder() + pageName(cell);
}

} // namespace game

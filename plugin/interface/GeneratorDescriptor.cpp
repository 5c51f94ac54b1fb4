#include "plugin/interface/GeneratorDescriptor.h"

#include "version.h"

namespace quendel {

std::string GeneratorDescriptor::Name(int language) const
{
    if (names.empty())
        return std::string();
    if (language < 0 || static_cast<std::size_t>(language) >= names.size())
        return names.front();
    return names[static_cast<std::size_t>(language)];
}

// The version is the product version the build compiles in (the library carries no separate
// version block): the most significant word split into its two 16-bit halves.
void PluginProductVersion(std::uint32_t& major, std::uint32_t& minor)
{
    const std::uint32_t word = (static_cast<std::uint32_t>(QUENDEL_VERSION_MAJOR) << 16) |
                               (static_cast<std::uint32_t>(QUENDEL_VERSION_MINOR) & 0xFFFFu);
    major = word / 65536;
    minor = word % 65536;
}

} // namespace quendel

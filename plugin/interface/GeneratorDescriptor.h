// What the host reads about a request generator through the info and name operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quendel {

/// Kinds of descriptor.
constexpr int GENERATOR_KIND_REQUEST = 1; ///< generators that produce requests
constexpr int GENERATOR_KIND_PLUGIN = 3;  ///< the plug-in's own descriptor entry

/// Set once at construction, never changed.
struct GeneratorDescriptor
{
    std::string identifier;         ///< lookup key, compared exactly
    std::uint32_t majorVersion = 0; ///< product version, high half
    std::uint32_t minorVersion = 0; ///< product version, low half
    int kind = 0;
    std::string flagText;           ///< passed to the host unchanged
    std::vector<std::string> names; ///< index 0 Czech, 1 English
    std::string group;
    int number = 0;

    /// names[language]; the first name when there is none for that language; empty when none.
    std::string Name(int language) const;
};

/// The plug-in's product version (major, minor), as built in. Both 0 when unknown.
void PluginProductVersion(std::uint32_t& major, std::uint32_t& minor);

} // namespace quendel

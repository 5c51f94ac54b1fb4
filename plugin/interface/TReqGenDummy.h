// The plug-in's own descriptor entry (QUENDEL_DUMMY); asked for a request it returns 123.
#pragma once

#include "plugin/interface/TReqGenerator.h"

#include <cstdint>

namespace quendel {

constexpr const char* GENERATOR_ID_DUMMY = "QUENDEL_DUMMY";

class TReqGenDummy : public TReqGenerator
{
public:
    TReqGenDummy(std::uint32_t majorVersion, std::uint32_t minorVersion);
};

} // namespace quendel

// The reactivation generator (QUENDEL_REACTIVATON): a service request number instead of the form
// program and PutReq.
#pragma once

#include "plugin/interface/TReqGenMss.h"

#include <cstdint>
#include <string>

namespace quendel {

/// The identifier ends in ATON (no I before the ON); hosts know it so.
constexpr const char* GENERATOR_ID_REACTIVATION = "QUENDEL_REACTIVATON";

class TReqGenReactivation : public TReqGenMss
{
public:
    TReqGenReactivation(std::uint32_t majorVersion, std::uint32_t minorVersion);

    /// The reactivation run (RunReactivation) with this generator's settings.
    int GetRequest(const std::string& outputPath, std::string& errorText) override;
};

} // namespace quendel

// The activation generator (QUENDEL): form program, PutReq, processing dialog, RA request.
#pragma once

#include "plugin/interface/TReqGenMss.h"

#include <cstdint>
#include <string>

namespace quendel {

constexpr const char* GENERATOR_ID_ACTIVATION = "QUENDEL";
/// Default file name of the form program (RAPLUGIN_KAVISTO_NUBRIX).
constexpr const char* DEFAULT_FORM_PROGRAM = "ostrel";

class TReqGenActivation : public TReqGenMss
{
public:
    TReqGenActivation(std::uint32_t majorVersion, std::uint32_t minorVersion);

    /// The form program's file name (RAPLUGIN_KAVISTO_NUBRIX).
    std::string GetProgramName() const override;
    /// The TReqGenMss keys and, when they were read, RAPLUGIN_KAVISTO_NUBRIX and
    /// RAPLUGIN_KAVISTO_SYSTEM.
    int ReadConfig(const char* path) override;
    /// The activation run (RunActivation) with this generator's settings.
    int GetRequest(const std::string& outputPath, std::string& errorText) override;

    /// RAPLUGIN_KAVISTO_SYSTEM: system name of the application identity sent in PutReq.
    const std::string& SystemName() const { return m_systemName; }

private:
    std::string m_systemName;
    std::string m_programName = DEFAULT_FORM_PROGRAM;
};

} // namespace quendel

/*
 * Builds the reactivation generator. Its run takes the shared server settings as read, without the
 * system name and form program that the activation run adds, and hands them to RunReactivation.
 */
#include "plugin/interface/TReqGenReactivation.h"

namespace quendel {

namespace {

// Same shape as the activation descriptor, with its own identifier, its own names and number 108.
GeneratorDescriptor ReactivationDescriptor(std::uint32_t majorVersion, std::uint32_t minorVersion)
{
    GeneratorDescriptor d;
    d.identifier = GENERATOR_ID_REACTIVATION;
    d.majorVersion = majorVersion;
    d.minorVersion = minorVersion;
    d.kind = GENERATOR_KIND_REQUEST;
    d.flagText = "#GEN##NOSAVECERT#";
    d.names = {"Vytvořit žádost pro reaktivaci klienta Kavisto",
               "Generate a certificate request to reactivate Kavisto application"};
    d.group = "Kavisto";
    d.number = 108;
    return d;
}

} // namespace

TReqGenReactivation::TReqGenReactivation(std::uint32_t majorVersion, std::uint32_t minorVersion)
    : TReqGenMss(ReactivationDescriptor(majorVersion, minorVersion))
{
}

int TReqGenReactivation::GetRequest(const std::string& outputPath, std::string& errorText)
{
    return RunReactivation(RunSettings(), outputPath, errorText);
}

} // namespace quendel

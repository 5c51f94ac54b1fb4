/*
 * Default operations of a request generator, and the settings read that runs the virtual
 * ReadConfig over each configuration file.
 */
#include "plugin/interface/TReqGenerator.h"

#include "plugin/common/ResultCodes.h"
#include "plugin/interface/PluginConfig.h"

namespace quendel {

TReqGenerator::TReqGenerator(GeneratorDescriptor descriptor) : m_descriptor(std::move(descriptor))
{
}

TReqGenerator::~TReqGenerator() = default;

std::string TReqGenerator::GetProgramName() const
{
    return std::string();
}

int TReqGenerator::ReadConfig(const char* path)
{
    return (path && *path) ? 1 : 0;
}

void TReqGenerator::SetHcaFlag(int hca)
{
    m_hcaFlag = hca;
}

void TReqGenerator::SetOperatorCertificate(const OperatorCertificate* certificate)
{
    // The old copy is freed before the new one is made, so a null argument leaves the generator
    // with no certificate.
    m_certificate.reset();
    m_certificate = TOperatorCertificate::Duplicate(certificate);
}

int TReqGenerator::GetRequest(const std::string& /*outputPath*/, std::string& /*errorText*/)
{
    return RC_NO_INPUT;
}

int TReqGenerator::ReadSettings(const char* hostConfigPath)
{
    if (!hostConfigPath || !*hostConfigPath)
        return 0;
    // The lambda calls ReadConfig virtually, so an override reads its keys from every file that
    // ReadConfigFiles visits.
    return ReadConfigFiles(hostConfigPath,
                           [this](const std::string& path) { return ReadConfig(path.c_str()); });
}

} // namespace quendel

/*
 * Reads the settings shared by the server-backed generators. It packs them, with the certificate
 * handed over for a run, into the settings object that the run functions take.
 */
#include "plugin/interface/TReqGenMss.h"

#include "plugin/interface/PluginConfig.h"

namespace quendel {

TReqGenMss::TReqGenMss(GeneratorDescriptor descriptor) : TReqGenerator(std::move(descriptor)) {}

int TReqGenMss::ReadConfig(const char* path)
{
    // 0 means no file was read. Once a path is given the result is 1, whatever the file holds.
    if (!path || !*path)
        return 0;
    ReadMssKeys(ReadConfigFile(path));
    return 1;
}

void TReqGenMss::ReadMssKeys(const TProfileFile& file)
{
    // The connection keys are read before the PLUGINS keys, from the same file already read.
    ReadConnectionKeys(file, m_inet);

    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_PAYPARENT", m_payParent, file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_CERTTYPE", m_mssCertType, file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_RACERTTYPE", m_raCertType, file);
    ReadConfigInt("PLUGINS", "RAPLUGIN_KAVISTO_COMMPERIOD", m_commPeriod, file);
    ReadConfigInt("PLUGINS", "RAPLUGIN_KAVISTO_DEMOMODE", m_demoMode, file);
}

TMssRunSettings TReqGenMss::RunSettings() const
{
    TMssRunSettings settings;
    settings.generatorId = Identifier();
    settings.inet = m_inet;
    // The certificate given by the last SetOperatorCertificate, or null when none was given.
    settings.operatorCertificate = OperatorCertificateCopy();
    settings.demoMode = m_demoMode;
    settings.mssCertType = m_mssCertType;
    settings.raCertType = m_raCertType;
    settings.payParent = m_payParent;
    settings.commPeriod = m_commPeriod;
    return settings;
}

} // namespace quendel

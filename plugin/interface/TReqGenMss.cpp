#include "plugin/interface/TReqGenMss.h"

#include "plugin/interface/PluginConfig.h"

namespace quendel {

TReqGenMss::TReqGenMss(GeneratorDescriptor descriptor) : TReqGenerator(std::move(descriptor)) {}

int TReqGenMss::ReadConfig(const char* path)
{
    if (!path || !*path)
        return 0;
    ReadMssKeys(ReadConfigFile(path));
    return 1;
}

void TReqGenMss::ReadMssKeys(const TProfileFile& file)
{
    int useSystemSettings = 1; // asked with these defaults on every read
    int ignoreSecurityErrors = 0;
    ReadConfigInt("OPTIONS", "OPT_USEIEPARAMS", useSystemSettings, file);
    ReadConfigInt("OPTIONS", "OPT_IGNORE_INETSECURITY_ERRS", ignoreSecurityErrors, file);

    if (useSystemSettings == 0) {
        ReadConfigText("HTTP", "PROXY", m_inet.proxy, file);
        ReadConfigText("HTTP", "PROXYUSER", m_inet.proxyUser, file);
        ReadConfigText("HTTP", "PROXYPASSWORD", m_inet.proxyPassword, file);
        m_inet.accessType = m_inet.proxy.empty() ? INET_ACCESS_DIRECT : INET_ACCESS_PROXY;
    }

    ReadConfigText("HTTP", "SERVERUSER", m_inet.serverUser, file);
    ReadConfigText("HTTP", "SERVERPASSWORD", m_inet.serverPassword, file);
    ReadConfigInt("HTTP", "TIMEOUT", m_inet.timeout, file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_MSS_URL", m_inet.url, file);
    ReadConfigText("HTTP", "CAFILE", m_inet.caFile, file);

    m_inet.strictSecurity = ignoreSecurityErrors == 0 ? 1 : 0;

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
    settings.operatorCertificate = OperatorCertificateCopy();
    settings.demoMode = m_demoMode;
    settings.mssCertType = m_mssCertType;
    settings.raCertType = m_raCertType;
    settings.payParent = m_payParent;
    settings.commPeriod = m_commPeriod;
    return settings;
}

} // namespace quendel

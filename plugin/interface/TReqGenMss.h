// What the server-backed generators share: their settings and connection settings.
#pragma once

#include "plugin/interface/TReqGenerator.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/workflow/MssRunSettings.h"

#include <string>

class TProfileFile;

namespace quendel {

class TReqGenMss : public TReqGenerator
{
public:
    explicit TReqGenMss(GeneratorDescriptor descriptor);

    /// Reads the generator settings from one file, in this order: OPT_USEIEPARAMS,
    /// OPT_IGNORE_INETSECURITY_ERRS; when OPT_USEIEPARAMS is 0 the proxy keys and the access
    /// type; SERVERUSER, SERVERPASSWORD, TIMEOUT, RAPLUGIN_KAVISTO_MSS_URL, CAFILE; the strict
    /// security flag; PAYPARENT, CERTTYPE, RACERTTYPE, COMMPERIOD, DEMOMODE. 0 without a path.
    int ReadConfig(const char* path) override;

    const TInetSettings& InetSettings() const { return m_inet; }
    int DemoMode() const { return m_demoMode; }
    /// RAPLUGIN_KAVISTO_CERTTYPE: the certificate type sent in PutReq.
    const std::string& MssCertType() const { return m_mssCertType; }
    /// RAPLUGIN_KAVISTO_RACERTTYPE: the certificate type of the RA certificate request.
    const std::string& RaCertType() const { return m_raCertType; }
    /// RAPLUGIN_KAVISTO_PAYPARENT.
    const std::string& PayParent() const { return m_payParent; }
    /// RAPLUGIN_KAVISTO_COMMPERIOD, seconds (the value as configured, 0 included).
    int CommPeriod() const { return m_commPeriod; }

protected:
    /// The keys of ReadConfig from a file already read.
    void ReadMssKeys(const TProfileFile& file);
    /// The settings of a run, as read so far, with the certificate handed over for it.
    TMssRunSettings RunSettings() const;

    int m_demoMode = 0;
    std::string m_mssCertType;
    std::string m_raCertType;
    std::string m_payParent;
    int m_commPeriod = DEFAULT_COMM_PERIOD;
    TInetSettings m_inet;
};

} // namespace quendel

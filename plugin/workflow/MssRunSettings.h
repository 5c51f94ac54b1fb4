// What an activation or reactivation run takes from the generator that starts it: a plain value
// filled before the run, so that the workflow does not reach up to the generator classes.
#pragma once

#include "plugin/transport/TInetSettings.h"

#include <string>

namespace quendel {

class TOperatorCertificate;

/// Default polling period of the processing dialog, seconds.
constexpr int DEFAULT_COMM_PERIOD = 20;

struct TMssRunSettings
{
    std::string generatorId; ///< the generator's identifier, written into the RA request
    TInetSettings inet;
    /// The operator's certificate for client authentication, or null; owned by the generator,
    /// which outlives the run.
    const TOperatorCertificate* operatorCertificate = nullptr;
    int demoMode = 0;
    std::string mssCertType;              ///< RAPLUGIN_KAVISTO_CERTTYPE (activation)
    std::string raCertType;               ///< RAPLUGIN_KAVISTO_RACERTTYPE
    std::string payParent;                ///< RAPLUGIN_KAVISTO_PAYPARENT
    int commPeriod = DEFAULT_COMM_PERIOD; ///< RAPLUGIN_KAVISTO_COMMPERIOD, seconds as configured
    std::string systemName;               ///< RAPLUGIN_KAVISTO_SYSTEM (activation)
    std::string formProgramDir;           ///< the host's form-program directory (activation)
    std::string formProgram;              ///< the form program's file name (activation)
};

/// The activation run: the form program collects the client's data, PutReq submits it, the
/// processing dialog follows the request, and the RA certificate request is written to
/// `outputPath`. Returns a result code; `errorText` may explain a failure.
int RunActivation(const TMssRunSettings& settings, const std::string& outputPath,
                  std::string& errorText);

/// The reactivation run: the operator types the service request number, the processing dialog
/// follows it, and the RA certificate request is written to `outputPath`.
int RunReactivation(const TMssRunSettings& settings, const std::string& outputPath,
                    std::string& errorText);

} // namespace quendel

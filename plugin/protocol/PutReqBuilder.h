// Building the PutReq message from the form program's request-data file, in two XSL steps:
// the first puts the file's Kavisto/Body after a PutReq header, the second (after CertType,
// System and ForceCreate have been added) keeps only CertType, UserData, ApplicationIdentity and
// ForceCreate, in this order.
#pragma once

#include "xml/TXml.h"

#include <string>

namespace quendel {

/// What the activation generator configures for its PutReq.
struct TPutReqSettings
{
    std::string language; ///< answer language, "cs" or "en"
    std::string certType; ///< RAPLUGIN_KAVISTO_CERTTYPE
    std::string system;   ///< RAPLUGIN_KAVISTO_SYSTEM
};

/// First step: loads the request-data file and transforms it with the first style sheet into
/// intermediate. Logs a failed transformation; false on any failure.
bool TOstrel2CmdPutReq(const std::u16string& dataFile, const std::string& language,
                       TXmlBytes& intermediate);

/// The whole PutReq: the first step, then CertType (and ForceCreate) under Body, System under
/// ApplicationIdentity, the application identity read from its AIID, and the second step into
/// request. False when the file cannot be loaded or transformed, when adding fails, or when
/// ApplicationIdentity is present but its AIID is missing or empty. A file without
/// ApplicationIdentity still gives a request; applicationIdentity is then empty.
bool CreateCmdPutReq(const std::u16string& dataFile, bool forceCreate,
                     const TPutReqSettings& settings, std::string& applicationIdentity,
                     TXmlBytes& request);

} // namespace quendel

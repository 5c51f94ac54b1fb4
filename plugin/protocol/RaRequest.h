// The RA certificate request handed to the host: a TIVRA document of type CertificateRequest
// built from the request-data file by a style sheet (BuildRARequest), then completed with the
// PKCS#10 text, the certificate type, the plug-in's data and the billing data (FillRARequest).
#pragma once

#include "xml/TXml.h"

#include <string>
#include <utility>
#include <vector>

namespace quendel {

/// Ordered name/value pairs written under Commercial/PluginData: ("ReqId", R), then ("ID", U)
/// when the activation user ID is not empty.
using TPluginData = std::vector<std::pair<std::string, std::string>>;

/// What the server-backed generator configures for its RA request.
struct TRaRequestSettings
{
    std::string certType;  ///< RAPLUGIN_KAVISTO_RACERTTYPE
    std::string payParent; ///< RAPLUGIN_KAVISTO_PAYPARENT; may be empty
};

/// Transforms the request-data file into the RA request of `client` (the generator identifier).
/// Only a failed transformation is logged; false on any failure.
bool BuildRARequest(const std::u16string& dataFile, const std::string& client, TXmlBytes& document);

/// Adds Pkcs10 and CertType under Commercial/Request (when that exists), PluginData and
/// BillingData (with PayParentID when the pay parent is not empty) under Commercial (when there
/// is at least one pair), and saves the result to outputPath. A file the host made there is
/// written in place (its inode, mode and links stay, a handle the host holds sees the document);
/// when nothing exists there, an owner-only file is made whole beside it and renamed into place.
/// False when an addition or any step of the save fails.
bool FillRARequest(const TXmlBytes& document, const std::string& pkcs10,
                   const TPluginData& pluginData, const TRaRequestSettings& settings,
                   const std::string& outputPath);

} // namespace quendel

/*
 * Builds the RA certificate request in two calls. BuildRARequest loads the request-data file,
 * writes it back to bytes and transforms those bytes with the RA style sheet for the client.
 * FillRARequest parses that result again, adds the PKCS#10 text, the certificate type, the plug-in
 * pairs and the billing data, and replaces the output file with the saved document. The document
 * bytes are all that passes from the first call to the second.
 */
#include "plugin/protocol/RaRequest.h"

#include "plugin/common/Log.h"
#include "plugin/protocol/Stylesheets.h"
#include "plugin/protocol/TXmlTivraMsg.h"

#include "platform/Files.h"

namespace quendel {

bool BuildRARequest(const std::u16string& dataFile, const std::string& client, TXmlBytes& document)
{
    TXml source;
    TXmlBytes sourceBytes;
    // The transformation takes bytes, so the loaded document is serialised first. A failure of the
    // load or of the save is not logged here.
    if (!source.Load(dataFile) || !source.SaveToBuffer(sourceBytes)) {
        return false;
    }
    const std::string stylesheetText = RaRequestStylesheet(client);
    const TXmlBytes stylesheet(stylesheetText.begin(), stylesheetText.end());
    if (!source.TransformXsl(sourceBytes, document, stylesheet)) {
        LogText("BuildRARequest():TransformXsl(): failed %s", ErrorSummary(source).c_str());
        return false;
    }
    return true;
}

bool FillRARequest(const TXmlBytes& document, const std::string& pkcs10,
                   const TPluginData& pluginData, const TRaRequestSettings& settings,
                   const std::string& outputPath)
{
    TXml request;
    if (!request.LoadXml(document)) {
        return false;
    }
    bool state = true;
    // Without Commercial/Request, neither Pkcs10 nor CertType is added and state stays true, so
    // the fill goes on.
    if (const TXmlNode commercialRequest =
            request.GetElmNode("/TIVRA/Request/Body/Commercial/Request")) {
        request.AddElement("Pkcs10", pkcs10, commercialRequest);
        state =
            static_cast<bool>(request.AddElement("CertType", settings.certType, commercialRequest));
    }
    // PluginData and BillingData are added only when there is at least one pair. A missing
    // Commercial then leaves plugin null, sets state false and fails the whole fill, whereas a
    // missing Commercial/Request alone does not.
    if (state && !pluginData.empty()) {
        const TXmlNode commercial = request.GetElmNode("/TIVRA/Request/Body/Commercial");
        const TXmlNode plugin =
            commercial ? request.AddElement("PluginData", commercial) : TXmlNode();
        state = static_cast<bool>(plugin);
        // Pairs are written in the vector's order; the first addition that fails ends the loop.
        for (auto pair = pluginData.begin(); state && pair != pluginData.end(); ++pair) {
            state = static_cast<bool>(request.AddElement(pair->first, pair->second, plugin));
        }
        if (state) {
            const TXmlNode billing = request.AddElement("BillingData", commercial);
            state = static_cast<bool>(billing);
            if (state && !settings.payParent.empty()) {
                state = static_cast<bool>(
                    request.AddElement("PayParentID", settings.payParent, billing));
            }
        }
    }
    if (!state) {
        return false;
    }
    TXmlBytes bytes;
    return request.SaveToBuffer(bytes) &&
           ReplaceFileAtomically(outputPath, bytes.data(), bytes.size());
}

} // namespace quendel

#include "plugin/protocol/PutReqBuilder.h"

#include "plugin/protocol/Stylesheets.h"
#include "plugin/protocol/TXmlTivraMsg.h"
#include "plugin/transport/Log.h"

namespace quendel {

namespace {

TXmlBytes ToBytes(const std::string& text)
{
    return TXmlBytes(text.begin(), text.end());
}

} // namespace

bool TOstrel2CmdPutReq(const std::u16string& dataFile, const std::string& language,
                       TXmlBytes& intermediate)
{
    TXml document;
    if (!document.Load(dataFile)) {
        return false;
    }
    TXmlBytes source;
    if (!document.SaveToBuffer(source)) {
        return false;
    }
    const TXmlBytes stylesheet = ToBytes(PutReqFirstStylesheet(language));
    if (!document.TransformXsl(source, intermediate, stylesheet)) {
        LogText("TOstrel2CmdPutReq():ransformXsl(): failed %s", ErrorSummary(document).c_str());
        return false;
    }
    return true;
}

bool CreateCmdPutReq(const std::u16string& dataFile, bool forceCreate,
                     const TPutReqSettings& settings, std::string& applicationIdentity,
                     TXmlBytes& request)
{
    applicationIdentity.clear();
    TXmlBytes intermediate;
    if (!TOstrel2CmdPutReq(dataFile, settings.language, intermediate)) {
        return false;
    }

    TXml document;
    TXmlBytes source;
    bool state = document.LoadXml(intermediate) != 0;
    if (state) {
        if (const TXmlNode body = document.GetElmNode("/TIVRA/Request/Body")) {
            state = static_cast<bool>(document.AddElement("CertType", settings.certType, body));
            if (state && forceCreate) {
                state = static_cast<bool>(document.AddElement("ForceCreate", body));
            }
        }
        const TXmlNode identity = document.GetElmNode("/TIVRA/Request/Body/ApplicationIdentity");
        if (identity && state) {
            state = static_cast<bool>(document.AddElement("System", settings.system, identity));
            if (state) {
                state = document.GetElmData("AIID", applicationIdentity, identity) != 0 &&
                        !applicationIdentity.empty();
            }
        }
        if (state) {
            state = document.SaveToBuffer(source) != 0;
        }
    }
    if (!state) {
        LogText("CreateCmdPutReq(): failed %s", ErrorSummary(document).c_str());
        return false;
    }

    const TXmlBytes stylesheet = ToBytes(PutReqSecondStylesheet(settings.language, forceCreate));
    if (!document.TransformXsl(source, request, stylesheet)) {
        LogText("CreateCmdPutReq():TransformXsl(): failed %s", ErrorSummary(document).c_str());
        return false;
    }
    return true;
}

} // namespace quendel

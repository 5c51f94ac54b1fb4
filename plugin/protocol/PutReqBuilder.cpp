#include "plugin/protocol/PutReqBuilder.h"

#include "plugin/common/Log.h"
#include "plugin/protocol/Stylesheets.h"
#include "plugin/protocol/TXmlTivraMsg.h"

namespace quendel {

namespace {

// A failed transformation as the document reports it to the log: the text of TransformXsl's
// failure followed by the reason.
void SetTransformError(TXml& document, const std::string& reason)
{
    document.SetError(TXML_NTE_FAIL, "TXml::TransformXsl\n" + reason);
}

// The first step: loads the request-data file and transforms it with the first style sheet,
// into document (when given) and written out into text (when given). False when the file cannot
// be loaded (TXml has logged why) or the step fails (logged here).
//
// A file that declares entities of its own may refer to them in the part the step copies, and
// the result does not declare them: such a result is read back from its text, so that it fails
// as such a message always has.
bool FirstStep(const std::u16string& dataFile, const std::string& language, TXml* document,
               TXmlBytes* text)
{
    TXml source;
    if (!source.Load(dataFile)) {
        return false;
    }
    const std::shared_ptr<const TXmlStylesheet> stylesheet =
        CompiledStylesheet(PutReqFirstStylesheet(language));
    bool done = false;
    if (!stylesheet) {
        SetTransformError(source, "the first style sheet does not compile");
    } else if (source.DeclaresEntities()) {
        TXmlBytes written;
        TXml readBack;
        TXml& target = document != nullptr ? *document : readBack;
        done = source.Transform(*stylesheet, written) && target.LoadXml(written) &&
               (text == nullptr || target.SaveToBuffer(*text));
        if (!done) {
            SetTransformError(source, source.LastErrorCode < 0 ? source.LastErrorText
                                                               : target.LastErrorText);
        }
    } else {
        done = (document == nullptr || source.Transform(*stylesheet, *document)) &&
               (text == nullptr || source.Transform(*stylesheet, *text));
        if (!done) {
            SetTransformError(source, source.LastErrorText);
        }
    }
    if (!done) {
        LogText("TOstrel2CmdPutReq():ransformXsl(): failed %s", ErrorSummary(source).c_str());
    }
    return done;
}

} // namespace

bool TOstrel2CmdPutReq(const std::u16string& dataFile, const std::string& language,
                       TXmlBytes& intermediate)
{
    TXmlBytes text;
    if (!FirstStep(dataFile, language, nullptr, &text)) {
        return false;
    }
    intermediate = std::move(text);
    return true;
}

bool CreateCmdPutReq(const std::u16string& dataFile, bool forceCreate,
                     const TPutReqSettings& settings, std::string& applicationIdentity,
                     TXmlBytes& request)
{
    applicationIdentity.clear();
    // The first step into a document that the second step transforms in turn: neither result
    // is written out and parsed again, and each style sheet is compiled once per process.
    TXml document;
    if (!FirstStep(dataFile, settings.language, &document, nullptr)) {
        return false;
    }

    bool state = true;
    if (const TXmlNode body = document.GetElmNode("/TIVRA/Request/Body")) {
        state = static_cast<bool>(document.AddElement("CertType", settings.certType, body));
        if (state && forceCreate) {
            state = static_cast<bool>(document.AddElement("ForceCreate", body));
        }
    }
    const TXmlNode identity = document.GetElmNode("/TIVRA/Request/Body/ApplicationIdentity");
    if (identity && state) {
        // The request keeps the form the server has always received: ApplicationIdentity as the
        // first step writes it out (indented) with System after its last line. The second step
        // copies the element whole, so its white space is added here as that write puts it.
        state = document.IndentAsWritten(identity) &&
                document.AddElement("System", settings.system, identity);
        if (state) {
            state = document.GetElmData("AIID", applicationIdentity, identity) != 0 &&
                    !applicationIdentity.empty();
        }
    }
    if (!state) {
        LogText("CreateCmdPutReq(): failed %s", ErrorSummary(document).c_str());
        return false;
    }

    const std::shared_ptr<const TXmlStylesheet> second =
        CompiledStylesheet(PutReqSecondStylesheet(settings.language, forceCreate));
    if (!second || !document.Transform(*second, request)) {
        SetTransformError(document, second ? document.LastErrorText
                                           : "the second style sheet does not compile");
        LogText("CreateCmdPutReq():TransformXsl(): failed %s", ErrorSummary(document).c_str());
        return false;
    }
    return true;
}

} // namespace quendel

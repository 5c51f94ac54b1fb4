/*
 * Simulates the mobile-signature service side of the TIVRA/MssRaCom XML protocol on top of
 * libxml2. Handle parses a request body and checks the envelope, then dispatches PutReq, GetReq or
 * CancelReq. Each of these reads and changes the shared m_requests table, keyed by request id.
 * PutReq creates an entry with generated credentials and a list of states. GetReq advances through
 * that list, either by poll count or by elapsed time, and builds a PKCS#10 request the first time
 * a request reaches the wait-for-CA state. CancelReq marks an entry so that later polls fail.
 * Every answer, including errors, is wrapped in the same envelope by AnswerBuilder, with messages
 * in Czech or English.
 */
#include "tools/mss-simulator/SimProtocol.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/rand.h>

#include "platform/CHandle.h"
#include "tools/mss-simulator/SimCertificates.h"
#include "tools/mss-simulator/SimHttp.h"

namespace msssim {

namespace {

/// xmlFree is a variable holding libxml2's free function, which TCHandle cannot take.
void FreeXmlChar(xmlChar* text)
{
    xmlFree(text);
}

using XmlDocPtr = TCHandle<xmlDoc, xmlFreeDoc>;
using XmlCharPtr = TCHandle<xmlChar, FreeXmlChar>;

// Reinterprets a C string as libxml2's unsigned character type; no copy is made.
const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool Named(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks only at direct children and returns the first element with that exact, case-sensitive
// name; a null parent yields null, so calls can be chained safely across absent levels.
xmlNode* Child(const xmlNode* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (Named(child, name))
            return child;
    }
    return nullptr;
}

// xmlNodeGetContent concatenates the text of all descendants, so an element with nested children
// yields their joined text.
std::string Text(const xmlNode* node)
{
    if (node == nullptr)
        return {};
    XmlCharPtr content(xmlNodeGetContent(node));
    return content ? std::string(reinterpret_cast<const char*>(content.get())) : std::string();
}

std::string Attribute(const xmlNode* node, const char* name)
{
    XmlCharPtr value(xmlGetProp(node, X(name)));
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

std::string Trimmed(const std::string& text)
{
    return std::string(TrimAscii(text, " \t\r\n"));
}

/// Parses outside input: no network, no DTD, no entity expansion.
XmlDocPtr ParseXml(const std::string& body)
{
    // Empty bodies and bodies over 1 MiB are refused before parsing; the cap also keeps the size
    // within the int that xmlReadMemory takes.
    if (body.empty() || body.size() > (1u << 20))
        return nullptr;
    XmlDocPtr doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (doc && xmlGetIntSubset(doc.get()) != nullptr)
        return nullptr; // a DOCTYPE has no place in a protocol message
    return doc;
}

/// Builds an answer envelope; `Body` gets the status and the caller fills it.
class AnswerBuilder
{
public:
    // Builds TIVRA/Answer/Header/Body. The SubType echoes the request's command, even an empty or
    // unknown one, and Body carries "ok" or "error" in its status attribute.
    AnswerBuilder(const std::string& command, const char* status)
    {
        m_doc.reset(xmlNewDoc(X("1.0")));
        xmlNode* root = xmlNewNode(nullptr, X("TIVRA"));
        xmlDocSetRootElement(m_doc.get(), root);
        xmlNode* answer = xmlNewChild(root, nullptr, X("Answer"), nullptr);
        xmlNewProp(answer, X("product_name"), X("Kavisto"));
        xmlNewProp(answer, X("product_version"), X("1.00"));
        xmlNode* header = xmlNewChild(answer, nullptr, X("Header"), nullptr);
        xmlNode* type = xmlNewTextChild(header, nullptr, X("Type"), X("MssRaCom"));
        xmlNewProp(type, X("version"), X("1"));
        xmlNewTextChild(header, nullptr, X("SubType"), X(command.c_str()));
        m_body = xmlNewChild(answer, nullptr, X("Body"), nullptr);
        xmlNewProp(m_body, X("status"), X(status));
    }

    xmlNode* Body() const { return m_body; }

    // xmlNewTextChild escapes the text, so user data containing '<' or '&' stays well-formed.
    static xmlNode* Add(xmlNode* parent, const char* name, const std::string& text)
    {
        return xmlNewTextChild(parent, nullptr, X(name), X(text.c_str()));
    }

    // Serialises with indentation and a UTF-8 declaration; `owner` frees libxml2's buffer when the
    // copy is done.
    std::string Text() const
    {
        xmlChar* buffer = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(m_doc.get(), &buffer, &size, "utf-8", 1);
        XmlCharPtr owner(buffer);
        return buffer != nullptr
                   ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size))
                   : std::string();
    }

private:
    XmlDocPtr m_doc;
    // Points into m_doc's tree and lives only as long as that document.
    xmlNode* m_body = nullptr;
};

// Caps count at 64. Each random byte maps to a digit by remainder, for example 237 gives '7'. If
// the generator fails, the result is all zeros of the same length.
std::string RandomDigits(size_t count)
{
    std::string text;
    unsigned char bytes[64];
    count = std::min(count, sizeof bytes);
    if (RAND_bytes(bytes, static_cast<int>(count)) != 1)
        return std::string(count, '0');
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('0' + bytes[i] % 10);
    return text;
}

// The alphabet has 57 characters: it leaves out I, O, l, 0 and 1. A byte of 60 gives 60 % 57 = 3,
// which is 'D'. If the generator fails, the result is all 'x'.
std::string RandomPassword(size_t count)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string text;
    unsigned char bytes[64];
    count = std::min(count, sizeof bytes);
    if (RAND_bytes(bytes, static_cast<int>(count)) != 1)
        return std::string(count, 'x');
    for (size_t i = 0; i < count; ++i)
        text += alphabet[bytes[i] % (sizeof alphabet - 1)];
    return text;
}

/// OpenSSL attribute names for the UserData children that go into a request subject.
const char* SubjectAttribute(const std::string& element)
{
    static const std::pair<const char*, const char*> table[] = {
        {"CountryName", "C"},
        {"StateOrProvinceName", "ST"},
        {"LocalityName", "L"},
        {"OrganizationName", "O"},
        {"OrganizationalUnitName", "OU"},
        {"Title", "title"},
        {"SurName", "SN"},
        {"GivenName", "GN"},
        {"Initials", "initials"},
        {"GenerationQualifier", "generationQualifier"},
        {"CommonName", "CN"},
    };
    for (const auto& [name, attribute] : table) {
        if (element == name)
            return attribute;
    }
    return nullptr;
}

struct Texts
{
    const char* cs;
    const char* en;
};

// Only the first "%s" is replaced; a text without it is returned unchanged.
std::string Localised(bool english, Texts texts, const std::string& argument)
{
    std::string text = english ? texts.en : texts.cs;
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

constexpr Texts kTextMalformed{"Chybný formát zprávy: %s", "Malformed message: %s"};
constexpr Texts kTextUnknownCommand{"Neznámý příkaz '%s'", "Unknown command '%s'"};
constexpr Texts kTextMissing{"Ve zprávě chybí údaj '%s'", "The message lacks '%s'"};
constexpr Texts kTextUnknownRequest{"Žádost '%s' neexistuje", "Request '%s' does not exist"};
constexpr Texts kTextCancelled{"Žádost '%s' byla stornována", "Request '%s' has been cancelled"};
constexpr Texts kTextActivated{"Aplikace Kavisto je pro CIF %s již aktivována",
                               "The Kavisto application is already activated for CIF %s"};

} // namespace

// doc owns the parsed tree, and body points into it, so body is valid only while doc is alive.
struct MssService::ParsedRequest
{
    XmlDocPtr doc;
    xmlNode* body = nullptr;
    std::string command;
    bool english = false;
};

// pollsPerState is raised to at least 1 because it divides the poll count in HandleGetReq. An
// empty state list is replaced with the defaults so that every request has at least one state.
// Seeding runs last so that seeds without states get the normalised list.
MssService::MssService(ServiceSettings settings)
    : m_settings(std::move(settings)), m_activatedCifs(m_settings.activatedCifs)
{
    m_settings.pollsPerState = std::max(1, m_settings.pollsPerState);
    if (m_settings.states.empty())
        m_settings.states = ServiceSettings{}.states;
    for (const ServiceRequestSeed& seed : m_settings.serviceRequests)
        Seed(seed);
}

std::string MssService::ErrorAnswer(const std::string& command, int code,
                                    const std::string& message)
{
    AnswerBuilder builder(command, "error");
    xmlNode* error = xmlNewChild(builder.Body(), nullptr, X("Error"), nullptr);
    AnswerBuilder::Add(error, "Code", std::to_string(code));
    AnswerBuilder::Add(error, "Message", message);
    return builder.Text();
}

// Extracts only the SubType and, unlike Handle, does not check the root name or the product; it
// returns empty when the body does not parse.
std::string MssService::CommandOf(const std::string& body)
{
    XmlDocPtr doc = ParseXml(body);
    if (!doc)
        return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNode* header = Child(Child(root, "Request"), "Header");
    return Trimmed(Text(Child(header, "SubType")));
}

ServiceAnswer MssService::Handle(const std::string& body, std::chrono::steady_clock::time_point now)
{
    ParsedRequest request;
    request.doc = ParseXml(body);
    xmlNode* root = request.doc ? xmlDocGetRootElement(request.doc.get()) : nullptr;
    xmlNode* req = Named(root, "TIVRA") ? Child(root, "Request") : nullptr;
    xmlNode* header = Child(req, "Header");
    request.command = Trimmed(Text(Child(header, "SubType")));
    // Only a trimmed "en" selects English; any other value or an absent Language gives Czech.
    request.english = Trimmed(Text(Child(Child(header, "AnswerFormat"), "Language"))) == "en";
    request.body = Child(req, "Body");

    ServiceAnswer answer;
    answer.command = request.command;
    // Every early exit still fills answer.command, so the caller sees the command name even for
    // rejected messages.
    auto fail = [&](int code, Texts texts, const std::string& argument) {
        answer.body =
            ErrorAnswer(request.command, code, Localised(request.english, texts, argument));
        return answer;
    };
    // Checks run from the outside in (parse, root and Request, product_name, Type, Body), and the
    // first failure is reported.
    if (!request.doc)
        return fail(kErrorMalformedMessage, kTextMalformed, "XML");
    if (req == nullptr)
        return fail(kErrorMalformedMessage, kTextMalformed, "TIVRA/Request");
    if (!EqualsNoCaseAscii(Attribute(req, "product_name"), "Kavisto"))
        return fail(kErrorMalformedMessage, kTextMalformed, "product_name");
    if (!EqualsNoCaseAscii(Trimmed(Text(Child(header, "Type"))), "MssRaCom"))
        return fail(kErrorMalformedMessage, kTextMalformed, "Type");
    if (request.body == nullptr)
        return fail(kErrorMalformedMessage, kTextMalformed, "Body");

    if (request.command == "PutReq")
        answer.body = HandlePutReq(request);
    else if (request.command == "GetReq")
        answer.body = HandleGetReq(request, now);
    else if (request.command == "CancelReq")
        answer.body = HandleCancelReq(request);
    else
        return fail(kErrorUnknownCommand, kTextUnknownCommand, request.command);
    return answer;
}

std::string MssService::HandlePutReq(ParsedRequest& request)
{
    auto fail = [&](int code, Texts texts, const std::string& argument) {
        return ErrorAnswer(request.command, code, Localised(request.english, texts, argument));
    };
    xmlNode* userData = Child(request.body, "UserData");
    xmlNode* identity = Child(request.body, "ApplicationIdentity");
    std::string certType = Trimmed(Text(Child(request.body, "CertType")));
    std::string cif = Trimmed(Text(Child(identity, "AIID")));
    // Missing fields are reported in this order: CertType, UserData, then the CIF.
    if (certType.empty())
        return fail(kErrorMissingData, kTextMissing, "CertType");
    if (userData == nullptr)
        return fail(kErrorMissingData, kTextMissing, "UserData");
    if (cif.empty())
        return fail(kErrorMissingData, kTextMissing, "ApplicationIdentity/AIID");
    // Only the presence of ForceCreate matters, not its content; it bypasses the already-activated
    // check.
    bool force = Child(request.body, "ForceCreate") != nullptr;
    if (!force &&
        std::find(m_activatedCifs.begin(), m_activatedCifs.end(), cif) != m_activatedCifs.end())
        return fail(kErrorAlreadyActivated, kTextActivated, cif);

    Request entry;
    entry.info.reqId = NewRequestId();
    entry.info.userId = RandomDigits(8);
    entry.info.loginPass = RandomPassword(8);
    entry.info.cif = cif;
    entry.info.certType = certType;
    entry.info.system = Trimmed(Text(Child(identity, "System")));
    entry.info.forceCreate = force;
    auto walk = m_settings.cifStates.find(cif);
    // A non-empty per-CIF state list overrides the service default.
    entry.info.states = walk != m_settings.cifStates.end() && !walk->second.empty()
                            ? walk->second
                            : m_settings.states;
    // Element children are kept in document order with their raw names; repeated names are all
    // kept.
    for (xmlNode* child = userData->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            entry.info.userData.emplace_back(reinterpret_cast<const char*>(child->name),
                                             Trimmed(Text(child)));
    }
    entry.errorCode = m_settings.executedErrorCode;
    entry.errorMessage = m_settings.executedErrorMessage;
    if (m_settings.rememberActivations)
        m_activatedCifs.push_back(cif);

    AnswerBuilder builder(request.command, "ok");
    xmlNode* ok = xmlNewChild(builder.Body(), nullptr, X("OK"), nullptr);
    AnswerBuilder::Add(ok, "ID", entry.info.userId);
    AnswerBuilder::Add(ok, "LoginPass", entry.info.loginPass);
    AnswerBuilder::Add(ok, "ReqId", entry.info.reqId);
    // The id is copied before the entry is moved into the table.
    std::string reqId = entry.info.reqId;
    m_requests.emplace(reqId, std::move(entry));
    return builder.Text();
}

std::string MssService::HandleGetReq(ParsedRequest& request,
                                     std::chrono::steady_clock::time_point now)
{
    std::string reqId = Trimmed(Text(Child(request.body, "ReqId")));
    if (reqId.empty())
        return ErrorAnswer(request.command, kErrorMissingData,
                           Localised(request.english, kTextMissing, "ReqId"));
    auto found = m_requests.find(reqId);
    if (found == m_requests.end())
        return ErrorAnswer(request.command, kErrorUnknownRequest,
                           Localised(request.english, kTextUnknownRequest, reqId));
    Request& entry = found->second;
    if (entry.info.cancelled)
        return ErrorAnswer(request.command, kErrorRequestCancelled,
                           Localised(request.english, kTextCancelled, reqId));

    // In timed mode the clock starts at the first GetReq, not at PutReq.
    if (entry.info.getReqCount == 0 && m_settings.timePerState.count() > 0)
        entry.created = now;
    size_t last = entry.info.states.size() - 1;
    size_t index;
    // Timed mode: with 2000 ms per state and 4500 ms elapsed, the index is 2. Poll mode: with 3
    // polls per state and 7 earlier polls, the index is 7 / 3 = 2. Either way the index stops at
    // the last state.
    if (m_settings.timePerState.count() > 0) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.created);
        index = static_cast<size_t>(elapsed / m_settings.timePerState);
    } else {
        index = static_cast<size_t>(entry.info.getReqCount / m_settings.pollsPerState);
    }
    index = std::min(index, last);
    // The counter is raised after the index is computed, so the very first poll always sees state
    // 0.
    ++entry.info.getReqCount;
    const std::string& state = entry.info.states[index];
    entry.info.lastState = state;

    AnswerBuilder builder(request.command, "ok");
    xmlNode* ok = xmlNewChild(builder.Body(), nullptr, X("OK"), nullptr);
    AnswerBuilder::Add(ok, "State", state);
    if (EqualsNoCaseAscii(state, kStateWaitForCaId)) {
        // The PKCS#10 is built once and cached; an empty result from a failed build is tried again
        // on the next poll.
        if (entry.info.pkcs10.empty()) {
            std::vector<SubjectEntry> subject;
            for (const auto& [name, text] : entry.info.userData) {
                if (const char* attribute = SubjectAttribute(name))
                    subject.emplace_back(attribute, text);
                else if (name == "Rfc822Name")
                    entry.email = text;
            }
            // A request needs a subject, so one without usable attributes gets a CN naming its id.
            if (subject.empty())
                subject.emplace_back("CN", "Service request " + reqId);
            std::string error;
            entry.info.pkcs10 = MakePkcs10(subject, entry.email, m_settings.pkcs10Pem, error,
                                           m_settings.pkcs10Flaw);
        }
        AnswerBuilder::Add(ok, "Request", entry.info.pkcs10);
    } else if (EqualsNoCaseAscii(state, kStateExecutedError)) {
        AnswerBuilder::Add(ok, "Code", std::to_string(entry.errorCode));
        AnswerBuilder::Add(ok, "Message", entry.errorMessage);
    }
    return builder.Text();
}

std::string MssService::HandleCancelReq(ParsedRequest& request)
{
    std::string reqId = Trimmed(Text(Child(request.body, "ReqId")));
    if (reqId.empty())
        return ErrorAnswer(request.command, kErrorMissingData,
                           Localised(request.english, kTextMissing, "ReqId"));
    auto found = m_requests.find(reqId);
    if (found == m_requests.end())
        return ErrorAnswer(request.command, kErrorUnknownRequest,
                           Localised(request.english, kTextUnknownRequest, reqId));
    // Cancelling again still succeeds and only raises cancelCount; GetReq rejects the request from
    // then on.
    found->second.info.cancelled = true;
    ++found->second.info.cancelCount;
    AnswerBuilder builder(request.command, "ok");
    xmlNewChild(builder.Body(), nullptr, X("OK"), nullptr);
    return builder.Text();
}

// Skips counter values already taken, such as seeded ids, so a new id never replaces an existing
// entry.
std::string MssService::NewRequestId()
{
    std::string id;
    do {
        id = std::to_string(m_nextRequest++);
    } while (m_requests.count(id) != 0);
    return id;
}

// A seed with an id that already exists replaces that entry. Seeds do not add their CIF to the
// activated list.
void MssService::Seed(const ServiceRequestSeed& seed)
{
    Request entry;
    entry.info.reqId = seed.reqId;
    entry.info.seeded = true;
    entry.info.states = seed.states.empty() ? m_settings.states : seed.states;
    entry.info.userData = seed.userData;
    entry.errorCode = seed.errorCode;
    entry.errorMessage = seed.errorMessage;
    m_requests[seed.reqId] = std::move(entry);
}

// An empty list is refused to keep the rule that every request has at least one state.
bool MssService::SetRequestStates(const std::string& reqId, std::vector<std::string> states)
{
    auto found = m_requests.find(reqId);
    if (found == m_requests.end() || states.empty())
        return false;
    found->second.info.states = std::move(states);
    return true;
}

// Returns a copy of the info, so later changes to the service do not affect it.
std::optional<RequestInfo> MssService::Find(const std::string& reqId) const
{
    auto found = m_requests.find(reqId);
    if (found == m_requests.end())
        return std::nullopt;
    return found->second.info;
}

std::vector<RequestInfo> MssService::Requests() const
{
    std::vector<RequestInfo> list;
    for (const auto& [id, entry] : m_requests)
        list.push_back(entry.info);
    return list;
}

} // namespace msssim

// The MSS protocol as the simulator serves it: MssRaCom PutReq, GetReq and CancelReq in TIVRA
// envelopes, the requests the server knows and the states they walk through. No sockets here:
// the server hands each request body in and sends back the answer text.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace msssim {

inline constexpr const char* kStateWaitForPublicKey = "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY";
inline constexpr const char* kStateWaitForSignRequest = "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST";
inline constexpr const char* kStateWaitForCaId = "STATE_SREQUIREMENT_WAIT_FOR_CA_ID";
inline constexpr const char* kStateWaitForCert = "STATE_SREQUIREMENT_WAIT_FOR_CERT";
inline constexpr const char* kStateExecutedOk = "STATE_SREQUIREMENT_EXCUTED_OK";
inline constexpr const char* kStateExecutedError = "STATE_SREQUIREMENT_EXCUTED_ERROR";
/// Every state the server reports, in the order a request walks through them.
inline constexpr const char* kStates[] = {kStateWaitForPublicKey, kStateWaitForSignRequest,
                                          kStateWaitForCaId,      kStateWaitForCert,
                                          kStateExecutedOk,       kStateExecutedError};

/// Error codes of the simulator's status "error" answers. Only 164 means something to the
/// plug-in; the others are this server's own.
enum ServerError : int
{
    kErrorMalformedMessage = 100, ///< not XML, or not a TIVRA MssRaCom request
    kErrorUnknownCommand = 101,   ///< SubType is none of PutReq, GetReq, CancelReq
    kErrorMissingData = 102,      ///< a required element of the command is missing or empty
    kErrorUnknownRequest = 110,   ///< no request with that ReqId
    kErrorRequestCancelled = 111, ///< GetReq for a cancelled request
    kErrorAlreadyActivated = 164, ///< the CIF is already activated and ForceCreate is absent
};

/// A defect of the PKCS#10 requests the server hands out, for tests of the client's check.
enum class Pkcs10Flaw
{
    None,
    BrokenSignature, ///< signed with another key than the one it carries
    ShortKey,        ///< an RSA key of 1024 bits, correctly signed
    NotARequest,     ///< base64 text that decodes to something other than a request
};

/// A service request that the server knows before any PutReq (used for reactivations).
struct ServiceRequestSeed
{
    std::string reqId;
    /// States the request walks through; empty: the server's default walk.
    std::vector<std::string> states;
    /// Children of a UserData element (name, text) that make the PKCS#10 subject.
    std::vector<std::pair<std::string, std::string>> userData;
    /// Code and message given in state STATE_SREQUIREMENT_EXCUTED_ERROR.
    int errorCode = 500;
    std::string errorMessage = "Processing of the request failed";
};

/// How requests progress; part of the simulator's options.
struct ServiceSettings
{
    /// The walk of a new request: public key, sign request, CA ID.
    std::vector<std::string> states{kStateWaitForPublicKey, kStateWaitForSignRequest,
                                    kStateWaitForCaId};
    /// GetReqs answered in each state before the next state is reached (at least 1).
    int pollsPerState = 1;
    /// When above zero the states advance with time (counted from the first GetReq) instead of
    /// with polls.
    std::chrono::milliseconds timePerState{0};
    /// CIFs (AIID) already activated: PutReq gets error 164 unless ForceCreate is present.
    std::vector<std::string> activatedCifs;
    /// A successful PutReq marks its CIF as activated (a second PutReq then gets 164).
    bool rememberActivations = false;
    /// Walks for the requests of given CIFs instead of `states` (e.g. ending in EXCUTED_ERROR).
    std::map<std::string, std::vector<std::string>> cifStates;
    /// Code and message of EXCUTED_ERROR for requests made by PutReq.
    int executedErrorCode = 500;
    std::string executedErrorMessage = "Processing of the request failed";
    /// PKCS#10 text as PEM (true) or bare base64 (false).
    bool pkcs10Pem = true;
    /// What is wrong with the PKCS#10 requests handed out (nothing by default).
    Pkcs10Flaw pkcs10Flaw = Pkcs10Flaw::None;
    /// Pre-seeded service requests.
    std::vector<ServiceRequestSeed> serviceRequests;
};

/// What the server knows about one request (a copy, for tests and the console).
struct RequestInfo
{
    std::string reqId;
    std::string userId;
    std::string loginPass;
    std::string cif;
    std::string certType;
    std::string system;
    bool forceCreate = false;
    bool seeded = false;
    std::vector<std::string> states;
    std::vector<std::pair<std::string, std::string>> userData;
    int getReqCount = 0;
    std::string lastState;
    std::string pkcs10;
    bool cancelled = false;
    int cancelCount = 0;
};

/// The answer to one request body.
struct ServiceAnswer
{
    std::string command; ///< SubType of the request ("" when unreadable)
    std::string body;    ///< the TIVRA answer, UTF-8 XML
};

/// The MSS service: not thread-safe; the server serialises calls.
class MssService
{
public:
    explicit MssService(ServiceSettings settings = {});

    /// Handles one request body received at time `now`.
    ServiceAnswer Handle(const std::string& body, std::chrono::steady_clock::time_point now);

    /// A status "error" answer for `command` with the code and message.
    static std::string ErrorAnswer(const std::string& command, int code,
                                   const std::string& message);

    /// Reads the SubType of a request body without handling it ("" when unreadable).
    static std::string CommandOf(const std::string& body);

    void Seed(const ServiceRequestSeed& seed);
    /// Replaces the walk of a known request; false when unknown.
    bool SetRequestStates(const std::string& reqId, std::vector<std::string> states);
    std::optional<RequestInfo> Find(const std::string& reqId) const;
    std::vector<RequestInfo> Requests() const;

private:
    struct ParsedRequest;
    struct Request
    {
        RequestInfo info;
        std::chrono::steady_clock::time_point created;
        std::string email;
        int errorCode = 0;
        std::string errorMessage;
    };

    std::string HandlePutReq(ParsedRequest& request);
    std::string HandleGetReq(ParsedRequest& request, std::chrono::steady_clock::time_point now);
    std::string HandleCancelReq(ParsedRequest& request);
    std::string NewRequestId();

    ServiceSettings m_settings;
    std::map<std::string, Request> m_requests;
    std::vector<std::string> m_activatedCifs;
    uint64_t m_nextRequest = 100001;
};

} // namespace msssim

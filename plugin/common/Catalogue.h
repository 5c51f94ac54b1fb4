// The plug-in's message catalogue (Czech and English) and the plug-in language.
//
// Each text has a Czech identifier; the English text sits at that identifier + 1000. Texts are
// UTF-8 and loaded at the moment they are needed, so a language change applies to all later texts.
#pragma once

#include "plugin/common/FormatArgs.h"

#include <span>
#include <string>

namespace quendel {

/// Plug-in languages (the index of the generator names as well).
constexpr int PLUGIN_LANG_CZECH = 0;
constexpr int PLUGIN_LANG_ENGLISH = 1;

/// The process-wide plug-in language: 0 Czech (at load), 1 English.
int PluginLanguage();
void SetPluginLanguage(int language);
/// Applies a DEF_LANGDLL_CODE value: "EN"/"en" select English, "CZ"/"cz"/"CS"/"cs" Czech, any
/// other value (compared exactly) keeps the language. Returns whether the value was recognised.
bool SelectPluginLanguage(const std::string& code);
/// The language code sent to the server: "cs" for Czech, "en" for English.
const char* PluginLanguageCode();

/// Loads identifier `baseId` + 1000 x PluginLanguage(); the empty text when there is none. The
/// thread's last platform error is kept unchanged.
std::string LoadPluginString(unsigned baseId);
/// Loads the text for one language explicitly (0 Czech, 1 English).
std::string LoadPluginStringIn(unsigned baseId, int language);

/// LoadPluginString used as a printf format for `args`; an empty text gives the empty result; the
/// result is cut to at most 2047 bytes (never inside a UTF-8 sequence).
std::string FormatPluginString(unsigned baseId, std::span<const TFormatArg> args);

template <typename... Args> std::string FormatPluginString(unsigned baseId, const Args&... args)
{
    const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(0)};
    return FormatPluginString(baseId, std::span<const TFormatArg>(list, sizeof...(Args)));
}

/// The base identifier of the text for result code `code` (101..199).
constexpr unsigned ResultCodeTextId(int code)
{
    return 32700u + static_cast<unsigned>(code);
}

// Base (Czech) identifiers of the texts that the flows use.
constexpr unsigned IDS_ERROR_FIRST = 32800; ///< "error 0", end marker, never shown
constexpr unsigned IDS_ERROR_LAST = 32900;  ///< "error last", end marker, never shown
constexpr unsigned IDS_FOR_HELPDESK = 33002;
constexpr unsigned IDS_ERROR_CODE = 33003;
constexpr unsigned IDS_CANCEL_BUTTON = 33006;
constexpr unsigned IDS_PROCESSING_TITLE = 33012;
constexpr unsigned IDS_STATUS_SENDING = 33013;
constexpr unsigned IDS_STATUS_CONNECTING = 33014;
constexpr unsigned IDS_STATE_ERROR = 33015;
constexpr unsigned IDS_ACTIVATION_CODES = 33017;
constexpr unsigned IDS_USER_ID = 33018;
constexpr unsigned IDS_ONE_TIME_PASSWORD = 33019;
constexpr unsigned IDS_STATUS_IN_PROGRESS = 33021;
constexpr unsigned IDS_STATE_WAIT_FOR_PUBLIC_KEY = 33022;
constexpr unsigned IDS_STATE_WAIT_FOR_SIGN_REQUEST = 33023;
constexpr unsigned IDS_STATE_WAIT_FOR_CA_ID = 33024;
constexpr unsigned IDS_STATE_WAIT_FOR_CERT = 33025;
constexpr unsigned IDS_STATE_EXECUTED_OK = 33026;
constexpr unsigned IDS_ASK_CONTINUE_POLLING = 33027;
constexpr unsigned IDS_ASK_CANCEL_AGAIN = 33028;
constexpr unsigned IDS_CANCEL_DONE = 33029;
constexpr unsigned IDS_ASK_REPEATED_ACTIVATION = 33031;
constexpr unsigned IDS_CANCEL_ACTIVATION_BUTTON = 33032;
constexpr unsigned IDS_CONFIRM_SECURITY_ID = 33033;
constexpr unsigned IDS_ENTER_CODES = 33034;
constexpr unsigned IDS_ASK_END_PROCESSING = 33035;
constexpr unsigned IDS_REQUEST_NUMBER_TITLE = 33036;
constexpr unsigned IDS_REQUEST_NUMBER_PROMPT = 33037;
constexpr unsigned IDS_REACTIVATION_NOT_READY = 33038;
// Reasons for refusing the PKCS#10 request of the server (shown with result code 122).
constexpr unsigned IDS_PKCS10_NOT_DECODABLE = 33040;
constexpr unsigned IDS_PKCS10_NOT_A_REQUEST = 33041;
constexpr unsigned IDS_PKCS10_BAD_SIGNATURE = 33042;
constexpr unsigned IDS_PKCS10_WEAK_KEY = 33043; ///< %s: the key, e.g. "RSA 1024 bits"
/// The cause of a failed exchange that its message cannot name: the operator refused the
/// server's certificate.
constexpr unsigned IDS_CAUSE_CERTIFICATE_REFUSED = 33044;
constexpr unsigned IDS_PKCS10_RSA_EXPONENT = 33045;   ///< %s: the exponent, e.g. "e=1"
constexpr unsigned IDS_PKCS10_EXPLICIT_CURVE = 33046;
/// Follows a refusal of the signed request: %s names the MSS request that stays on the server.
constexpr unsigned IDS_PKCS10_REQUEST_STAYS = 33047;

} // namespace quendel

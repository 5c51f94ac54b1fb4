/*
 * Holds every text the connection check shows, in Czech and English, and looks them up by
 * TCheckText. kTexts has one row per TCheckText value, placed so that a value's number is also its
 * row index. RowsInOrder proves this at compile time, which lets CheckText index the table
 * directly instead of searching it. FormatCheckText then fills the numbered placeholders {1} to
 * {9} of the chosen text with the caller's arguments, in order. The table is constexpr and holds
 * only pointers to string literals, so nothing is built at run time.
 */
#include "check/CheckTexts.h"

#include <iterator>

namespace quendel::check {

namespace {

// Pairs a text's id with its two translations. Only RowsInOrder reads the id, to check the row's
// position; CheckText uses the translations alone.
struct TTextPair
{
    // Must equal this row's index in kTexts, or the static_assert below fails the build.
    TCheckText id;
    // The text CheckText returns whenever the language is not CHECK_LANG_ENGLISH.
    const char* czech;
    // Both translations of a row should use the same placeholders, since callers pass one argument
    // list whichever language is chosen.
    const char* english;
};

// One row per text; the rows follow the order of TCheckText.
constexpr TTextPair kTexts[] = {
    {TCheckText::StepConfiguration, "Konfigurace", "Configuration"},
    {TCheckText::StepResolve, "Překlad jména serveru", "Server name resolution"},
    {TCheckText::StepProxy, "Proxy", "Proxy"},
    {TCheckText::StepTcp, "Spojení TCP", "TCP connection"},
    {TCheckText::StepTls, "TLS", "TLS"},
    {TCheckText::StepClientCertificate, "Klientský certifikát", "Client certificate"},
    {TCheckText::StepHttp, "HTTP", "HTTP"},
    {TCheckText::StepApplication, "Server MSS", "MSS server"},
    {TCheckText::StepClock, "Hodiny", "Clock"},

    {TCheckText::ReportTitle, "Kontrola spojení se serverem MSS", "Connection check of the MSS server"},
    {TCheckText::SettingToChange, "Co změnit", "What to change"},
    {TCheckText::SummaryPassed, "Výsledek: všechny kroky v pořádku.", "Result: every step passed."},
    {TCheckText::SummaryWarnings, "Výsledek: bez chyb, varování: {1}.",
     "Result: no step failed, warnings: {1}."},
    {TCheckText::SummaryFailed, "Výsledek: chybné kroky: {1}, varování: {2}.",
     "Result: steps failed: {1}, warnings: {2}."},

    {TCheckText::FileRead, "nalezen, soubor INI, {1} B", "found, INI file, {1} bytes"},
    {TCheckText::FileMissing, "nenalezen", "not found"},
    {TCheckText::FileNotRegular, "není obyčejný soubor (nečte se)",
     "not a regular file (not read)"},
    {TCheckText::FileTooLarge, "příliš velký (nečte se)", "too large (not read)"},
    {TCheckText::FileUnreadable, "nelze přečíst", "cannot be read"},
    {TCheckText::HostFile, "Konfigurační soubor hostitele {1}: {2}", "Host configuration file {1}: {2}"},
    {TCheckText::SharedFile, "Sdílený soubor {1}: {2}", "Shared file {1}: {2}"},
    {TCheckText::ConfigRead, "Nastavení přečtena.", "Settings read."},
    {TCheckText::HostFileNotRead,
     "Konfigurační soubor hostitele {1} nelze přečíst: zásuvný modul z něj nepřečte nic.",
     "The host configuration file {1} cannot be read: the plug-in reads nothing from it."},
    {TCheckText::ValueUrl, "URL: {1}", "URL: {1}"},
    {TCheckText::ValueTimeout, "TIMEOUT: {1} s", "TIMEOUT: {1} s"},
    {TCheckText::ValueCaFile, "CAFILE: {1}", "CAFILE: {1}"},
    {TCheckText::ValueCaSystem, "CAFILE: není (úložiště certifikátů systému)",
     "CAFILE: none (the system's certificate store)"},
    {TCheckText::ValueProxySystem, "Proxy: nastavení systému, {1} z proměnné {2}",
     "Proxy: system settings, {1} from the variable {2}"},
    {TCheckText::ValueProxySystemNone, "Proxy: nastavení systému, žádná proxy",
     "Proxy: system settings, no proxy"},
    {TCheckText::ValueProxyDirect, "Proxy: žádná, přímé spojení", "Proxy: none, direct connection"},
    {TCheckText::ValueProxyNamed, "Proxy: {1} (PROXYUSER: {2})", "Proxy: {1} (PROXYUSER: {2})"},
    {TCheckText::ValueClientCertificate, "Klientský certifikát: {1}", "Client certificate: {1}"},
    {TCheckText::ValueNone, "není", "none"},
    {TCheckText::ValueIgnoreErrors, "OPT_IGNORE_INETSECURITY_ERRS: {1}",
     "OPT_IGNORE_INETSECURITY_ERRS: {1}"},
    {TCheckText::UrlEmpty, "Adresa serveru MSS není nastavena.", "The MSS server's URL is not set."},
    {TCheckText::UrlInvalid, "Adresa serveru MSS '{1}' není platné URL s http nebo https.",
     "The MSS server's URL '{1}' is not a valid http or https URL."},
    {TCheckText::UrlNotEncrypted, "Adresa serveru MSS používá http: spojení není šifrované.",
     "The MSS server's URL uses http: the connection is not encrypted."},
    {TCheckText::CaFileUnusable, "Soubor CAFILE '{1}' nelze přečíst nebo neobsahuje certifikát PEM.",
     "The CAFILE '{1}' cannot be read or holds no PEM certificate."},

    {TCheckText::ResolvedAddresses, "{1}: {2}", "{1}: {2}"},
    {TCheckText::AddressLiteral, "{1} je adresa, nepřekládá se.", "{1} is an address, nothing to resolve."},
    {TCheckText::ResolveFailed, "Jméno {1} nelze přeložit: {2}", "The name {1} cannot be resolved: {2}"},
    {TCheckText::ResolvedByProxy, "Jméno {1} zde nelze přeložit ({2}); překládá ho proxy.",
     "The name {1} cannot be resolved here ({2}); the proxy resolves it."},

    {TCheckText::ProxyNotUsed, "Proxy se nepoužívá.", "No proxy is used."},
    {TCheckText::ProxyUnreachable, "Proxy {1} není dostupná: {2}", "The proxy {1} cannot be reached: {2}"},
    {TCheckText::ProxyTunnelAccepted, "Proxy {1} je dostupná a tunel k {2} přijala.",
     "The proxy {1} is reachable and accepted the tunnel to {2}."},
    {TCheckText::ProxyWantsLogin, "Proxy {1} vyžaduje přihlášení (407) a žádné není nastaveno.",
     "The proxy {1} requires a login (407) and none is set."},
    {TCheckText::ProxyRefusedLogin, "Proxy {1} odmítla přihlášení uživatele '{2}' (407).",
     "The proxy {1} refused the login of user '{2}' (407)."},
    {TCheckText::ProxyRefusedTunnel, "Proxy {1} odmítla tunel k {2}: status {3}.",
     "The proxy {1} refused the tunnel to {2}: status {3}."},
    {TCheckText::ProxyNotTried, "Proxy {1} je dostupná; tunel nebyl zkoušen.",
     "The proxy {1} is reachable; the tunnel was not tried."},

    {TCheckText::TcpConnected, "Spojení s {1} navázáno.", "Connected to {1}."},
    {TCheckText::TcpRefused, "Na {1} nikdo nenaslouchá (spojení odmítnuto).",
     "Nothing listens at {1} (connection refused)."},
    {TCheckText::TcpTimedOut, "{1} neodpověděl do {2} s.", "{1} did not answer within {2} s."},
    {TCheckText::TcpFailed, "Spojení s {1} se nezdařilo: {2}", "The connection to {1} failed: {2}"},
    {TCheckText::TcpThroughProxy, "Proxy navázala spojení s {1}.", "The proxy connected to {1}."},
    {TCheckText::TcpProxyCannotReach, "Proxy se k {1} nepřipojila: status {2}.",
     "The proxy could not connect to {1}: status {2}."},

    {TCheckText::TlsNotUsed, "Spojení nepoužívá TLS (http).", "The connection does not use TLS (http)."},
    {TCheckText::TlsOk, "{1}, šifra {2}; jméno {3} odpovídá certifikátu.",
     "{1}, cipher {2}; the name {3} matches the certificate."},
    {TCheckText::TlsChainCaFile, "Řetězec ověřen proti CAFILE {1}.", "Chain verified against CAFILE {1}."},
    {TCheckText::TlsChainSystem, "Řetězec ověřen proti úložišti certifikátů systému.",
     "Chain verified against the system's certificate store."},
    {TCheckText::TlsUnknownCa, "Certifikát serveru nelze ověřit proti {1}: vydala ho neznámá autorita.",
     "The server certificate does not verify against {1}: an unknown authority issued it."},
    {TCheckText::TlsWrongName, "Certifikát serveru nepatří jménu {1} z URL.",
     "The server certificate is not for the name {1} of the URL."},
    {TCheckText::TlsDates, "Certifikát serveru je prošlý nebo ještě neplatí (platnost {1} - {2}).",
     "The server certificate has expired or is not yet valid (valid {1} - {2})."},
    {TCheckText::TlsOtherDefect, "Certifikát serveru je neplatný.", "The server certificate is not valid."},
    {TCheckText::TlsIgnoredByOption,
     "OPT_IGNORE_INETSECURITY_ERRS=1: zásuvný modul tuto chybu přejde bez dotazu a spojení není "
     "chráněno proti podvržení serveru.",
     "OPT_IGNORE_INETSECURITY_ERRS=1: the plug-in passes over this failure without asking, and the "
     "connection is not protected against a false server."},
    {TCheckText::TlsOperatorWouldBeAsked,
     "Zásuvný modul by se při každém spojení ptal operátora, zda certifikát přijmout.",
     "The plug-in would ask the operator at every connection whether to accept the certificate."},
    {TCheckText::TlsExpiresSoon, "Certifikát serveru vyprší {1} (za {2} dní).",
     "The server certificate expires on {1} (in {2} days)."},
    {TCheckText::TlsHandshakeFailed, "Navázání TLS se nezdařilo: {1}", "The TLS handshake failed: {1}"},
    {TCheckText::TlsCertificateSubject, "Subjekt: {1}", "Subject: {1}"},
    {TCheckText::TlsCertificateIssuer, "Vydavatel: {1}", "Issuer: {1}"},
    {TCheckText::TlsCertificateValidity, "Platnost: {1} - {2}", "Valid: {1} - {2}"},
    {TCheckText::TlsCertificateFingerprint, "Otisk SHA-256: {1}", "SHA-256 fingerprint: {1}"},
    {TCheckText::SettingServerCertificate, "certifikát serveru (správce serveru)",
     "the server certificate (the server's administrator)"},
    {TCheckText::SettingClock, "hodiny tohoto počítače", "the clock of this computer"},
    {TCheckText::SettingClientCertificate, "certifikát operátora (--cert, --key)",
     "the operator certificate (--cert, --key)"},

    {TCheckText::ClientNoneNotAsked, "Žádný není nastaven a server o něj nežádá.",
     "None is set and the server does not ask for one."},
    {TCheckText::ClientNotAsked, "{1} je v pořádku; server o klientský certifikát nežádá.",
     "{1} is fine; the server does not ask for a client certificate."},
    {TCheckText::ClientAccepted, "Server certifikát {1} přijal.", "The server accepted the certificate {1}."},
    {TCheckText::ClientMissing, "Server vyžaduje klientský certifikát a žádný není nastaven.",
     "The server requires a client certificate and none is set."},
    {TCheckText::ClientRefused, "Server certifikát {1} nepřijal: {2}",
     "The server did not accept the certificate {1}: {2}"},
    {TCheckText::ClientCannotLoad, "Certifikát {1} nelze načíst (PEM).",
     "The certificate {1} cannot be loaded (PEM)."},
    {TCheckText::ClientKeyCannotLoad, "Klíč {1} nelze načíst (PEM, bez hesla).",
     "The key {1} cannot be loaded (PEM, without a passphrase)."},
    {TCheckText::ClientKeyMismatch, "Klíč {1} nepatří k certifikátu {2}.",
     "The key {1} does not belong to the certificate {2}."},
    {TCheckText::ClientNotValid, "Certifikát {1} není platný (platnost {2} - {3}).",
     "The certificate {1} is not valid (valid {2} - {3})."},

    {TCheckText::HttpStatusOk, "Status {1}, typ obsahu {2}.", "Status {1}, content type {2}."},
    {TCheckText::HttpLoginAccepted, "Server přijal přihlášení uživatele '{1}'.",
     "The server accepted the login of user '{1}'."},
    {TCheckText::HttpWantsLogin, "Server vyžaduje přihlášení (401) a SERVERUSER není nastaven.",
     "The server requires a login (401) and SERVERUSER is not set."},
    {TCheckText::HttpRefusedLogin, "Server odmítl přihlášení uživatele '{1}' (401).",
     "The server refused the login of user '{1}' (401)."},
    {TCheckText::HttpNotFound, "Na cestě {1} serveru nic není (404).", "There is nothing at the path {1} of the server (404)."},
    {TCheckText::HttpStatusFailed, "Server odpověděl statusem {1}.", "The server answered with status {1}."},
    {TCheckText::HttpContentTypeOdd, "Typ obsahu odpovědi je '{1}'; server MSS odpovídá text/xml.",
     "The answer's content type is '{1}'; an MSS server answers text/xml."},

    {TCheckText::AppServerAnswered, "Server odpověděl vlastní chybou {1}.",
     "The server answered with its own error {1}."},
    {TCheckText::AppNoError, "Server ohlásil stav '{1}' místo chyby.",
     "The server reported the state '{1}' instead of an error."},
    {TCheckText::AppQuestion, "Dotaz: GetReq na žádost {1}, která nemůže existovat.",
     "Asked: GetReq for the request {1}, which cannot exist."},
    {TCheckText::AppNotMss, "Na adrese neodpovídá server MSS: {1}", "What answers at the URL is not an MSS server: {1}"},
    {TCheckText::AppExchangeFailed, "Výměna GetReq se nezdařila: {1}", "The GetReq exchange failed: {1}"},

    {TCheckText::ClockOk, "Čas serveru {1}, rozdíl {2} s.", "Server time {1}, difference {2} s."},
    {TCheckText::ClockOff,
     "Čas serveru {1} se od času tohoto počítače liší o {2} min (povoleno 5 min).",
     "The server time {1} differs from this computer's by {2} min (5 min allowed)."},
    {TCheckText::ClockNoDate, "Server neposlal hlavičku Date; hodiny nelze porovnat.",
     "The server sent no Date header; the clocks cannot be compared."},

    {TCheckText::NotRunEarlierFailure, "Neprovedeno: předchozí krok selhal.",
     "Not run: an earlier step failed."},
};

// True only when every row i holds the TCheckText whose value is i, and the row count equals
// NotRunEarlierFailure's value plus one. A value added to TCheckText after NotRunEarlierFailure
// would therefore need this bound changed as well as a new row.
constexpr bool RowsInOrder()
{
    // A row out of place shifts or breaks the match from that index on, so the first mismatch
    // makes this false: swapping the StepTls and StepHttp rows fails at index 4.
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<size_t>(kTexts[i].id) != i)
            return false;
    }
    // Matching ids alone would not catch a table that stops early; comparing the count covers that
    // case.
    return std::size(kTexts) == static_cast<size_t>(TCheckText::NotRunEarlierFailure) + 1;
}
// A misordered or incomplete table becomes a build error instead of wrong texts at run time.
static_assert(RowsInOrder(), "one row per text, in the order of TCheckText");

} // namespace

// The returned pointer is to a string literal in the constant table; it stays valid for the whole
// program and is never freed.
const char* CheckText(TCheckText text, int language)
{
    // text must be a TCheckText enumerator: its value is used as the row index with no range
    // check, and the static_assert guarantees it selects the row with that id.
    const TTextPair& row = kTexts[static_cast<size_t>(text)];
    // -1, meaning no language chosen, also gets the Czech text.
    return language == CHECK_LANG_ENGLISH ? row.english : row.czech;
}

// Arguments are used by position: the first fills {1}, the second {2}, up to {9}.
std::string FormatCheckText(TCheckText text, int language,
                            std::initializer_list<std::string> arguments)
{
    // Copied into a std::string so its length is known for the bound checks below.
    const std::string pattern = CheckText(text, language);
    std::string result;
    // Walks the pattern one byte at a time, consuming each placeholder as one three-byte group.
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder is exactly an opening brace, one digit from 1 to 9 and a closing brace,
        // all inside the pattern. "{0}", "{10}" or a brace too near the end is copied literally,
        // and the test i + 2 < size keeps pattern[i + 2] in range.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            // Maps digit '1' to argument 0: "{2}" with arguments {"3", "1"} gives index 1 and
            // inserts "1".
            const size_t index = static_cast<size_t>(pattern[i + 1] - '1');
            // A placeholder with no matching argument is dropped, not left in the text:
            // SummaryWarnings in English with no arguments yields "Result: no step failed,
            // warnings: .".
            if (index < arguments.size())
                result += *(arguments.begin() + index);
            // Skips the digit and the closing brace; the loop's own increment then moves past the
            // group.
            i += 2;
        } else {
            // Every other byte, non-ASCII ones included, is copied as it is. Inserted arguments go
            // straight to the result and are never scanned, so an argument containing "{1}" stays
            // literal.
            result += pattern[i];
        }
    }
    // A pattern without placeholders comes back unchanged, whatever arguments were passed.
    return result;
}

} // namespace quendel::check

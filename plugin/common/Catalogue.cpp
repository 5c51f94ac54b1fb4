/*
 * Keeps the plug-in's Czech and English texts in one constant table sorted by identifier, checked
 * at compile time, and finds a text by binary search. The process-wide language is an atomic value
 * that the setter keeps at 0 or 1. Each load adds 1000 times that value to the Czech identifier,
 * so a text follows the language in force at the moment it is loaded. Formatting loads the text
 * for the current language, uses it as a printf format and cuts the result to MAX_FORMATTED bytes.
 */
#include "plugin/common/Catalogue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

namespace quendel {

namespace {

// One table row: the identifier (the Czech base, or base + 1000 for English) and its UTF-8 text.
struct TCatalogueEntry
{
    unsigned id;
    // A view of a string literal, so Lookup can return it without copying and LoadPluginStringIn
    // copies it into a std::string.
    std::string_view text;
};

// Czech at the base identifier, English at base + 1000. Sorted by identifier.
constexpr TCatalogueEntry CATALOGUE[] = {
    // Texts for result codes: 32700 + code.
    {32800, "error 0"},
    {32802, "Přerušeno uživatelem"},
    {32809, "Zvolenou žádost se nepodařilo načíst."},
    {32813, "Chybná konfigurace aplikace"},
    {32819, "Neplatná konfigurace."},
    {32820, "Chyba komunikace se serverem MSS"},
    {32821, "Chyba při zpracování požadavku.\n\nOdpověď serveru:\n%s"},
    {32822, "Chyba při zpracování požadavku.\n\n%s"},
    {32823, "Požadované vstupní data nejsou zadána"},
    {32830, "wininet"},
    {32831, "Chyba při připojení k Internetu."},
    {32832, "Nepodařilo se připojit k síti Internet."},
    {32833, "Připojení k serveru '%s:%i' se nezdařilo."},
    {32834, "Soubor '%s' se na serveru '%s' nepodařilo najít nebo spustit."},
    {32835, "Zaslání dat serveru '%s' se nezdařilo.\nMožné příčiny:\n"
            "1. Chybná konfigurace připojení k internetu.\n"
            "2. Certifikát operátora má prošlou platnost.\n"
            "3. Chybí privátní klíč k certifikátu (např. vyjmutá čipová karta ze čtečky)."},
    {32836, "Při načítání dat ze serveru '%s' došlo k chybě."},
    {32837, "Server vyžaduje autentizaci certifikátem."},
    {32838, "Při inicializaci knihovny wininet.dll nastala chyba.\nMožné příčiny:\n"
            "1. Připojení k Internetu není v pořádku.\n"
            "2. Špatně nastavené parametry připojení v prohlížeči Internet Explorer."},
    {32839, "Špatně zadané URL '%s' na server CA v konfiguračním souboru."},
    {32840, "Připojení k serveru '%s:%i' se nezdařilo. Http status %d"},
    {32841, "Žádost neexistuje."},
    {32900, "error last"},
    // Dialogs, questions, status and state lines.
    {33002, "Pro odborníky"},
    {33003, "Kód zprávy"},
    {33006, "&Storno"},
    {33012, "Zpracování požadavku"},
    {33013, "Odesílám žádost o aktivaci Kavisto ke zpracování..."},
    {33014, "Probíhá spojení s MSS serverem..."},
    {33015, "Chyba"},
    {33017, "Aktivační údaje"},
    {33018, "ID uživatele"},
    {33019, "Jednorázové heslo"},
    {33021, "probíhá zpracování žádosti ..."},
    {33022, "čeká se na vygenerování klíčů a zaslání veřejného klíče ..."},
    {33023, "čeká se na podpis žádosti o certifikát ..."},
    {33024, "žádost je vygenerována. Čeká se na vložení ID žádosti, pod kterým bude evidována "
            "na CA ..."},
    {33025, "žádost je již odslána na CA a čeká na dohrání certifikátu na MSS ..."},
    {33026, "certifikát je vložen na MSS a připraven k použití"},
    {33027, "Přejete si pokračovat ve zpracování aktivace aplikace Kavisto?\n\nPokud zpracování "
            "žádosti ukončíte, žádost nebude vytvořena a aplikace Kavisto nebude aktivována."},
    {33028, "Žádost %s se nepodařilo stornovat.\n\nPřejete si znovu odeslat žádost o "
            "stornování?"},
    {33029, "Žádost %s byla úpěšně stornována."},
    {33031, "Aplikace Kavisto je již pro hodnotu CIF %s aktivována. Opravdu si přejete provést "
            "aktivaci pro CIF %s?\n\n%s"},
    {33032, "Stornovat aktivaci Kavisto"},
    {33033, "Potvrzuji zadání bezpečnostního identifikátoru zobrazeného na displeji mobilního "
            "zařízení do CRM."},
    {33034, "Výše zobrazené aktivační údaje zadejte v mobilním zařízení žadatele."},
    {33035, "Přejete si ukončit zpracování aktivace aplikace Kavisto?\n\nPokud zpracování "
            "žádosti ukončíte, žádost nebude vytvořena a aplikace Kavisto nebude aktivována."},
    {33036, "Zadejte číslo servisního požadavku"},
    {33037, "Zadejte číslo servisního požadavku pro reaktivaci aplikace"},
    {33038, "Žádost o reaktivaci %s nebyla doposud zpracována, kontaktujte klienta."},
    {33040, "Žádost o certifikát od serveru MSS nelze dekódovat: není to žádost PKCS#10 v "
            "kódování base64."},
    {33041, "Data od serveru MSS nejsou žádost o certifikát PKCS#10."},
    {33042, "Podpis žádosti o certifikát od serveru MSS nesouhlasí s jejím klíčem, žádost "
            "nedokládá, že klíč drží mobilní zařízení."},
    {33043, "Klíč žádosti o certifikát od serveru MSS nevyhovuje (%s). Požaduje se RSA "
            "alespoň 2048 bitů nebo EC P-256 či silnější."},
    {33044, "Příčina: operátor odmítl certifikát serveru."},

    // English.
    {33800, "error 0"},
    {33802, "Aborted by the user"},
    {33809, "The selected request could not be read."},
    {33813, "Error in configuration"},
    {33819, "Error while reading configuration"},
    {33820, "Communication with the MSS server failed"},
    {33821, "An error occurred while processing request.\n\nServer response:\n%s."},
    {33822, "An error occurred while processing request.\n\n%s"},
    {33823, "Required input data are not present"},
    {33830, "wininet"},
    {33831, "Error in connection to Internet."},
    {33832, "Connection to the Internet network failed."},
    {33833, "Connection to server '%s:%i' failed."},
    {33834, "File '%s' finding or launch failed on the server '%s'."},
    {33835, "Data upload to the server '%s' failed.\nPossible causes:\n"
            "1. Wrong configuration of Internet connection.\n"
            "2. Validity of operator certificate expired.\n"
            "3. Private key for certificate is missing (for example, the smart card is removed "
            "from the reader)."},
    {33836, "Error occurred in data downloading from the server '%s'."},
    {33837, "Server requires authentication by the operator certificate, log in through the "
            "menu \"Application Setup/Log in the Operator\"."},
    {33838, "Error occurred in the wininet.dll library initialisation.\nPossible causes:\n"
            "1. Internet connection is not right.\n"
            "2. Connection parameters are wrongly set in the Internet Explorer browser."},
    {33839, "Erroneously entered URL '%s' to the CA server in the configuration file."},
    {33840, "Connection to server '%s:%i' failed with http status %d"},
    {33841, "Request does not exists."},
    {33900, "error last"},
    {34002, "For heldesk"},
    {34003, "Error code"},
    {34006, "&Cancel"},
    {34012, "Processing"},
    {34013, "Sending the application..."},
    {34014, "Communication with server MSS in progress..."},
    {34015, "Error"},
    {34017, "Activation codes"},
    {34018, "User ID"},
    {34019, "One-time password"},
    {34021, "Request in progress ..."},
    // The state texts say in English what the Czech ones say (the operator reads them while
    // the request is followed).
    {34022, "waiting for the keys to be generated and the public key to be sent ..."},
    {34023, "waiting for the certificate request to be signed ..."},
    {34024, "the request is generated. Waiting for the request ID under which the CA will "
            "register it ..."},
    {34025, "the request has been sent to the CA; waiting for the certificate to be loaded on "
            "the MSS ..."},
    {34026, "the certificate is on the MSS and ready for use"},
    {34027, "Do you want to continue in processing of activation Kavisto?"},
    {34028, "An error occurred while canceling your request %s.\n\nDo you want to try this "
            "again?"},
    {34029, "The request %s has been successfully canceled."},
    {34031, "Kavisto is already activated for CIF %s. Are you sure to activate application for "
            "CIF %s?\n\n%s"},
    {34032, "Cancel application"},
    {34033, "I confirm entering the security identifier displayed on the mobile device into CRM."},
    {34034, "Enter activation codes displayed above in mobile device of the applicant."},
    {34035, "Do you want to cancel request processing?"},
    {34036, "Type the service request number"},
    {34037, "Type the service request number to reactivate"},
    {34038, "Application for reactivation %s has not been received yet, contact your client."},
    {34040, "The certificate request from the MSS server cannot be decoded: it is not a PKCS#10 "
            "request in base64."},
    {34041, "The data from the MSS server are not a PKCS#10 certificate request."},
    {34042, "The signature of the certificate request from the MSS server does not match its "
            "key, so the request does not prove that the mobile device holds the key."},
    {34043, "The key of the certificate request from the MSS server is not acceptable (%s). RSA "
            "of at least 2048 bits or EC P-256 or stronger is required."},
    {34044, "Cause: the operator refused the server's certificate."},
};

// Checks at compile time that each identifier is strictly greater than the one before, which rules
// out both disorder and duplicates; Lookup's binary search needs this order.
constexpr bool IsSorted()
{
    for (std::size_t i = 1; i < std::size(CATALOGUE); ++i)
        if (CATALOGUE[i - 1].id >= CATALOGUE[i].id)
            return false;
    return true;
}
// An entry added out of order, or an identifier entered twice, stops the build here instead of
// making some texts unreachable at run time.
static_assert(IsSorted(), "catalogue identifiers must be sorted and unique");

// Byte limit of a formatted text, the 2047 bytes the header gives for FormatPluginString.
constexpr std::size_t MAX_FORMATTED = 2047;

// Shared by all threads without a lock; only SetPluginLanguage writes it, so it holds only 0 or 1,
// and it starts at Czech.
std::atomic<int> g_language{PLUGIN_LANG_CZECH};

// Returns the text stored under exactly this identifier, or an empty view when the table has none.
std::string_view Lookup(unsigned id)
{
    const auto* end = std::end(CATALOGUE);
    // lower_bound finds the first entry whose identifier is not below id; for 32801, which has no
    // entry, it stops at 32802.
    const auto* it =
        std::lower_bound(std::begin(CATALOGUE), end, id,
                         [](const TCatalogueEntry& e, unsigned v) { return e.id < v; });
    // The equality check turns that near miss into the empty view, and so does an id above the
    // last entry, 34044, where the search returns end.
    return (it != end && it->id == id) ? it->text : std::string_view();
}

} // namespace

// Returns the language as last stored by any thread; every text loaded afterwards uses this value.
int PluginLanguage()
{
    return g_language.load();
}

void SetPluginLanguage(int language)
{
    // Any value other than PLUGIN_LANG_ENGLISH, such as 2 or -1, selects Czech, so
    // LoadPluginString never offsets by more than 1000.
    g_language.store(language == PLUGIN_LANG_ENGLISH ? PLUGIN_LANG_ENGLISH : PLUGIN_LANG_CZECH);
}

// Maps a configuration code to a language by exact comparison, so "En" or " en" is not recognised.
bool SelectPluginLanguage(const std::string& code)
{
    if (code == "EN" || code == "en") {
        SetPluginLanguage(PLUGIN_LANG_ENGLISH);
        return true;
    }
    // Czech is accepted as "CZ" or "CS", in all upper or all lower case only.
    if (code == "CZ" || code == "cz" || code == "CS" || code == "cs") {
        SetPluginLanguage(PLUGIN_LANG_CZECH);
        return true;
    }
    // An unrecognised code leaves the stored language as it was, and the false result lets the
    // caller report it.
    return false;
}

// Czech is sent as "cs" even when it was selected with "CZ" or "cz".
const char* PluginLanguageCode()
{
    return PluginLanguage() == PLUGIN_LANG_ENGLISH ? "en" : "cs";
}

// The table lives in memory, so a load never touches the thread's last platform error and an
// error detail taken afterwards still sees the failure that preceded it.
std::string LoadPluginStringIn(unsigned baseId, int language)
{
    // Example: baseId 33015 gives 33015 in Czech ("Chyba") and 34015 in English ("Error");
    // language 2 passed here gives 35015, which has no entry, so the empty string.
    return std::string(Lookup(baseId + 1000u * static_cast<unsigned>(language)));
}

// The language is read once per call, so a SetPluginLanguage on another thread takes effect from
// the next load.
std::string LoadPluginString(unsigned baseId)
{
    return LoadPluginStringIn(baseId, PluginLanguage());
}

std::string FormatPluginString(unsigned baseId, std::span<const TFormatArg> args)
{
    const std::string format = LoadPluginString(baseId);
    // A missing text returns empty at once, so an unknown identifier never produces output from
    // the arguments alone.
    if (format.empty())
        return std::string();
    // The cut to 2047 bytes never splits a UTF-8 sequence, so a long server response put into the
    // %s of text 32821 still leaves valid text.
    return CutUtf8(FormatPrintf(format, args), MAX_FORMATTED);
}

} // namespace quendel

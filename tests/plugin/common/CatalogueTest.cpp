// Checked printf formatting, UTF-8 cuts, the message catalogue and the language selection.
#include "plugin/common/Catalogue.h"
#include "platform/LastError.h"
#include "plugin/common/FormatArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quendel;

namespace {

// Sets the process-wide plugin language for a scope and restores the earlier one when destroyed,
// so a failing check cannot leak a language into later tests. Nested guards undo in reverse order,
// as in FormattedTextIsCutTo2047Bytes: the Czech guard restores English, then the English guard
// restores the saved language.
class LanguageGuard
{
public:
    explicit LanguageGuard(int language) : m_saved(PluginLanguage())
    {
        SetPluginLanguage(language);
    }
    ~LanguageGuard() { SetPluginLanguage(m_saved); }

private:
    int m_saved;
};

struct FormatRow
{
    const char* name;
    std::string format;
    std::vector<TFormatArg> args;
    std::string expected;
};

class FormatPrintfTest : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(FormatPrintfTest, FormatsLikePrintfWithCheckedArguments)
{
    const FormatRow& row = GetParam();
    // The arguments go in as a span of typed values, so FormatPrintf knows how many there are and
    // what kind each is, and can check each one against its conversion.
    EXPECT_EQ(FormatPrintf(row.format, std::span<const TFormatArg>(row.args)), row.expected);
}

const std::string kLongHost(40, 'h');

// Each conversion takes the next argument. A missing argument, or one of the wrong kind, formats
// as empty text and is still used up: "%d|%s" with "x" and 5 gives "|". A "*" takes the width or
// precision from the arguments. -1 printed with %u becomes the 32-bit value 4294967295. A trailing
// lone "%" and "%n" are copied as text, extra arguments are ignored, and UTF-8 passes through
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatPrintfTest,
    ::testing::Values(
        FormatRow{"plain", "no placeholders", {}, "no placeholders"},
        FormatRow{"percent", "100%% done", {}, "100% done"},
        FormatRow{"textAndInt",
                  "Connection to server '%s:%i' failed.",
                  {"mss.example", 443},
                  "Connection to server 'mss.example:443' failed."},
        FormatRow{"threeArgs", "'%s:%i' status %d", {"h", 8443u, 404}, "'h:8443' status 404"},
        FormatRow{"stdString", "[%s]", {std::string("abc")}, "[abc]"},
        FormatRow{"widthAndFlags",
                  "%08d|%-4s|%5.1f|%x|%X|%o|%c",
                  {42, "ab", 3.14159, 255, 255, 8, 'Z'},
                  "00000042|ab  |  3.1|ff|FF|10|Z"},
        FormatRow{"starWidth", "%*d|%.*s", {5, 42, 2, "abcdef"}, "   42|ab"},
        FormatRow{"negativeToUnsigned", "%u", {-1}, "4294967295"},
        FormatRow{"longLong", "%lld", {static_cast<long long>(1) << 40}, "1099511627776"},
        FormatRow{"missingText", "server '%s' failed", {}, "server '' failed"},
        FormatRow{"missingNumber", "'%s:%i'", {"h"}, "'h:'"},
        FormatRow{"textForNumber", "%d|%s", {"x", 5}, "|"},
        FormatRow{"numberForText", "%s", {5}, ""}, FormatRow{"unfinished", "abc %", {}, "abc %"},
        FormatRow{"writeBackNotHonoured", "a%nb", {1}, "a%nb"},
        FormatRow{"extraArgsIgnored", "%s", {"a", "b"}, "a"},
        FormatRow{"utf8", "Žádost %s byla", {"č-1"}, "Žádost č-1 byla"}),
    [](const ::testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

TEST(CutUtf8Test, CutsAtTheLimitButNeverInsideASequence)
{
    // CutUtf8 keeps at most the given number of bytes. When the next byte would continue a
    // multibyte sequence, it moves back to that sequence's first byte.
    EXPECT_EQ(CutUtf8("abcdef", 4), "abcd");
    EXPECT_EQ(CutUtf8("abc", 4), "abc");
    // "ž" is two bytes: a cut after its first byte moves before it.
    EXPECT_EQ(CutUtf8("abž", 3), "ab");
    EXPECT_EQ(CutUtf8("abž", 4), "abž");
    EXPECT_EQ(CutUtf8("€", 2), ""); // three-byte sequence
}

struct TextRow
{
    unsigned id;
    const char* czech;
    const char* english;
};

class CatalogueTextTest : public ::testing::TestWithParam<TextRow>
{
};

// English texts are stored 1000 above their Czech identifiers, so asking for Czech at id + 1000
// yields the English text. LoadPluginString uses whatever language the process currently has, and
// each guard sets that language for its block.
TEST_P(CatalogueTextTest, CzechAtTheIdentifierEnglishThousandAbove)
{
    const TextRow& row = GetParam();
    EXPECT_EQ(LoadPluginStringIn(row.id, PLUGIN_LANG_CZECH), row.czech);
    EXPECT_EQ(LoadPluginStringIn(row.id, PLUGIN_LANG_ENGLISH), row.english);
    EXPECT_EQ(LoadPluginStringIn(row.id + 1000, PLUGIN_LANG_CZECH), row.english);
    {
        LanguageGuard english(PLUGIN_LANG_ENGLISH);
        EXPECT_EQ(LoadPluginString(row.id), row.english);
    }
    {
        LanguageGuard czech(PLUGIN_LANG_CZECH);
        EXPECT_EQ(LoadPluginString(row.id), row.czech);
    }
}

// Each row pins one catalogue entry byte for byte. Placeholders such as %s and %i come back
// unformatted. Some English texts are shorter than their Czech ones, and they are checked as they
// stand.
INSTANTIATE_TEST_SUITE_P(
    Texts, CatalogueTextTest,
    ::testing::Values(
        TextRow{32802, "Přerušeno uživatelem", "Aborted by the user"},
        TextRow{32809, "Zvolenou žádost se nepodařilo načíst.",
                "The selected request could not be read."},
        TextRow{32813, "Chybná konfigurace aplikace", "Error in configuration"},
        TextRow{32819, "Neplatná konfigurace.", "Error while reading configuration"},
        TextRow{32820, "Chyba komunikace se serverem MSS",
                "Communication with the MSS server failed"},
        TextRow{32821, "Chyba při zpracování požadavku.\n\nOdpověď serveru:\n%s",
                "An error occurred while processing request.\n\nServer response:\n%s."},
        TextRow{32822, "Chyba při zpracování požadavku.\n\n%s",
                "An error occurred while processing request.\n\n%s"},
        TextRow{32823, "Požadované vstupní data nejsou zadána",
                "Required input data are not present"},
        TextRow{32830, "wininet", "wininet"},
        TextRow{32831, "Chyba při připojení k Internetu.", "Error in connection to Internet."},
        TextRow{32832, "Nepodařilo se připojit k síti Internet.",
                "Connection to the Internet network failed."},
        TextRow{32833, "Připojení k serveru '%s:%i' se nezdařilo.",
                "Connection to server '%s:%i' failed."},
        TextRow{32834, "Soubor '%s' se na serveru '%s' nepodařilo najít nebo spustit.",
                "File '%s' finding or launch failed on the server '%s'."},
        TextRow{32835,
                "Zaslání dat serveru '%s' se nezdařilo.\nMožné příčiny:\n1. Chybná konfigurace "
                "připojení k internetu.\n2. Certifikát operátora má prošlou platnost.\n3. Chybí "
                "privátní klíč k certifikátu (např. vyjmutá čipová karta ze čtečky).",
                "Data upload to the server '%s' failed.\nPossible causes:\n1. Wrong configuration "
                "of Internet connection.\n2. Validity of operator certificate expired.\n3. Private "
                "key for certificate is missing (for example, the smart card is removed from the "
                "reader)."},
        TextRow{32836, "Při načítání dat ze serveru '%s' došlo k chybě.",
                "Error occurred in data downloading from the server '%s'."},
        TextRow{32837, "Server vyžaduje autentizaci certifikátem.",
                "Server requires authentication by the operator certificate, log in through the "
                "menu \"Application Setup/Log in the Operator\"."},
        TextRow{32838,
                "Při inicializaci knihovny wininet.dll nastala chyba.\nMožné příčiny:\n1. "
                "Připojení k Internetu není v pořádku.\n2. Špatně nastavené parametry připojení v "
                "prohlížeči Internet Explorer.",
                "Error occurred in the wininet.dll library initialisation.\nPossible causes:\n1. "
                "Internet connection is not right.\n2. Connection parameters are wrongly set in "
                "the Internet Explorer browser."},
        TextRow{32839, "Špatně zadané URL '%s' na server CA v konfiguračním souboru.",
                "Erroneously entered URL '%s' to the CA server in the configuration file."},
        TextRow{32840, "Připojení k serveru '%s:%i' se nezdařilo. Http status %d",
                "Connection to server '%s:%i' failed with http status %d"},
        TextRow{32841, "Žádost neexistuje.", "Request does not exists."},
        TextRow{33002, "Pro odborníky", "For heldesk"}, TextRow{33003, "Kód zprávy", "Error code"},
        TextRow{33006, "&Storno", "&Cancel"}, TextRow{33012, "Zpracování požadavku", "Processing"},
        TextRow{33013, "Odesílám žádost o aktivaci Kavisto ke zpracování...",
                "Sending the application..."},
        TextRow{33014, "Probíhá spojení s MSS serverem...",
                "Communication with server MSS in progress..."},
        TextRow{33015, "Chyba", "Error"}, TextRow{33017, "Aktivační údaje", "Activation codes"},
        TextRow{33018, "ID uživatele", "User ID"},
        TextRow{33019, "Jednorázové heslo", "One-time password"},
        TextRow{33021, "probíhá zpracování žádosti ...", "Request in progress ..."},
        TextRow{33022, "čeká se na vygenerování klíčů a zaslání veřejného klíče ...",
                "waiting for the keys to be generated and the public key to be sent ..."},
        TextRow{33023, "čeká se na podpis žádosti o certifikát ...",
                "waiting for the certificate request to be signed ..."},
        TextRow{33024,
                "žádost je vygenerována. Čeká se na vložení ID žádosti, pod kterým bude evidována "
                "na CA ...",
                "the request is generated. Waiting for the request ID under which the CA will "
                "register it ..."},
        TextRow{33025, "žádost je již odslána na CA a čeká na dohrání certifikátu na MSS ...",
                "the request has been sent to the CA; waiting for the certificate to be loaded on "
                "the MSS ..."},
        TextRow{33026, "certifikát je vložen na MSS a připraven k použití",
                "the certificate is on the MSS and ready for use"},
        TextRow{
            33027,
            "Přejete si pokračovat ve zpracování aktivace aplikace Kavisto?\n\nPokud zpracování "
            "žádosti ukončíte, žádost nebude vytvořena a aplikace Kavisto nebude aktivována.",
            "Do you want to continue in processing of activation Kavisto?"},
        TextRow{33028,
                "Žádost %s se nepodařilo stornovat.\n\nPřejete si znovu odeslat žádost o "
                "stornování?",
                "An error occurred while canceling your request %s.\n\nDo you want to try this "
                "again?"},
        TextRow{33029, "Žádost %s byla úpěšně stornována.",
                "The request %s has been successfully canceled."},
        TextRow{33031,
                "Aplikace Kavisto je již pro hodnotu CIF %s aktivována. Opravdu si přejete provést "
                "aktivaci pro CIF %s?\n\n%s",
                "Kavisto is already activated for CIF %s. Are you sure to activate application "
                "for CIF %s?\n\n%s"},
        TextRow{33032, "Stornovat aktivaci Kavisto", "Cancel application"},
        TextRow{33033,
                "Potvrzuji zadání bezpečnostního identifikátoru zobrazeného na displeji mobilního "
                "zařízení do CRM.",
                "I confirm entering the security identifier displayed on the mobile device into "
                "CRM."},
        TextRow{33034, "Výše zobrazené aktivační údaje zadejte v mobilním zařízení žadatele.",
                "Enter activation codes displayed above in mobile device of the applicant."},
        TextRow{33035,
                "Přejete si ukončit zpracování aktivace aplikace Kavisto?\n\nPokud zpracování "
                "žádosti ukončíte, žádost nebude vytvořena a aplikace Kavisto nebude aktivována.",
                "Do you want to cancel request processing?"},
        TextRow{33036, "Zadejte číslo servisního požadavku", "Type the service request number"},
        TextRow{33037, "Zadejte číslo servisního požadavku pro reaktivaci aplikace",
                "Type the service request number to reactivate"},
        TextRow{33038, "Žádost o reaktivaci %s nebyla doposud zpracována, kontaktujte klienta.",
                "Application for reactivation %s has not been received yet, contact your "
                "client."},
        TextRow{33044, "Příčina: operátor odmítl certifikát serveru.",
                "Cause: the operator refused the server's certificate."}));

// The state lines of the processing dialog are read by the operator: in English as in Czech
// they are sentences, never the names of resource identifiers.
TEST(CatalogueTest, EnglishStateTextsAreWordsNotIdentifiers)
{
    // Every identifier from one constant to the other, inclusive, must have an English entry; a
    // gap in the numbering would fail the non-empty check.
    for (unsigned id = IDS_STATE_WAIT_FOR_PUBLIC_KEY; id <= IDS_STATE_EXECUTED_OK; ++id) {
        const std::string text = LoadPluginStringIn(id, PLUGIN_LANG_ENGLISH);
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('_'), std::string::npos);
        EXPECT_EQ(text.find("IDS"), std::string::npos);
        // A space shows the text is a sentence. Differing from the Czech text shows the English
        // entry is not a copy of the Czech one.
        EXPECT_NE(text.find(' '), std::string::npos);
        EXPECT_NE(text, LoadPluginStringIn(id, PLUGIN_LANG_CZECH));
    }
}

TEST(CatalogueTest, MissingEntriesGiveTheEmptyText)
{
    LanguageGuard czech(PLUGIN_LANG_CZECH);
    // Identifiers with no entry, both inside and outside the stored ranges, give the empty text,
    // whatever the current language.
    for (unsigned id : {0u, 32801u, 32811u, 33000u, 33039u, 40000u})
        EXPECT_EQ(LoadPluginString(id), "") << id;
    // Formatting an entry that does not exist also gives empty text, and the argument is dropped.
    EXPECT_EQ(FormatPluginString(33039u, "x"), "");
}

TEST(CatalogueTest, FormatFillsTheTextInTheCurrentLanguage)
{
    LanguageGuard english(PLUGIN_LANG_ENGLISH);
    EXPECT_EQ(FormatPluginString(IDS_CANCEL_DONE, "R-17"),
              "The request R-17 has been successfully canceled.");
    // The placeholders are filled in order. Passing the same value twice fills both CIF
    // placeholders, and the third argument fills the trailing one.
    EXPECT_EQ(FormatPluginString(IDS_ASK_REPEATED_ACTIVATION, "123", "123", "164: active"),
              "Kavisto is already activated for CIF 123. Are you sure to activate application for "
              "CIF 123?\n\n164: active");
}

TEST(CatalogueTest, FormattedTextIsCutTo2047Bytes)
{
    LanguageGuard english(PLUGIN_LANG_ENGLISH);
    const std::string longId(3000, '7');
    // A 3000-byte argument pushes the formatted text far past the limit, and the result is cut to
    // exactly 2047 bytes while the text's opening is kept.
    const std::string text = FormatPluginString(IDS_CANCEL_DONE, longId);
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_EQ(text.substr(0, 12), "The request ");

    // Cuts that fall inside a two-byte character leave the whole character out.
    LanguageGuard czech(PLUGIN_LANG_CZECH);
    std::string letters;
    for (int i = 0; i < 1200; ++i)
        letters += "ž";
    // The prefix before the argument is fixed, so one padding byte shifts every letter boundary by
    // one. In exactly one of the two runs the 2047-byte cut falls inside a two-byte letter and the
    // result drops to 2046.
    for (std::size_t pad = 0; pad < 2; ++pad) {
        const std::string wide =
            FormatPluginString(IDS_CANCEL_DONE, std::string(pad, 'x') + letters);
        EXPECT_GE(wide.size(), 2046u);
        EXPECT_LE(wide.size(), 2047u);
        EXPECT_EQ(static_cast<unsigned char>(wide.back()), 0xBE) << "pad " << pad; // end of "ž"
    }
}

TEST(CatalogueTest, LoadingATextKeepsTheLastError)
{
    // Both the error number and its detail are set, then texts are loaded and formatted. Neither
    // call may change either value.
    SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
    SetLastPlatformErrorDetail("refused");
    LoadPluginString(IDS_ERROR_CODE);
    FormatPluginString(IDS_CANCEL_DONE, "1");
    EXPECT_EQ(LastPlatformError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(LastPlatformErrorDetail(), "refused");
    // The error is process-wide, so it is reset to let later tests start from zero.
    SetLastPlatformError(0);
}

struct LanguageRow
{
    const char* code;
    int start;
    int expected;
};

class LanguageSelectionTest : public ::testing::TestWithParam<LanguageRow>
{
};

// Only the exact codes "EN" and "en" choose English, and only "CZ", "cz", "CS" and "cs" choose
// Czech. Mixed case, whole words, other languages, the empty text and a leading blank leave the
// language as it was. PluginLanguageCode then reports "en" or "cs" for the resulting language.
TEST_P(LanguageSelectionTest, ExactCodesSelectOtherValuesKeep)
{
    const LanguageRow& row = GetParam();
    LanguageGuard guard(row.start);
    SelectPluginLanguage(row.code);
    EXPECT_EQ(PluginLanguage(), row.expected);
    EXPECT_STREQ(PluginLanguageCode(), row.expected == PLUGIN_LANG_ENGLISH ? "en" : "cs");
}

// Rows that should switch start from the other language, so the change is visible. Rows that must
// not switch expect their start value back. start and expected are raw language numbers compared
// with PluginLanguage(), and this suite has no name generator, so its cases are named by index.
INSTANTIATE_TEST_SUITE_P(Codes, LanguageSelectionTest,
                         ::testing::Values(LanguageRow{"EN", 0, 1}, LanguageRow{"en", 0, 1},
                                           LanguageRow{"CZ", 1, 0}, LanguageRow{"cz", 1, 0},
                                           LanguageRow{"CS", 1, 0}, LanguageRow{"cs", 1, 0},
                                           LanguageRow{"En", 0, 0}, LanguageRow{"english", 1, 1},
                                           LanguageRow{"SK", 1, 1}, LanguageRow{"", 1, 1},
                                           LanguageRow{" en", 0, 0}));

} // namespace

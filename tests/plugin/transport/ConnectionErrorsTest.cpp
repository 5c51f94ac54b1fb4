// The mapping of transfer codes to the plug-in's connection codes and texts, in both languages,
// and the masking of secrets in logged URLs and dumped messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/transport/ConnectionErrors.h"
#include "plugin/transport/HttpsConnect.h"

using namespace quendel;

namespace {

struct MappingRow
{
    int transferCode;
    int pluginCode;
    bool takesLastError;
};

class TransferCodeMapping : public ::testing::TestWithParam<MappingRow>
{
};

TEST_P(TransferCodeMapping, GivesPluginCodeAndLastErrorRule)
{
    const TTransferCodeMapping mapping = MapTransferCode(GetParam().transferCode);
    EXPECT_EQ(mapping.pluginCode, GetParam().pluginCode);
    EXPECT_EQ(mapping.takesLastError, GetParam().takesLastError);
    // A stopped exchange is the operator's cancel, not a connection failure to ask about.
    EXPECT_EQ(IsConnectionError(mapping.pluginCode),
              mapping.pluginCode != 0 && mapping.pluginCode != RC_CANCELLED);
}

INSTANTIATE_TEST_SUITE_P(Table, TransferCodeMapping,
                         ::testing::Values(MappingRow{0, 0, false}, MappingRow{-1, 131, true},
                                           MappingRow{-4, 131, true}, MappingRow{-14, 132, true},
                                           MappingRow{-13, 133, true}, MappingRow{-2, 133, false},
                                           MappingRow{-99, 133, false}, MappingRow{-5, 134, true},
                                           MappingRow{-6, 135, true}, MappingRow{-8, 135, false},
                                           MappingRow{-15, 135, false}, MappingRow{-7, 136, true},
                                           MappingRow{-9, 137, false}, MappingRow{-12, 138, true},
                                           MappingRow{-11, 139, true}, MappingRow{-10, 139, false},
                                           MappingRow{-3, 140, false},
                                           MappingRow{-16, RC_CANCELLED, false}));

// The cause after the message: only where the message cannot name it; every other code that
// takes no platform error says enough with its message.
TEST(TransferCauseText, NamesTheRefusedServerCertificateOnly)
{
    for (const int language : {PLUGIN_LANG_CZECH, PLUGIN_LANG_ENGLISH}) {
        SetPluginLanguage(language);
        EXPECT_EQ(TransferCauseText(-15), LoadPluginString(IDS_CAUSE_CERTIFICATE_REFUSED));
        EXPECT_FALSE(TransferCauseText(-15).empty());
        for (const int other : {0, -1, -2, -3, -6, -8, -9, -10, -14, -99})
            EXPECT_EQ(TransferCauseText(other), "") << other;
    }
    SetPluginLanguage(PLUGIN_LANG_CZECH);
}

struct TextRow
{
    int language;
    int pluginCode;
    std::string text;
};

void PrintTo(const TextRow& row, std::ostream* os)
{
    *os << (row.language == PLUGIN_LANG_ENGLISH ? "en " : "cs ") << row.pluginCode;
}

class ConnectionErrorTexts : public ::testing::TestWithParam<TextRow>
{
protected:
    void TearDown() override { SetPluginLanguage(PLUGIN_LANG_CZECH); }
};

TEST_P(ConnectionErrorTexts, FillTheMessageAndAddTheCodeLine)
{
    SetPluginLanguage(GetParam().language);
    TConnectionTarget target;
    target.url = "https://mss.example:8443/mss";
    target.host = "mss.example";
    target.port = 8443;
    target.path = "/mss";
    target.httpStatus = 404;
    EXPECT_EQ(ConnectionErrorText(GetParam().pluginCode, target), GetParam().text);
}

const std::string kCs = "\n\nKód zprávy: ";
const std::string kEn = "\n\nError code: ";

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionErrorTexts,
    ::testing::Values(
        TextRow{PLUGIN_LANG_CZECH, 131, "Chyba při připojení k Internetu." + kCs + "131"},
        TextRow{PLUGIN_LANG_CZECH, 132, "Nepodařilo se připojit k síti Internet." + kCs + "132"},
        TextRow{PLUGIN_LANG_CZECH, 133,
                "Připojení k serveru 'mss.example:8443' se nezdařilo." + kCs + "133"},
        TextRow{PLUGIN_LANG_CZECH, 134,
                "Soubor '/mss' se na serveru 'mss.example' nepodařilo najít nebo spustit." + kCs +
                    "134"},
        TextRow{PLUGIN_LANG_CZECH, 135,
                "Zaslání dat serveru 'mss.example' se nezdařilo.\nMožné příčiny:\n1. Chybná "
                "konfigurace připojení k internetu.\n2. Certifikát operátora má prošlou "
                "platnost.\n3. Chybí privátní klíč k certifikátu (např. vyjmutá čipová karta ze "
                "čtečky)." +
                    kCs + "135"},
        TextRow{PLUGIN_LANG_CZECH, 136,
                "Při načítání dat ze serveru 'mss.example' došlo k chybě." + kCs + "136"},
        TextRow{PLUGIN_LANG_CZECH, 137, "Server vyžaduje autentizaci certifikátem." + kCs + "137"},
        TextRow{PLUGIN_LANG_CZECH, 138,
                "Při inicializaci knihovny wininet.dll nastala chyba.\nMožné příčiny:\n1. "
                "Připojení k Internetu není v pořádku.\n2. Špatně nastavené parametry připojení "
                "v prohlížeči Internet Explorer." +
                    kCs + "138"},
        TextRow{PLUGIN_LANG_CZECH, 139,
                "Špatně zadané URL 'https://mss.example:8443/mss' na server CA v konfiguračním "
                "souboru." +
                    kCs + "139"},
        TextRow{PLUGIN_LANG_CZECH, 140,
                "Připojení k serveru 'mss.example:8443' se nezdařilo. Http status 404" + kCs +
                    "140"},
        TextRow{PLUGIN_LANG_ENGLISH, 131, "Error in connection to Internet." + kEn + "131"},
        TextRow{PLUGIN_LANG_ENGLISH, 132,
                "Connection to the Internet network failed." + kEn + "132"},
        TextRow{PLUGIN_LANG_ENGLISH, 133,
                "Connection to server 'mss.example:8443' failed." + kEn + "133"},
        TextRow{PLUGIN_LANG_ENGLISH, 134,
                "File '/mss' finding or launch failed on the server 'mss.example'." + kEn + "134"},
        TextRow{PLUGIN_LANG_ENGLISH, 135,
                "Data upload to the server 'mss.example' failed.\nPossible causes:\n1. Wrong "
                "configuration of Internet connection.\n2. Validity of operator certificate "
                "expired.\n3. Private key for certificate is missing (for example, the smart card "
                "is removed from the reader)." +
                    kEn + "135"},
        TextRow{PLUGIN_LANG_ENGLISH, 136,
                "Error occurred in data downloading from the server 'mss.example'." + kEn + "136"},
        TextRow{PLUGIN_LANG_ENGLISH, 137,
                "Server requires authentication by the operator certificate, log in through the "
                "menu \"Application Setup/Log in the Operator\"." +
                    kEn + "137"},
        TextRow{PLUGIN_LANG_ENGLISH, 138,
                "Error occurred in the wininet.dll library initialisation.\nPossible causes:\n1. "
                "Internet connection is not right.\n2. Connection parameters are wrongly set in "
                "the Internet Explorer browser." +
                    kEn + "138"},
        TextRow{PLUGIN_LANG_ENGLISH, 139,
                "Erroneously entered URL 'https://mss.example:8443/mss' to the CA server in the "
                "configuration file." +
                    kEn + "139"},
        TextRow{PLUGIN_LANG_ENGLISH, 140,
                "Connection to server 'mss.example:8443' failed with http status 404" + kEn +
                    "140"}));

struct MaskRow
{
    std::string input;
    std::string expected;
};

void PrintTo(const MaskRow& row, std::ostream* os)
{
    *os << row.input;
}

class UrlMasking : public ::testing::TestWithParam<MaskRow>
{
};

TEST_P(UrlMasking, HidesEverythingUpToTheLastAt)
{
    EXPECT_EQ(MaskUrlPassword(GetParam().input), GetParam().expected);
}

// Passwords written into the URL unencoded may hold any of / ? # @ :, and encoded ones percent
// escapes: everything between "://" and the last '@' goes, whatever it holds.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlMasking,
    ::testing::Values(MaskRow{"https://user:secret@mss.example:8443/mss",
                              "https://****@mss.example:8443/mss"},
                      MaskRow{"https://u:p@h", "https://****@h"},
                      MaskRow{"https://user:Url/Pa55@host/mss", "https://****@host/mss"},
                      MaskRow{"https://user:a?b@host/mss", "https://****@host/mss"},
                      MaskRow{"https://user:a#b@host/mss", "https://****@host/mss"},
                      MaskRow{"https://user:a@b@host/mss", "https://****@host/mss"},
                      MaskRow{"https://user:a:b:c@host:8443/mss", "https://****@host:8443/mss"},
                      MaskRow{"https://user:p%40ss%2Fw%3F@host/mss", "https://****@host/mss"},
                      MaskRow{"https://us%3Aer:%25%23@host/mss", "https://****@host/mss"},
                      MaskRow{"https://user:/?#@:x@host/m?q=1#f", "https://****@host/m?q=1#f"},
                      MaskRow{"http://user:pw@host/", "http://****@host/"},
                      MaskRow{"user:pw@host/path", "****@host/path"},
                      MaskRow{"user:a/b@host/path", "****@host/path"},
                      MaskRow{"https://user@mss.example/mss", "https://****@mss.example/mss"},
                      // An '@' in the path or query masks more than needed, never less.
                      MaskRow{"https://mss.example/mss?a=b@c:d", "https://****@c:d"},
                      MaskRow{"https://mss.example:8443/mss", "https://mss.example:8443/mss"},
                      MaskRow{"https://@host/mss", "https://@host/mss"}, MaskRow{"@host", "@host"},
                      MaskRow{"", ""}));

class LoginPassMasking : public ::testing::TestWithParam<MaskRow>
{
};

TEST_P(LoginPassMasking, HidesTheElementText)
{
    const std::vector<char> input(GetParam().input.begin(), GetParam().input.end());
    const std::vector<char> masked = MaskLoginPass(input);
    EXPECT_EQ(std::string(masked.begin(), masked.end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginPassMasking,
    ::testing::Values(MaskRow{"<OK><ID>1</ID><LoginPass>Secret12</LoginPass><ReqId>7</ReqId></OK>",
                              "<OK><ID>1</ID><LoginPass>********</LoginPass><ReqId>7</ReqId></OK>"},
                      MaskRow{"<LoginPass>a</LoginPass><LoginPass>bcdefghijk</LoginPass>",
                              "<LoginPass>********</LoginPass><LoginPass>********</LoginPass>"},
                      MaskRow{"<LoginPass attr=\"1\">x</LoginPass>",
                              "<LoginPass attr=\"1\">********</LoginPass>"},
                      MaskRow{"<LoginPass\n>x</LoginPass>", "<LoginPass\n>********</LoginPass>"},
                      MaskRow{"<LoginPass/><ID>1</ID>", "<LoginPass/><ID>1</ID>"},
                      MaskRow{"<LoginPassword>x</LoginPassword>",
                              "<LoginPassword>x</LoginPassword>"},
                      MaskRow{"<OK><LoginPass>cut off", "<OK><LoginPass>********"},
                      MaskRow{"<ID>no secret</ID>", "<ID>no secret</ID>"}, MaskRow{"", ""}));

} // namespace

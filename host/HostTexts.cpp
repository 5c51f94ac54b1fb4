/*
 * Keeps the host's language in one global and translates the host's English texts into Czech by
 * looking them up in a fixed table. SetHostLanguage or LoadHostLanguage set that global. HostText
 * then returns the Czech form when the language is Czech and the English text is in kCzech;
 * otherwise it returns the English text unchanged. A text missing from the table shows in English
 * even when Czech is set, and HostTextTranslated lets a caller check for that.
 */
#include "host/HostTexts.h"

#include "platform/QtTranslations.h"

#include <QLocale>

#include <cstring>

namespace {

// A plain global with no locking; it stays English until SetHostLanguage or LoadHostLanguage
// changes it.
THostLanguage g_language = THostLanguage::English;

// Both strings are UTF-8 literals. The English one is the key that callers pass to HostText.
struct TTranslation
{
    const char* english;
    const char* czech;
};

// One line per text; "%1" and the like stay in both forms, and so does the "&" of a shortcut.
constexpr TTranslation kCzech[] = {
    // Window, menus and toolbar
    {"rahost - registration office", "rahost - registrační pracoviště"},
    {" (demo)", " (ukázka)"},
    {"&Request", "Žá&dost"},
    {"Request", "Žádost"},
    {"&Generate...", "&Vytvořit..."},
    {"&Quit", "&Konec"},
    {"Check &connection…", "&Kontrola spojení…"},
    {"Connection check", "Kontrola spojení"},
    {"Check &again", "Zkontrolovat &znovu"},
    {"Checking the connection of %1 ...", "Kontroluje se spojení podle %1 ..."},
    {"Demo", "Ukázka"},
    // Generator list and request view
    {"Identifier", "Identifikátor"},
    {"Name", "Název"},
    {"Group", "Skupina"},
    {"Number", "Číslo"},
    {"Kind", "Druh"},
    {"Flags", "Příznaky"},
    {"Version", "Verze"},
    {"Certificate request", "Žádost o certifikát"},
    {"Request generators", "Generátory žádostí"},
    {"Log", "Protokol"},
    {"Generated (0)", "Vytvořeno (0)"},
    {"Cancelled (2)", "Zrušeno (2)"},
    {"Operation not offered (4)", "Operace není nabízena (4)"},
    {"Failed (%1)", "Nezdařilo se (%1)"},
    {"Cannot read %1: %2", "Soubor %1 nelze přečíst: %2"},
    {"Select a generator first.", "Nejprve vyberte generátor."},
    // File dialogs
    {"Certificate request file", "Soubor žádosti o certifikát"},
    {"Certificate requests (*.xml)", "Žádosti o certifikát (*.xml)"},
    {"All files (*)", "Všechny soubory (*)"},
    {"Host configuration file", "Konfigurační soubor"},
    {"Configuration (*.cfg *.ini)", "Konfigurace (*.cfg *.ini)"},
    // Start without a configuration
    {"rahost needs a configuration file that names the MSS server and the plug-in's settings. "
     "Open one, or start the demo: an MSS simulator inside rahost with a configuration of its "
     "own.",
     "rahost potřebuje konfigurační soubor, který určuje server MSS a nastavení modulu. Otevřete "
     "jej, nebo spusťte ukázku: simulátor MSS uvnitř rahost s vlastní konfigurací."},
    {"&Open configuration...", "&Otevřít konfiguraci..."},
    {"Start the &demo", "Spustit &ukázku"},
    // Command line
    {"the plug-in offers no generator %1; it offers: %2",
     "modul nenabízí generátor %1; nabízí: %2"},
    // Demo
    {"Demo: an MSS simulator runs inside rahost at %1",
     "Ukázka: uvnitř rahost běží simulátor MSS na adrese %1"},
    {"Activation (QUENDEL): fill in the form, read the activation codes; the request is ready "
     "after three polls (%1 s each). CIF %2 counts as already activated.",
     "Aktivace (QUENDEL): vyplňte formulář a přečtěte aktivační údaje; žádost je hotova po třech "
     "dotazech (po %1 s). CIF %2 je brán jako již aktivovaný."},
    {"The form program %1 is not built: an activation ends with \"%2\"",
     "Formulářový program %1 není sestaven: aktivace skončí hlášením \"%2\""},
    {"Reactivation (QUENDEL_REACTIVATON): the demo server knows these service request numbers:",
     "Reaktivace (QUENDEL_REACTIVATON): ukázkový server zná tato čísla servisních požadavků:"},
    {"ready: the certificate request is written at the first poll",
     "hotový: žádost o certifikát se zapíše při prvním dotazu"},
    {"not processed by the client yet: the plug-in says so and ends",
     "klient jej ještě nezpracoval: modul to oznámí a skončí"},
    {"certificate already issued: the dialog keeps polling until you cancel it",
     "certifikát je již vydán: dialog se ptá dál, dokud jej nezrušíte"},
    {"cannot create a temporary folder: %1", "nelze vytvořit dočasnou složku: %1"},
    {"the MSS simulator cannot start: %1", "simulátor MSS nelze spustit: %1"},
    {"cannot write %1: %2", "nelze zapsat %1: %2"},
    {"cannot work in %1", "nelze pracovat ve složce %1"},
};

// A linear scan that compares contents with strcmp rather than pointers, so any equal string finds
// its entry. The first match wins, so a duplicate English key would hide the entries after it.
const TTranslation* Find(const char* english)
{
    for (const TTranslation& entry : kCzech)
        if (std::strcmp(entry.english, english) == 0)
            return &entry;
    return nullptr;
}

} // namespace

THostLanguage HostLanguageForLocale(const QString& localeName)
{
    // Matches only the prefix: cs_CZ and sk_SK give Czech, as does any name that begins with cs or
    // sk. Everything else, an empty name included, gives English.
    return localeName.startsWith(QLatin1String("cs")) || localeName.startsWith(QLatin1String("sk"))
               ? THostLanguage::Czech
               : THostLanguage::English;
}

THostLanguage SessionHostLanguage()
{
    return HostLanguageForLocale(QLocale::system().name());
}

// The comparison ignores case, so CS works. On an unknown code, language is left unchanged and
// false is returned.
bool ParseHostLanguage(const QString& code, THostLanguage& language)
{
    if (code.compare(QLatin1String("cs"), Qt::CaseInsensitive) == 0)
        language = THostLanguage::Czech;
    else if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        language = THostLanguage::English;
    else
        return false;
    return true;
}

QString HostLanguageCode(THostLanguage language)
{
    return language == THostLanguage::Czech ? QStringLiteral("cs") : QStringLiteral("en");
}

void SetHostLanguage(THostLanguage language)
{
    g_language = language;
}

THostLanguage HostLanguage()
{
    return g_language;
}

// Sets the global before loading Qt's translation, so HostText switches even though the returned
// translator is owned by the caller.
std::unique_ptr<TInstalledTranslator> LoadHostLanguage(THostLanguage language)
{
    SetHostLanguage(language);
    return std::make_unique<TInstalledTranslator>(LoadQtTranslation(HostLanguageCode(language)));
}

// Example: with Czech set, "Log" gives "Protokol". An unknown text, or any text while English is
// set, comes back as given. The table is searched on every call.
QString HostText(const char* english)
{
    if (g_language == THostLanguage::Czech)
        if (const TTranslation* entry = Find(english))
            return QString::fromUtf8(entry->czech);
    return QString::fromUtf8(english);
}

// Says whether a Czech form exists, whatever the current language is.
bool HostTextTranslated(const char* english)
{
    return Find(english) != nullptr;
}

// The form program's string table. Messages exist in Czech (base identifier), English (+100) and
// Slovak (+200); the frame's command texts exist in Czech only. Kept sorted by identifier.
#include "form/res/StringTable.h"

namespace ostrel {

namespace {

// Kept in ascending identifier order, with each identifier once as StringTableEntries promises, so
// a new text goes into its numeric place rather than at the end. A message's translations sit 100
// apart: IDS_PLEASE_WAIT is 32702 in Czech, 32802 in English and 32902 in Slovak. The three texts
// of a message carry the same placeholders in the same order; for example, 32738, 32838 and 32938
// each take %s and then %d-%d. Texts with a newline hold two parts. The file filters 32706, 32806
// and 32906 are description and pattern pairs separated by '|' and closed by '||'.
constexpr StringEntry kEntries[] = {
    {100, u"OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {128, u"Ostrel"},
    {32600, u"Request"},
    {32601, u"Přejít o jednu stránku zpět\nZpět"},
    {32602, u"Úvodní stránka\nÚvodní stránka"},
    {32603, u"Obnovit zobrazenou stránku\nObnovit"},

    // Czech
    {32701, u"Nedostatečná verze prohlížeče Internet Explorer.\nMáte verzi %s, aplikace Ostrel "
            u"potřebuje verzi nejméně 5.5."},
    {32702, u"Čekejte prosím ..."},
    {32703, u"Položka '%s' není vyplněna."},
    {32704, u"Chybně zadána položka '%s' - je očekáváno rodné číslo nebo datum narození."},
    {32705, u"Přejete si přesto pokračovat?"},
    {32706, u"Žádost (*.xml)|*.xml|Všechny soubory (*.*)|*.*||"},
    {32707, u"Chyba při ukládání vytvořené žádosti do souboru"},
    {32708, u"Položky žádosti o certifikát"},
    {32709, u"Celé jméno (CN)"},
    {32710, u"Místo (L)"},
    {32711, u"Oblast (ST)"},
    {32712, u"Stát (C)"},
    {32713, u"Název firmy (O)"},
    {32714, u"Název části firmy (OU)"},
    {32715, u"Pozice ve firmě (T)"},
    {32716, u"Iniciály (I)"},
    {32717, u"Generační rozlišení (GQ)"},
    {32718, u"E-mailová adresa"},
    {32719, u"Rodné číslo"},
    {32720, u"Heslo pro zneplatnění"},
    {32721, u"Telefonní číslo"},
    {32722, u"CIF"},
    {32723, u"Preferovaný jazyk klienta"},
    {32724, u"česky"},
    {32725, u"slovensky"},
    {32726, u"anglicky"},
    {32727, u"Chybně zadána položka '%s'."},
    {32728, u"Položka '%s' musí být číslo."},
    {32729, u"Chybně zadána položka '%s' - chybně formátované číslo."},
    {32730, u"Chybně zadána položka '%s' - chybný formát čísla nebo je číslo mimo povolený "
            u"rozsah."},
    {32731, u"Chybně zadána položka '%s' - soubor se nepodařilo nalézt."},
    {32732, u"Chybně zadána položka '%s' - je očekávána zkratka státu (2 znaky)."},
    {32733, u"Chybně zadána položka '%s - je očekáváno datum ve formátu dd.mm.rrrr."},
    {32734, u"Chybně zadána položka '%s - je očekáván datum a čas ve formátu DD.MM.YYYY hh:mm:ss."},
    {32735, u"Chybně zadána položka '%s' - jsou očekávána data délky: %d"},
    {32736, u"Chybně zadána položka '%s' - maximální povolená délka dat je: %d"},
    {32737, u"Chybný formát telefonního čísla %s"},
    {32738, u"Neplatná délka položky %s. Je očekávána délka %d-%d."},
    {32739, u"Chybně zadána položka '%s' - zadány nepovolené znaky"},
    {32740, u"Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\n"
            u"A,B,...,Z\na,b,...,z\n0,1,...,9"},
    {32741, u"Položka '%s' může obsahovat pouze alfanumerické znaky (a-z, A-Z, 0-9)."},
    {32742, u"Chybný formát telefonního čísla %s pro SR nebo ČR"},
    {32743, u"Jméno"},
    {32744, u"Příjmení"},

    // English
    {32801, u"Outdated version of Internet Explorer.\nYou have version %s, but TivraNubrix needs "
            u"IE 5.5 or higher."},
    {32802, u"Please wait..."},
    {32803, u"Item '%s' is not fulfilled."},
    {32804, u"Erroneously entered item '%s' - birth registration number or the date of birth is "
            u"expected."},
    {32805, u"Nevertheless, do you wish to continue?"},
    {32806, u"Request (*.xml)|*.xml|All files (*.*)|*.*||"},
    {32807, u"Error in saving the application generated in a file"},
    {32808, u"Items in the certificate request"},
    {32809, u"Full name (CN)"},
    {32810, u"Location (L)"},
    {32811, u"District (ST)"},
    {32812, u"Country (C)"},
    {32813, u"Company name (O)"},
    {32814, u"Organisational unit (OU)"},
    {32815, u"Position in company (T)"},
    {32816, u"Initials (I)"},
    {32817, u"Generation qualifier (GQ)"},
    {32818, u"E-mail address"},
    {32819, u"Rodné číslo"},
    {32820, u"Password for invalidation"},
    {32821, u"Telephone number"},
    {32822, u"CIF"},
    {32823, u"Client's preferred language"},
    {32824, u"czech"},
    {32825, u"slovak"},
    {32826, u"english"},
    {32827, u"'%s' item entered erroneously."},
    {32828, u"Item '%s' must be the figure."},
    {32829, u"'%s' item entered erroneously - erroneously formatted number."},
    {32830, u"Erroneously entered item '%s' - bad format of the number or it is outside the "
            u"permitted scope."},
    {32831, u"'%s' item entered erroneously - it was not possible to find the file."},
    {32832, u"Erroneously entered item '%s' - the state abbreviation (2 signs) is expected."},
    {32833, u"Erroneously entered item '%s' - the date is expected in the format dd.mm.yyyy."},
    {32834, u"Erroneously entered item '%s' - the date is expected in the format DD.MM.YYYY "
            u"hh:mm:ss."},
    {32835, u"'%s' item entered erroneously -  %d figures are expected."},
    {32836, u"Erroneously entered item '%s' - the maximum number of characters is: %d"},
    {32837, u"Incorrect Format of Phone Number %s"},
    {32838, u"Incorrect length of %s. %d-%d characters are expected"},
    {32839, u"Erroneously entered item '%s' - invalid character used"},
    {32840, u"Only a restricted list of characters are expected.\n \nAllowed characters are:\n"
            u"A,B,...,Z\na,b,...,z\n0,1,...,9"},
    {32841, u"Alphanumeric characters (a-z, A-Z, 0-9) are requred in %s."},
    {32842, u"Incorrect Format of Phone Number %s in SR or CR"},
    {32843, u"Given name"},
    {32844, u"Surname"},

    // Slovak
    {32901, u"Nedostatočná verzia prehliadača Internet Explorer.\nMáte verziu %s, aplikácia "
            u"TivraNubrix potrebuje verziu najmenej 5.5."},
    {32902, u"Čakajte prosím ..."},
    {32903, u"Položka '%s' není vyplněna."},
    {32904, u"Chybně zadána položka '%s' - je očekáváno rodné číslo nebo datum narození."},
    {32905, u"Přejete si přesto pokračovat?"},
    {32906, u"Žiadosť (*.xml)|*.xml|Všetky súbory (*.*)|*.*||"},
    {32907, u"Chyba pri ukladaní vytvorenej žiadosti do súboru"},
    {32908, u"Položky žiadosti o certifikát"},
    {32909, u"Celé meno (CN)"},
    {32910, u"Miesto (L)"},
    {32911, u"Oblasť (ST)"},
    {32912, u"Štát (C)"},
    {32913, u"Názov firmy (O)"},
    {32914, u"Názov časti firmy (OU)"},
    {32915, u"Pozícia vo firme (T)"},
    {32916, u"Iniciály (I)"},
    {32917, u"Generačné rozlíšenie (GQ)"},
    {32918, u"E-mailová adresa"},
    {32919, u"Rodné číslo"},
    {32920, u"Heslo pre zneplatnenie"},
    {32921, u"Telefónne číslo"},
    {32922, u"CIF"},
    {32923, u"Preferovaný jazyk klienta"},
    {32924, u"česky"},
    {32925, u"slovensky"},
    {32926, u"anglicky"},
    {32927, u"Chybně zadána položka '%s'."},
    {32928, u"Položka '%s' musí být číslo."},
    {32929, u"Chybně zadána položka '%s' - chybně formátované číslo."},
    {32930, u"Chybně zadána položka '%s' - chybný formát čísla nebo je číslo mimo povolený "
            u"rozsah."},
    {32931, u"Chybně zadána položka '%s' - soubor se nepodařilo nalézt."},
    {32932, u"Chybně zadána položka '%s' - je očekávána zkratka státu (2 znaky)."},
    {32933, u"Chybně zadána položka '%s - je očekáváno datum ve formátu dd.mm.rrrr."},
    {32934, u"Chybně zadána položka '%s - je očekáván datum a čas ve formátu DD.MM.YYYY hh:mm:ss."},
    {32935, u"Chybně zadána položka '%s' - je očekáváno %d číslic."},
    {32936, u"Chybně zadána položka '%s' - maximální povolená délka dat je: %d"},
    {32937, u"Chybný formát telefonního čísla %s"},
    {32938, u"Neplatná délka položky %s. Je očekávána délka %d-%d."},
    {32939, u"Chybně zadána položka '%s' - zadány nepovolené znaky"},
    {32940, u"Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\n"
            u"A,B,...,Z\na,b,...,z\n0,1,...,9"},
    {32941, u"Položka '%s' může obsahovat pouze alfanumerické znaky (a-z, A-Z, 0-9)."},
    {32942, u"Chybný formát telefonního čísla %s pro SR nebo ČR"},
    {32943, u"Meno"},
    {32944, u"Priezvisko"},

    {57344, u"Ostrel"},
    {57345, u"Připraven"},
    {57665, u"Ukončit aplikaci\nKonec"},
    {57670, u"Nápověda\nNápověda"},
};

} // namespace

// Gives the whole table as a read-only span whose length is taken from the array, so adding or
// removing entries needs no count kept elsewhere. Because identifiers ascend and are unique, a
// reader can search by identifier; a lookup of 32802, for example, falls between 32801 and 32803.
// The array has internal linkage in the unnamed namespace, so this function is the only way other
// files reach it.
std::span<const StringEntry> StringTableEntries()
{
    // The array converts to the span without copying any entry. The span points into constant
    // static storage, as do the char16_t literals each entry points to, so the span and every text
    // pointer stay valid for the whole run and callers may keep them.
    return kEntries;
}

} // namespace ostrel

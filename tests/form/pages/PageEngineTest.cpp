// The data and summary pages in the real engine: every check of the page scripts with its
// message per language, the order of the checks in GoNext, mandatory fields following their
// class, the Enter key, the hand-over to the program, and the structure the program relies on
// (ids, control kinds, maxlength, classes, option lists, placeholder, button).
#include "tests/form/pages/PageHarness.h"
#include "tests/support/EngineWait.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineView>

#include <algorithm>

namespace {

// Alert texts of the three scripts.
struct ScriptTexts
{
    // This code picks data_<lang>.htm and summary_<lang>.htm through FreshData, LoadData and
    // buttonsFitTheirTexts_data, and it prefixes the row names.
    QString lang;
    // This is the alert GoNext shows for the first mandatory control that is left empty or holds
    // only blanks.
    QString mandatory;
    QString email;
    // ChallengePasswordCheck shows passwordLength for a value outside 4 to 32 characters,
    // including an empty one. It shows passwordChars for any character outside A-Z, a-z and 0-9.
    QString passwordLength;
    QString passwordChars;
    QString phone;
    QString cif;
    // These are the prefixes of the internal-error alert for a missing control, and the check
    // appends the id. internalCif is CheckAppid's own prefix. It is kept apart because on the
    // English page it differs from the other checks' prefix.
    QString internal;
    QString internalCif;
    // This flag says whether CheckValidEmailByID itself moves focus to the e-mail field when it
    // fails; it is false for the English page. goNext still expects focus on the field in every
    // language.
    bool emailCheckFocuses;
};

// The Czech password-character message is expected from both the Czech and the Slovak page.
const QString kCzechPasswordChars =
    "Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\nA,B,...,Z\n"
    "a,b,...,z\n0,1,...,9";

// There is one entry per page language, in the order cs, en, sk. Every data function loops over
// this table, so each row runs once per language.
const ScriptTexts kTexts[] = {
    {"cs", "Červeně označená položka musí být vyplněná!", "Chybně zadaná hodnota e-mail.",
     "Heslo pro zneplatnění musí mít 4-32 znaků.", kCzechPasswordChars,
     "Telefonní číslo není zadáno správně!",
     "Hodnota CIF není zadána správně. CIF je 6 místný alfanumerický kód.",
     "Interní chyba, element: ", "Interní chyba, element: ", true},
    {"en", "Field highlighted in red colour must be filled in!",
     "The format of the e-mail address is incorrect.",
     "Incorrect challenge password length. 4-32 characters are expected",
     "Only a restricted list of characters are expected.\n \nAllowed characters are:\n"
     "A,B,...,Z\na,b,...,z\n0,1,...,9",
     "The format of the mobile phone number is incorrect.",
     "The format of the CIF is incorrect. CIF must contain 6 alphanumeric characters.",
     "Internal error, element name: ", "Interná chyba, element: ", false},
    {"sk", "Červeno označená položka musí byť vyplnená!", "Chybně zadaná hodnota e-mail.",
     "Heslo pro zneplatnění musí mít 4-32 znaků.", kCzechPasswordChars,
     "Telefónne číslo nie je zadaná správne!",
     "Hodnota CIF nie je zadaná správne! CIF je 6 místný alfanumerický kód.",
     "Interní chyba, element: ", "Interná chyba, element: ", true},
};

// Values that pass every check; rows change what they test on top of these.
const QString kFillValid = R"((function () {
    var values = { RA_NAME: "Jan", RA_SURNAME: "Novák", RA_PHONE: "+420601123456",
                   RA_IPPID: "AB1234", RA_REVOKE_PASSWD: "Heslo1234" };
    for (var id in values)
        document.getElementById(id).value = values[id];
})();)";

// This expression yields the id of the focused element, or an empty string when nothing has focus.
const QString kFocusedId = "document.activeElement ? document.activeElement.id : ''";

QString SetValue(const QString& id, const QString& value)
{
    // It builds a statement assigning the value to the control with that id. The value is turned
    // into script text by PageHarness::Js rather than spliced in raw, so rows may hold quotes and
    // backslashes.
    return QString("document.getElementById('%1').value = %2;").arg(id, PageHarness::Js(value));
}

QString Marked(const QString& id)
{
    // This reads the control's inline background colour, the one the checks set; it is "" when
    // untouched. The same expression is also assigned to, as a goNext row does to pre-mark
    // RA_PHONE.
    return QString("document.getElementById('%1').style.backgroundColor").arg(id);
}

// This is the error colour in the form the engine reports an inline background. The same 255, 192,
// 192 is the QColor that errorColourBeforeTheMessage looks for on the screen.
const QString kErrorColour = "rgb(255, 192, 192)";

// What assistive technology is told about a control: its invalid state and the texts of the
// elements its aria-describedby names, joined by " | " ("#missing" for an id the page lacks).
QString Said(const QString& id)
{
    // The script returns three values. invalid is the aria-invalid attribute, null when absent.
    // described is the text of each element named in aria-describedby, joined with " | ", with
    // "#missing <id>" for an absent one. hint is the text of <id>_HINT, or "".
    return QString(R"((function (e) {
        var ids = (e.getAttribute("aria-describedby") || "").split(" ").filter(Boolean);
        return { invalid: e.getAttribute("aria-invalid"),
                 described: ids.map(function (i) {
                     var d = document.getElementById(i);
                     return d ? d.textContent : "#missing " + i;
                 }).join(" | "),
                 hint: document.getElementById(e.id + "_HINT") ?
                       document.getElementById(e.id + "_HINT").textContent : "" };
    })(document.getElementById('%1')))")
        .arg(id);
}

QString RowName(const ScriptTexts& texts, const char* name)
{
    // Row names become "<lang>: <name>", for example "en: phone empty", so rows stay distinct
    // across the three languages.
    return texts.lang + ": " + QString::fromUtf8(name);
}

// The 25 request fields as the pages ship them.
struct FieldSpec
{
    const char* id;
    const char* kind; // "text" input or "select"
    // structure reads a control without a maxlength attribute as -1 too, so the two sides compare
    // directly.
    int maxLength;    // -1: no limit
    const char* className;
};

// The 25 controls are listed in no particular page order. structure and assistiveTechnology
// require exactly this set of text inputs and selects on every data page.
const FieldSpec kFields[] = {
    {"RA_TITLE1", "text", 64, "optional"},
    {"RA_NAME", "text", 50, "mandatory"},
    {"RA_SURNAME", "text", 80, "mandatory"},
    {"RA_TITLE2", "text", 64, "optional"},
    {"RA_I", "text", 64, "optional"},
    {"RA_GQ", "text", 64, "optional"},
    {"RA_RC", "text", 10, "optional"},
    {"RA_LANGUAGE", "select", -1, "mandatory"},
    {"RA_STREET", "text", 40, "optional"},
    {"RA_HOUSE_NUM", "text", 20, "optional"},
    {"RA_CITY", "text", 64, "optional"},
    {"RA_PSC", "text", 5, "optional"},
    {"RA_LOCALITY", "text", 64, "optional"},
    {"RA_COUNTRY", "select", -1, "mandatory"},
    {"RA_O", "text", -1, "optional"},
    {"RA_ORG_UNIT", "text", 64, "optional"},
    {"RA_ORG_UNIT1", "text", 64, "optional"},
    {"RA_ORG_UNIT2", "text", 64, "optional"},
    {"RA_JOBTITLE", "text", 64, "optional"},
    {"RA_JOBTITLE1", "text", 64, "optional"},
    {"RA_JOBTITLE2", "text", 64, "optional"},
    {"RA_ANS_EMAIL", "text", 320, "optional"},
    {"RA_REVOKE_PASSWD", "text", 32, "mandatory"},
    {"RA_PHONE", "text", 16, "mandatory"},
    {"RA_IPPID", "text", 6, "mandatory"},
};

// These are the option values of the second country group, separated by spaces. The English page
// lists the same codes in another order, hence two strings.
const QString kEuropeCzechSlovak =
    "AL AD BE BY BA BG HR DK EE FO FI FR IE IS IL IT CY LI LT LV LU MK MT HU MC NL NO DE PL PT "
    "AT RO RU GR SM SI RS ES SE CH TR UA US VA GB";
const QString kEuropeEnglish =
    "AL AD AT BE BY BG BA HR CY DK EE FO FI FR DE GR VA HU IS IE IL IT LV LI LT LU MK MT MC NL "
    "NO PL PT RO RU SM SI ES RS SE CH TR UA GB US";
// The third group's option values are the same on all three pages.
const QString kWorld =
    "AF AX DZ AS AO AI AQ AG AR AM AW AU AZ BS BH BD BB BZ BJ BM BT BO BQ BW BV BR IO BN BF BI "
    "KH CM CA CV KY CF TD CL CN CX CC CO KM CG CD CK CR CI CU CW DJ DM DO EC EG SV GQ ER ET FK "
    "FJ GF PF TF GA GM GE GH GI GL GD GP GU GT GG GN GW GY HT HM HN HK IN ID IR IQ IM JM JP JO "
    "JE KZ KE KI KP KR KW KG LA LB LS LR LY MO MG MW MY MV ML MH MQ MR MU YT MX FM MD MN ME MS "
    "MA MZ MM NA NR NP NC NZ NI NE NG NU NF MP OM PK PW PS PA PG PY PE PH PN PR QA RE RW BL SH "
    "KN LC MF PM VC WS ST SA SN SC SL SG SX SB SO ZA GS LK SD SR SJ SZ SY TW TJ TZ TH TG TK TO "
    "TT TN TM TC TV UG AE UM UY UZ VU VE VN VG VI WF EH YE ZM ZW";

// Page texts per language that the structure test compares.
struct PageTexts
{
    QString lang;
    QString title;
    QString button;
    // Legends are listed in the Czech order of the forms. texts() moves the English page's legends
    // into that order before comparing.
    QStringList legends; // client, Kavisto, address, organisation, certificate
    QStringList headings;
    // This holds the name attributes of document.forms in page order. The English page puts
    // "kavisto" after "organization".
    QStringList formOrder;
    // The RA_LANGUAGE options are flattened into pairs: value, text, value, text.
    QStringList clientLanguages;
    // This holds the value and text of the first two country options, joined with blanks.
    QString firstCountries;
    QString summaryTitle;
    // placeholder is the text of the RA_TEMPLATE_HTML span on the summary page. confirmation is
    // the note beside its button, which ends in a no-break space.
    QString placeholder;
    QString confirmation;
    QString summaryButton;
    QMap<QString, QString> labels;
};

QMap<QString, QString> Labels(const QStringList& texts)
{
    // Label texts must come in this order of 21 ids, and there must be no more than 21 of them,
    // since each index i reads ids[i].
    static const char* const ids[] = {
        "RA_TITLE1",   "RA_NAME",      "RA_SURNAME",      "RA_TITLE2",  "RA_I",      "RA_GQ",
        "RA_RC",       "RA_LANGUAGE",  "RA_PHONE",        "RA_IPPID",   "RA_STREET", "RA_HOUSE_NUM",
        "RA_CITY",     "RA_PSC",       "RA_LOCALITY",     "RA_COUNTRY", "RA_O",      "RA_ORG_UNIT",
        "RA_JOBTITLE", "RA_ANS_EMAIL", "RA_REVOKE_PASSWD"};
    QMap<QString, QString> labels;
    for (int i = 0; i < texts.size(); ++i)
        labels.insert(ids[i], texts[i]);
    // The second and third organisation-unit and job-title rows repeat the first row's label. That
    // raises the map from 21 to the 25 field ids texts() requires.
    labels.insert("RA_ORG_UNIT1", labels["RA_ORG_UNIT"]);
    labels.insert("RA_ORG_UNIT2", labels["RA_ORG_UNIT"]);
    labels.insert("RA_JOBTITLE1", labels["RA_JOBTITLE"]);
    labels.insert("RA_JOBTITLE2", labels["RA_JOBTITLE"]);
    return labels;
}

// The Czech and Slovak pages share this order of form names.
const QStringList kCzechSlovakOrder = {"client", "kavisto", "address", "organization",
                                       "certificate"};

const PageTexts kPages[] = {
    {"cs",
     "Žádost o certifikát pro aplikaci Kavisto",
     "Pokračovat",
     {"Informace o žadateli", "Kavisto", "Adresa trvalého bydliště", "Organizace", "Certifikát"},
     {"Název položky", "Vaše údaje", "Příklad naplnění"},
     kCzechSlovakOrder,
     {"cs", "Česky", "sk", "Slovensky", "en", "Anglicky"},
     "CZ Česká republika SK Slovensko",
     "Žádost o certifikát pro aplikaci Kavisto",
     "sem bude vložena tabulka summary",
     "Potvrzuji výše uvedené údaje.\u00a0",
     "Vytvořit žádost",
     Labels({"Titul (před jménem)",
             "Jméno",
             "Příjmení",
             "Titul (za jménem)",
             "Iniciály",
             "Generační rozlišení",
             "Rodné číslo / Datum narození",
             "Preferovaný jazyk pro komunikaci s žadatelem",
             "Telefonní číslo mobilního telefonu",
             "CIF",
             "Ulice (L)",
             "Číslo popisné/orientační (L)",
             "Město/obec (L)",
             "PSČ (L)",
             "Kraj (ST)",
             "Stát (C)",
             "Organizace (O)",
             "Organizační jednotka (OU)",
             "Pracovní titul",
             "E-mail (SAN.rfc822Name)*)",
             "Heslo pro zneplatnění"})},
    {"en",
     "Kavisto certification request",
     "Continue",
     {"Information on the applicant", "Kavisto", "Residential address", "Organisation",
      "Certificate"},
     {"Field", "Your data", "Example"},
     {"client", "address", "organization", "kavisto", "certificate"},
     {"cs", "Czech", "sk", "Slovak", "en", "English"},
     "CZ Czech Republic SK Slovakia",
     "Certification request Kavisto",
     "a summary table will be inserted here",
     "I confirm the information above. \u00a0",
     "Generate certification request",
     Labels({"Title (before name)",
             "Name",
             "Surname",
             "Title (after name)",
             "Initials",
             "Generation qualifier",
             "Birth registration number",
             "Client's preferred language",
             "Mobile phone number",
             "CIF",
             "Street (L)",
             "Number (L)",
             "Town/Municipality (L)",
             "Postcode (L)",
             "District (ST)",
             "Country (C)",
             "Organisation (O)",
             "Organisation unit (OU)",
             "Job title",
             "E-mail (SAN.rfc822Name)*)",
             "Password for invalidation"})},
    {"sk",
     "Žiadosť o certifikát Kavisto",
     "Pokračovat",
     {"Informácie o žiadateľovi", "Kavisto", "Adresa trvalého bydliska", "Organizácia",
      "Certifikát"},
     {"Názov položky", "Vaše údaje", "Príklad naplnenia"},
     kCzechSlovakOrder,
     {"cs", "Česky", "sk", "Slovensky", "en", "Anglicky"},
     "CZ Česká republika SK Slovensko",
     "Žiadosť o certifikát Kavisto",
     "sem bude vložená tabuľka summary",
     "Potvrdzujem vyššie uvedené údaje.\u00a0",
     "Vytvořit žádost",
     Labels({"Titul (pred menom)",
             "Meno",
             "Priezvisko",
             "Titul (za menom)",
             "Iniciály",
             "Generačné rozlíšenie",
             "Rodné číslo / Dátum narodenia",
             "Preferovaný jazyk pro komunikaci s žadatelem",
             "Mobilné telefónne číslo",
             "CIF",
             "Ulice (L)",
             "Číslo popisné/orientační (L)",
             "Mesto/obec (L)",
             "PSČ (L)",
             "Kraj (ST)",
             "Štát (C)",
             "Organizácia (O)",
             "Organizační jednotka (OU)",
             "Pracovní titul",
             "E-mail (SAN.rfc822Name)*)",
             "Heslo pre zneplatnenie"})},
};

// Runs a script and returns the value of its last statement, passed through JSON.
QJsonValue RunJson(PageHarness& harness, const QString& script)
{
    // eval yields the value of the script's last statement, and JSON.stringify turns it into text.
    // Objects, arrays and scalars all come back through the same path.
    const QString text = harness.RunText("JSON.stringify(eval(" + PageHarness::Js(script) + "))");
    // QJsonDocument::fromJson parses only an object or an array at the top level. Wrapping the
    // text in brackets lets a bare string, number or boolean through as well, and at(0) takes it
    // back out.
    return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
}

QStringList ToStringList(const QJsonValue& value)
{
    QStringList list;
    // Items that are not strings become empty strings through toString.
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

} // namespace

// QtTest calls each slot named X_data for its rows, then runs X once per row. initTestCase and
// cleanupTestCase run before and after all of them.
class PageEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void checks_data();
    void checks();
    void invalidUntilCorrected_data();
    void invalidUntilCorrected();
    void missingElement_data();
    void missingElement();
    void goNext_data();
    void goNext();
    void enterKey_data();
    void enterKey();
    void keysConsumed_data();
    void keysConsumed();
    void errorColourBeforeTheMessage_data();
    void errorColourBeforeTheMessage();
    void buttonsFitTheirTexts_data();
    void buttonsFitTheirTexts();

    void structure_data();
    void structure();
    void assistiveTechnology_data();
    void assistiveTechnology();
    void requiredFollowsTheClass_data();
    void requiredFollowsTheClass();
    void texts_data();
    void texts();
    void countries_data();
    void countries();
    void styleAndImages();
    void summary_data();
    void summary();

private:
    // Both helpers build the data page's file name from the language code. They differ only in
    // calling Load or Fresh on the harness.
    bool LoadData(const QString& lang) { return m_harness->Load("data_" + lang + ".htm"); }
    bool FreshData(const QString& lang) { return m_harness->Fresh("data_" + lang + ".htm"); }

    // A single harness, with its view and RecordingPage, serves every test function. Alerts and
    // hand-overs the page makes are read from Page().
    std::unique_ptr<PageHarness> m_harness;
};

void PageEngineTest::initTestCase()
{
    m_harness = std::make_unique<PageHarness>();
}

void PageEngineTest::cleanupTestCase()
{
    m_harness.reset();
}

// ---------------------------------------------------------------------------------------------
// The single checks, called the way GoNext calls them.

void PageEngineTest::checks_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("focused");

    for (const ScriptTexts& t : kTexts) {
        auto row = [&](const char* name, const QString& call, const QString& id,
                       const QString& value, bool result, const QString& alert, bool focused) {
            QTest::newRow(qPrintable(RowName(t, name)))
                << t.lang << call << id << value << result << alert << focused;
        };

        // An empty e-mail passes, as do quoted local parts, domain literals and letters above
        // U+00FF. A Latin-1 letter such as í fails, and so do an unquoted blank, a missing or
        // second @, an empty dotted word and an unclosed literal.
        const QString email = "CheckValidEmailByID('RA_ANS_EMAIL')";
        const QString mail = "RA_ANS_EMAIL";
        const bool mf = t.emailCheckFocuses;
        row("e-mail empty", email, mail, "", true, "", false);
        row("e-mail plain", email, mail, "jan.novak@firma.cz", true, "", false);
        row("e-mail quoted local part, domain literal", email, mail, "\"Jan Novak\"@[192.168.0.1]",
            true, "", false);
        row("e-mail quoted pair", email, mail, "\"a\\\"b\"@firma.cz", true, "", false);
        row("e-mail diacritics above U+00FF", email, mail, "řeč@čtvrť.cz", true, "", false);
        row("e-mail Latin-1 letter", email, mail, "jí@firma.cz", false, t.email, mf);
        row("e-mail unquoted blank", email, mail, "jan novak@firma.cz", false, t.email, mf);
        row("e-mail without @", email, mail, "jan.novak", false, t.email, mf);
        row("e-mail empty word", email, mail, "jan..novak@firma.cz", false, t.email, mf);
        row("e-mail two @", email, mail, "jan@novak@firma.cz", false, t.email, mf);
        row("e-mail unclosed literal", email, mail, "jan@[10.0.0.1", false, t.email, mf);

        // With +420 or +421, exactly nine digits must follow, so eight or ten fail. Other prefixes
        // pass with two to fifteen digits after the plus, such as +49. "+4", sixteen digits, the
        // 00 form and blanks fail. Phone failures leave focus alone.
        const QString phone = "PhoneNumCheck('RA_PHONE')";
        const QString tel = "RA_PHONE";
        row("phone empty", phone, tel, "", true, "", false);
        row("phone +420 and nine digits", phone, tel, "+420601123456", true, "", false);
        row("phone +421 and nine digits", phone, tel, "+421901123456", true, "", false);
        row("phone +420 and eight digits", phone, tel, "+42060112345", false, t.phone, false);
        row("phone +420 and ten digits", phone, tel, "+4206011234567", false, t.phone, false);
        row("phone other prefix, four digits", phone, tel, "+4930", true, "", false);
        row("phone other prefix, two digits", phone, tel, "+49", true, "", false);
        row("phone other prefix, fifteen digits", phone, tel, "+123456789012345", true, "", false);
        row("phone sixteen digits", phone, tel, "+1234567890123456", false, t.phone, false);
        row("phone single digit", phone, tel, "+4", false, t.phone, false);
        row("phone 00 prefix", phone, tel, "00420601123456", false, t.phone, false);
        row("phone with blanks", phone, tel, "+420 601 123 456", false, t.phone, false);

        // Lengths 4 and 32 pass. Lengths 3, 33 and empty fail with the length message, while a
        // dash or a diacritic fails with the character message. Every password failure focuses the
        // field.
        const QString pw = "ChallengePasswordCheck('RA_REVOKE_PASSWD')";
        const QString pwd = "RA_REVOKE_PASSWD";
        row("password length 3", pw, pwd, "abc", false, t.passwordLength, true);
        row("password length 4", pw, pwd, "ab12", true, "", false);
        row("password length 32", pw, pwd, QString(32, 'x'), true, "", false);
        row("password length 33", pw, pwd, QString(33, 'x'), false, t.passwordLength, true);
        row("password empty", pw, pwd, "", false, t.passwordLength, true);
        row("password with dash", pw, pwd, "abc-123", false, t.passwordChars, true);
        row("password with diacritics", pw, pwd, "heslo123č", false, t.passwordChars, true);

        // Exactly six letters or digits pass. Five, seven, a dash or an empty value fail with the
        // CIF message without moving focus.
        const QString cif = "CheckAppid('RA_IPPID')";
        const QString ipp = "RA_IPPID";
        row("CIF six characters", cif, ipp, "AbC123", true, "", false);
        row("CIF five characters", cif, ipp, "12345", false, t.cif, false);
        row("CIF seven characters", cif, ipp, "1234567", false, t.cif, false);
        row("CIF with dash", cif, ipp, "12-456", false, t.cif, false);
        row("CIF empty", cif, ipp, "", false, t.cif, false);
    }
}

void PageEngineTest::checks()
{
    QFETCH(QString, lang);
    QFETCH(QString, call);
    QFETCH(QString, id);
    QFETCH(QString, value);
    QFETCH(bool, result);
    QFETCH(QString, alert);
    QFETCH(bool, focused);

    QVERIFY(FreshData(lang));
    // One round trip: set the value, run the check, report what it left behind.
    const QJsonObject after =
        RunJson(*m_harness, QString(R"((function () {
        %1
        var result = %2;
        return { result: result, focus: %3, colour: %4, said: %5 };
    })())")
                                .arg(SetValue(id, value), call, kFocusedId, Marked(id), Said(id)))
            .toObject();
    // A missing result key means the script did not return its object. It is checked before the
    // value is compared.
    QVERIFY(after.contains("result"));
    QCOMPARE(after["result"].toBool(), result);
    // m_alerts is compared only after Settled holds.
    QVERIFY(m_harness->Settled());
    // A passing check must raise no alert; a failing one must raise exactly its own message.
    QCOMPARE(m_harness->Page().m_alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
    // This compares only whether the checked control holds focus, not which control does.
    QCOMPARE(after["focus"].toString() == id, focused);
    // A failing check marks its control; a passing one leaves it alone.
    QCOMPARE(after["colour"].toString(), result ? QString() : kErrorColour);
    // A failing control is invalid for assistive technology, described by the message and its
    // example cell; a passing one is not.
    const QJsonObject said = after["said"].toObject();
    const QString hint = said["hint"].toString();
    // A passing value such as "+420601123456" leaves aria-invalid absent and the description equal
    // to the hint alone. A failing "+4" sets invalid to "true" and describes the control as
    // message, " | ", then hint.
    if (result) {
        QVERIFY(said["invalid"].isNull());
        QCOMPARE(said["described"].toString(), hint);
    } else {
        QCOMPARE(said["invalid"].toString(), QString("true"));
        QCOMPARE(said["described"].toString(), alert + " | " + hint);
    }
    // A check called on its own never hands over to the program.
    QVERIFY(m_harness->Page().m_handOvers.isEmpty());
}

void PageEngineTest::invalidUntilCorrected_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("stillWrong");
    QTest::addColumn<QString>("right");

    for (const ScriptTexts& t : kTexts) {
        auto row = [&](const char* name, const char* id, const QString& wrong,
                       const QString& stillWrong, const QString& right) {
            QTest::newRow(qPrintable(RowName(t, name)))
                << t.lang << QString(id) << wrong << stillWrong << right;
        };
        // Each row has a first wrong value, a second that still fails and a right one. For the
        // password, "abc" is too short, "abc-1" holds a dash and "abc1" passes.
        row("empty mandatory field", "RA_SURNAME", "", "   ", "Novák");
        row("wrong e-mail", "RA_ANS_EMAIL", "x y@z", "x y@z.cz", "x@z.cz");
        row("short password", "RA_REVOKE_PASSWD", "abc", "abc-1", "abc1");
        row("wrong phone", "RA_PHONE", "+4", "+42060112345", "+420601123456");
        row("wrong CIF", "RA_IPPID", "12", "12-456", "123456");
    }
}

void PageEngineTest::invalidUntilCorrected()
{
    QFETCH(QString, lang);
    QFETCH(QString, id);
    QFETCH(QString, wrong);
    QFETCH(QString, stillWrong);
    QFETCH(QString, right);

    QVERIFY(FreshData(lang));
    // The other fields are filled with valid values, so the single alert GoNext raises belongs to
    // this id. The trailing "true;" gives Run a value to return.
    QVERIFY(m_harness->Run(kFillValid + SetValue(id, wrong) + "GoNext(); true;"));
    QVERIFY(m_harness->Settled());
    QCOMPARE(m_harness->Page().m_alerts.size(), 1);
    const QString message = m_harness->Page().m_alerts.first();
    // The attributes change after every typed value, so each call queries the page again.
    const auto said = [&] { return RunJson(*m_harness, Said(id)).toObject(); };
    QCOMPARE(said()["invalid"].toString(), QString("true"));

    // Typing as the operator does: each change of the value is an input event.
    const auto type = [&](const QString& value) {
        // Assigning a value from script raises no input event. One is dispatched, bubbling, as
        // typing would do.
        return m_harness->Run(SetValue(id, value) + QString("document.getElementById('%1')"
                                                            ".dispatchEvent(new Event('input', "
                                                            "{bubbles: true})); true;")
                                                        .arg(id));
    };
    QVERIFY(type(stillWrong));
    QCOMPARE(said()["invalid"].toString(), QString("true"));
    // While the value is still wrong, the description keeps the message GoNext gave, and no new
    // alert appears.
    QCOMPARE(said()["described"].toString(), message + " | " + said()["hint"].toString());

    QVERIFY(type(right));
    const QJsonObject corrected = said();
    QVERIFY(corrected["invalid"].isNull());
    QCOMPARE(corrected["described"].toString(), corrected["hint"].toString());
    // After the correction no element <id>_MESSAGE is left in the page, and the description falls
    // back to the hint.
    QCOMPARE(m_harness->RunText(QString("document.querySelectorAll('#%1_MESSAGE').length").arg(id)),
             QString("0"));
    // The colour is the page's own and stays until the checks run again.
    QCOMPARE(m_harness->RunText(Marked(id)), kErrorColour);
    // Typing raises no alert of its own, so the count stays at the one from GoNext.
    QCOMPARE(m_harness->Page().m_alerts.size(), 1);
}

void PageEngineTest::missingElement_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("alert");

    for (const ScriptTexts& t : kTexts) {
        QTest::newRow(qPrintable(RowName(t, "e-mail")))
            << t.lang << "CheckValidEmailByID"
            << "RA_ANS_EMAIL" << t.internal + "RA_ANS_EMAIL";
        QTest::newRow(qPrintable(RowName(t, "password")))
            << t.lang << "ChallengePasswordCheck"
            << "RA_REVOKE_PASSWD" << t.internal + "RA_REVOKE_PASSWD";
        QTest::newRow(qPrintable(RowName(t, "phone"))) << t.lang << "PhoneNumCheck"
                                                       << "RA_PHONE" << t.internal + "RA_PHONE";
        QTest::newRow(qPrintable(RowName(t, "CIF"))) << t.lang << "CheckAppid"
                                                     << "RA_IPPID" << t.internalCif + "RA_IPPID";
    }
}

// A control missing from the page is an internal error naming its id, and a failure.
void PageEngineTest::missingElement()
{
    QFETCH(QString, lang);
    QFETCH(QString, function);
    QFETCH(QString, id);
    QFETCH(QString, alert);

    QVERIFY(FreshData(lang));
    // The control is removed first, so the check finds no element under its id.
    QVERIFY(m_harness->Run(QString("var e = document.getElementById('%1'); "
                                   "e.parentNode.removeChild(e);")
                               .arg(id)));
    // The function is called directly, not through GoNext, and the value it returns is read back.
    const std::optional<QVariant> returned = m_harness->Run(function + "('" + id + "')");
    QVERIFY(returned);
    QCOMPARE(returned->toBool(), false);
    QCOMPARE(m_harness->Page().m_alerts, QStringList{alert});
}

// ---------------------------------------------------------------------------------------------
// GoNext: the first problem only, in the order of the checks; mandatory follows the class.

void PageEngineTest::goNext_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("focus");  // id of the focused control afterwards, or ""
    QTest::addColumn<QString>("marked"); // id of the control in the error colour, or ""

    // This replaces the whole class attribute. GoNext judges what is mandatory from the class text
    // at the moment it runs.
    auto className = [](const QString& id, const QString& cls) {
        return QString("document.getElementById('%1').className = '%2';").arg(id, cls);
    };

    for (const ScriptTexts& t : kTexts) {
        auto row = [&](const char* name, const QString& setup, bool result, const QString& alert,
                       const QString& focus, const QString& marked) {
            QTest::newRow(qPrintable(RowName(t, name)))
                << t.lang << setup << result << alert << focus << marked;
        };

        // With only the valid values, GoNext returns true, with no alert, no focused control and
        // nothing marked.
        row("all valid", "", true, "", "", "");
        row("optional fields may stay empty", SetValue("RA_TITLE1", ""), true, "", "", "");
        row("empty name", SetValue("RA_NAME", ""), false, t.mandatory, "RA_NAME", "RA_NAME");
        row("empty surname", SetValue("RA_SURNAME", ""), false, t.mandatory, "RA_SURNAME",
            "RA_SURNAME");
        // Blanks alone are no value.
        row("blank name", SetValue("RA_NAME", "   "), false, t.mandatory, "RA_NAME", "RA_NAME");
        row("tab and no-break space as surname", SetValue("RA_SURNAME", "\t\u00a0 "), false,
            t.mandatory, "RA_SURNAME", "RA_SURNAME");
        row("blank password is a missing value", SetValue("RA_REVOKE_PASSWD", "    "), false,
            t.mandatory, "RA_REVOKE_PASSWD", "RA_REVOKE_PASSWD");
        // Blanks around other characters are allowed: "  Jan " passes, while "   " alone counts as
        // missing.
        row("name with blanks around it passes", SetValue("RA_NAME", "  Jan "), true, "", "", "");
        // Only the control the message speaks of is red, also when an earlier check marked
        // another one further down the page.
        row("a mark of an earlier check is cleared",
            SetValue("RA_NAME", "") + Marked("RA_PHONE") + " = 'rgb(255, 192, 192)';", false,
            t.mandatory, "RA_NAME", "RA_NAME");
        // Empty CIF and password values give the mandatory message, not their format messages. The
        // mandatory test runs before the format checks.
        row("empty CIF is a missing value first", SetValue("RA_IPPID", ""), false, t.mandatory,
            "RA_IPPID", "RA_IPPID");
        row("empty password is a missing value first", SetValue("RA_REVOKE_PASSWD", ""), false,
            t.mandatory, "RA_REVOKE_PASSWD", "RA_REVOKE_PASSWD");
        // GoNext focuses the e-mail field itself, also where the e-mail check does not.
        row("wrong e-mail", SetValue("RA_ANS_EMAIL", "jan novak@firma.cz"), false, t.email,
            "RA_ANS_EMAIL", "RA_ANS_EMAIL");
        row("short password", SetValue("RA_REVOKE_PASSWD", "abc"), false, t.passwordLength,
            "RA_REVOKE_PASSWD", "RA_REVOKE_PASSWD");
        row("wrong phone", SetValue("RA_PHONE", "00420601123456"), false, t.phone, "RA_PHONE",
            "RA_PHONE");
        row("wrong CIF", SetValue("RA_IPPID", "12-456"), false, t.cif, "RA_IPPID", "RA_IPPID");
        // Each of these rows sets two faults, and only the earlier check's alert appears. E-mail
        // comes before password, password before phone, and phone before CIF.
        row("e-mail before password",
            SetValue("RA_ANS_EMAIL", "x y@z") + SetValue("RA_REVOKE_PASSWD", "a-b"), false, t.email,
            "RA_ANS_EMAIL", "RA_ANS_EMAIL");
        row("password before phone",
            SetValue("RA_REVOKE_PASSWD", "a-bcd") + SetValue("RA_PHONE", "+4"), false,
            t.passwordChars, "RA_REVOKE_PASSWD", "RA_REVOKE_PASSWD");
        row("phone before CIF", SetValue("RA_PHONE", "+4") + SetValue("RA_IPPID", "1"), false,
            t.phone, "RA_PHONE", "RA_PHONE");

        // Class words set by the program change what must be filled.
        row("mandatory made optional may stay empty",
            className("RA_NAME", "optional") + SetValue("RA_NAME", ""), true, "", "", "");
        row("optional made mandatory must be filled", className("RA_TITLE1", "mandatory"), false,
            t.mandatory, "RA_TITLE1", "RA_TITLE1");
        row("mandatory appended to an empty class", className("RA_GQ", " mandatory"), false,
            t.mandatory, "RA_GQ", "RA_GQ");
        // "mandatory" is matched anywhere in the class text, so "nonmandatory" counts and RA_I
        // must be filled.
        row("mandatory inside a longer class word", className("RA_I", "nonmandatory"), false,
            t.mandatory, "RA_I", "RA_I");
        // A mandatory control in a hidden row, disabled or not displayed is still required and
        // marked red. Focus stays off it, so the focus column is "".
        row("mandatory in a hidden row is still required, not focused",
            className("RA_ORG_UNIT1", "mandatory"), false, t.mandatory, "", "RA_ORG_UNIT1");
        row("disabled mandatory is still required, not focused",
            SetValue("RA_SURNAME", "") + "document.getElementById('RA_SURNAME').disabled = true;",
            false, t.mandatory, "", "RA_SURNAME");
        row("mandatory hidden by its own style is not focused",
            SetValue("RA_NAME", "") + "document.getElementById('RA_NAME').style.display = 'none';",
            false, t.mandatory, "", "RA_NAME");
        // The English page has the Kavisto form after the organisation form.
        row("form order decides the first empty field",
            className("RA_O", "mandatory") + SetValue("RA_PHONE", ""), false, t.mandatory,
            t.lang == "en" ? "RA_O" : "RA_PHONE", t.lang == "en" ? "RA_O" : "RA_PHONE");
    }
}

void PageEngineTest::goNext()
{
    QFETCH(QString, lang);
    QFETCH(QString, setup);
    QFETCH(bool, result);
    QFETCH(QString, alert);
    QFETCH(QString, focus);
    QFETCH(QString, marked);

    QVERIFY(FreshData(lang));
    // One script fills valid values, applies the row's setup and calls GoNext. It returns the
    // result, the focused id and the ids of all input elements with an inline background, joined
    // with commas.
    const QJsonObject after = RunJson(*m_harness, kFillValid + setup +
                                                      QString(R"((function () {
        var result = GoNext();
        var marked = Array.prototype.filter.call(document.getElementsByTagName("input"),
            function (e) { return e.style.backgroundColor != ""; });
        return { result: result, focus: %1,
                 marked: marked.map(function (e) { return e.id; }).join() };
    })())")
                                                          .arg(kFocusedId))
                                  .toObject();
    QVERIFY(after.contains("result"));
    QCOMPARE(after["result"].toBool(), result);
    QVERIFY(m_harness->Settled());
    QCOMPARE(m_harness->Page().m_alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(after["focus"].toString(), focus);
    // marked must equal exactly one id or "". A second red input fails the row, such as a stale
    // RA_PHONE mark. Select elements are not collected.
    QCOMPARE(after["marked"].toString(), marked);
    QVERIFY(m_harness->Page().m_handOvers.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Enter key and continue button: the same checks, then the hand-over "URL_DATACHECK".

void PageEngineTest::enterKey_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("focusId");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("alert");

    for (const ScriptTexts& t : kTexts) {
        QTest::newRow(qPrintable(RowName(t, "valid, Enter in a text field")))
            << t.lang << "RA_TITLE1"
            << ""
            << "";
        QTest::newRow(qPrintable(RowName(t, "valid, Enter in the country list")))
            << t.lang << "RA_COUNTRY"
            << ""
            << "";
        QTest::newRow(qPrintable(RowName(t, "empty name, Enter")))
            << t.lang << "RA_TITLE1" << SetValue("RA_NAME", "") << t.mandatory;
        QTest::newRow(qPrintable(RowName(t, "wrong CIF, Enter")))
            << t.lang << "RA_PHONE" << SetValue("RA_IPPID", "ABC") << t.cif;
    }
}

void PageEngineTest::enterKey()
{
    QFETCH(QString, lang);
    QFETCH(QString, focusId);
    QFETCH(QString, setup);
    QFETCH(QString, alert);

    QVERIFY(FreshData(lang));
    QVERIFY(m_harness->Run(kFillValid + setup));
    QVERIFY(m_harness->Run("document.getElementById('" + focusId + "').focus();"));
    // Focus reaches the engine asynchronously, so the test polls until activeElement has the
    // expected id before pressing the key.
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->RunText(kFocusedId), focusId,
                              testsupport::ENGINE_ANSWER_MS);
    // A QWebEngineView takes keyboard input through its focus proxy widget, so the key is sent
    // there.
    QWidget* target = m_harness->View().focusProxy();
    QVERIFY(target);

    RecordingPage& page = m_harness->Page();
    QTest::keyClick(target, Qt::Key_Return);
    if (alert.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(page.m_handOvers.size(), 1, testsupport::ENGINE_ANSWER_MS);
        // A successful Enter hands over exactly one URL ending in /URL_DATACHECK, with no alert.
        QVERIFY(page.m_handOvers.first().toString().endsWith("/URL_DATACHECK"));
        QVERIFY(page.m_alerts.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(page.m_alerts, QStringList{alert}, testsupport::ENGINE_ANSWER_MS);
        QVERIFY(page.m_handOvers.isEmpty());
    }

    // The continue button does the same as Enter.
    m_harness->ClearRecords();
    // This is the continue button that structure requires to be unique inside table.table_button.
    QVERIFY(m_harness->Run("document.querySelector('table.table_button input').click();"));
    if (alert.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(page.m_handOvers.size(), 1, testsupport::ENGINE_ANSWER_MS);
        QVERIFY(page.m_handOvers.first().toString().endsWith("/URL_DATACHECK"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(page.m_alerts, QStringList{alert}, testsupport::ENGINE_ANSWER_MS);
        QVERIFY(page.m_handOvers.isEmpty());
    }
}

void PageEngineTest::keysConsumed_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("alerts");

    for (const ScriptTexts& t : kTexts) {
        QTest::newRow(qPrintable(RowName(t, "Enter, checks pass")))
            << t.lang << "Enter" << 13 << "" << true << 0;
        QTest::newRow(qPrintable(RowName(t, "Enter, checks fail")))
            << t.lang << "Enter" << 13 << SetValue("RA_NAME", "") << true << 1;
        QTest::newRow(qPrintable(RowName(t, "letter passes")))
            << t.lang << "a" << 65 << SetValue("RA_NAME", "") << false << 0;
        QTest::newRow(qPrintable(RowName(t, "Tab passes")))
            << t.lang << "Tab" << 9 << "" << false << 0;
    }
}

// The Enter key goes no further than the page's handler, whether or not the checks pass;
// other keys reach the controls.
void PageEngineTest::keysConsumed()
{
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(int, keyCode);
    QFETCH(QString, setup);
    QFETCH(bool, consumed);
    QFETCH(int, alerts);

    QVERIFY(FreshData(lang));
    // dispatchEvent returns false when a handler cancels the cancelable event. The value is
    // therefore true exactly when the key was not consumed.
    const std::optional<QVariant> notCancelled = m_harness->Run(
        kFillValid + setup +
        QString("document.getElementById('RA_CITY').dispatchEvent(new KeyboardEvent('keydown', "
                "{ key: '%1', keyCode: %2, bubbles: true, cancelable: true }))")
            .arg(key)
            .arg(keyCode));
    QVERIFY(notCancelled);
    // Enter with an empty name returns false, is consumed, and raises one alert. "a" with the same
    // empty name returns true and raises none, so a letter never starts the checks.
    QCOMPARE(!notCancelled->toBool(), consumed);
    QVERIFY(m_harness->Settled());
    QCOMPARE(m_harness->Page().m_alerts.size(), alerts);
}

// ---------------------------------------------------------------------------------------------
// What the operator sees: the failing control is red on the screen before its message box
// opens, and the buttons are as wide as their texts.

void PageEngineTest::errorColourBeforeTheMessage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("id");

    for (const ScriptTexts& t : kTexts) {
        auto row = [&](const char* name, const QString& setup, const char* id) {
            QTest::newRow(qPrintable(RowName(t, name))) << t.lang << setup << QString(id);
        };
        row("empty mandatory field", SetValue("RA_SURNAME", ""), "RA_SURNAME");
        row("wrong e-mail", SetValue("RA_ANS_EMAIL", "x y@z"), "RA_ANS_EMAIL");
        row("short password", SetValue("RA_REVOKE_PASSWD", "abc"), "RA_REVOKE_PASSWD");
        row("wrong phone", SetValue("RA_PHONE", "+4"), "RA_PHONE");
        row("wrong CIF", SetValue("RA_IPPID", "12"), "RA_IPPID");
    }
}

void PageEngineTest::errorColourBeforeTheMessage()
{
    QFETCH(QString, lang);
    QFETCH(QString, setup);
    QFETCH(QString, id);

    QVERIFY(FreshData(lang));
    QVERIFY(m_harness->Run(kFillValid + setup));
    // A point inside the control, right of its text, in the view's pixels.
    const QJsonObject box =
        RunJson(*m_harness, QString("(function () { var e = document.getElementById('%1');"
                                    "  e.scrollIntoView(); var r = e.getBoundingClientRect();"
                                    "  return { x: r.right - 4, y: (r.top + r.bottom) / 2 }; })()")
                                .arg(id))
            .toObject();
    QVERIFY(box.contains("x"));
    // The bounding rectangle is in CSS pixels, and multiplying by zoomFactor maps it to the view's
    // pixels. The point sits 4 px inside the right edge at mid-height, where only background
    // shows.
    const QPoint at(qRound(box["x"].toDouble() * m_harness->View().zoomFactor()),
                    qRound(box["y"].toDouble() * m_harness->View().zoomFactor()));
    const QColor error(0xFF, 0xC0, 0xC0);

    // The box handler looks at the screen while the page waits for the box to close.
    bool redWhileBoxOpen = false;
    QColor seen;
    // m_onAlert runs while the alert is open and the page waits. qWaitFor grabs the view
    // repeatedly until the pixel equals the error colour or 5000 ms pass.
    m_harness->Page().m_onAlert = [&](const QString&) {
        redWhileBoxOpen = QTest::qWaitFor(
            [&] {
                seen = m_harness->View().grab().toImage().pixelColor(at);
                return seen == error;
            },
            5000);
    };
    QVERIFY(m_harness->Run("GoNext(); true;"));
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->Page().m_alerts.size(), 1, testsupport::ENGINE_ANSWER_MS);
    // The handler is removed so that alerts in later tests do not grab the screen.
    m_harness->Page().m_onAlert = nullptr;
    QVERIFY2(redWhileBoxOpen, qPrintable("colour at the control: " + seen.name()));
}

void PageEngineTest::buttonsFitTheirTexts_data()
{
    QTest::addColumn<QString>("page");
    for (const ScriptTexts& t : kTexts) {
        // Each language adds one row for its data page and one for its summary page.
        QTest::newRow(qPrintable(t.lang + ": data page")) << "data_" + t.lang + ".htm";
        QTest::newRow(qPrintable(t.lang + ": summary page")) << "summary_" + t.lang + ".htm";
    }
}

// The text of every button is measured in the button's own font and compared with the room
// inside the button.
void PageEngineTest::buttonsFitTheirTexts()
{
    QFETCH(QString, page);
    QVERIFY(m_harness->Load(page));
    // The canvas measures each button's value in the button's computed font. The room is
    // clientWidth minus the left and right padding.
    const QJsonArray buttons = RunJson(*m_harness, R"((function () {
        var context = document.createElement("canvas").getContext("2d");
        return Array.prototype.map.call(document.querySelectorAll("input[type=button]"),
            function (button) {
                var style = getComputedStyle(button);
                context.font = style.font;
                return { text: button.value,
                         needed: context.measureText(button.value).width,
                         room: button.clientWidth - parseFloat(style.paddingLeft) -
                               parseFloat(style.paddingRight) };
            });
    })())")
                                   .toArray();
    // Every page has exactly one button. The check needed > 0 also catches an empty text or a font
    // that measures nothing.
    QCOMPARE(buttons.size(), 1);
    for (const QJsonValue& value : buttons) {
        const QJsonObject button = value.toObject();
        QVERIFY2(button["needed"].toDouble() > 0, qPrintable(button["text"].toString()));
        QVERIFY2(button["needed"].toDouble() <= button["room"].toDouble(),
                 qPrintable(QString("%1: %2 px of text in %3 px")
                                .arg(button["text"].toString())
                                .arg(button["needed"].toDouble())
                                .arg(button["room"].toDouble())));
    }
}

// ---------------------------------------------------------------------------------------------
// Structure the program relies on.

void PageEngineTest::structure_data()
{
    QTest::addColumn<QString>("lang");
    for (const ScriptTexts& t : kTexts)
        QTest::newRow(qPrintable(t.lang)) << t.lang;
}

void PageEngineTest::structure()
{
    QFETCH(QString, lang);
    QVERIFY(LoadData(lang));

    // This collects every text input and select with its tag, type, maxlength, class and the
    // number of labels whose for names it.
    const QJsonArray fields = RunJson(*m_harness, R"((function () {
        var ids = [];
        var all = document.querySelectorAll("input[type=text], select");
        for (var i = 0; i < all.length; i++) {
            var e = all[i];
            ids.push({ id: e.id, name: e.name, tag: e.tagName.toLowerCase(), type: e.type,
                       maxlength: e.hasAttribute("maxlength") ? e.maxLength : -1,
                       cls: e.className,
                       label: document.querySelectorAll("label[for=" + e.id + "]").length });
        }
        return ids;
    })())")
                                  .toArray();

    QMap<QString, QJsonObject> byId;
    for (const QJsonValue& field : fields)
        byId.insert(field["id"].toString(), field.toObject());
    // byId keeps one entry per id. Equal counts of 25 on both sides mean no id repeats, and with
    // every spec id present the set is exact.
    QCOMPARE(byId.size(), int(std::size(kFields)));
    QCOMPARE(fields.size(), int(std::size(kFields)));

    for (const FieldSpec& spec : kFields) {
        const QString id = spec.id;
        QVERIFY2(byId.contains(id), qPrintable(id));
        const QJsonObject field = byId[id];
        const bool select = QString(spec.kind) == "select";
        QCOMPARE(field["tag"].toString(), select ? QString("select") : QString("input"));
        QCOMPARE(field["type"].toString(), select ? QString("select-one") : QString("text"));
        QCOMPARE(field["maxlength"].toInt(), spec.maxLength);
        QCOMPARE(field["cls"].toString(), QString(spec.className));
        QCOMPARE(field["name"].toString(), id);
        // Each field must be named by exactly one label.
        QCOMPARE(field["label"].toInt(), 1);
    }

    // Rows, tables and forms the program and the definition file address by id.
    const QStringList containers = ToStringList(RunJson(*m_harness, R"((function () {
        var ids = ["COMMENTS_B", "RA_PERSON_B", "RA_PERSOTHER_B", "RA_PERSONALNUM_B",
                   "RA_CLIENT_LANGUAGE_B", "RA_KAVISTO", "RA_KAVISTO_B", "RA_ADDR_TITLE",
                   "RA_PERSONAL_ADDRESS_B", "RA_ORGANIZATION_B", "RA_O_B", "RA_O_SN", "RA_OU_B",
                   "RA_OU1_B", "RA_OU2_B", "RA_JOBTITLE_B", "RA_JOBTITLE1_B", "RA_JOBTITLE2_B",
                   "RA_CERTIFICATE_B", "RA_ANS_EMAIL_B", "divPage", "divHeader", "divTitle",
                   "divBodyData"];
        return ids.map(function (id) {
            var e = document.getElementById(id);
            return e ? id + " " + e.tagName.toLowerCase() + " " + e.className : id + " missing";
        });
    })())"));
    // Entries read "id tag class". An empty class leaves a trailing blank, as in "RA_PERSON_B
    // table ", and an absent element reads "id missing".
    QCOMPARE(containers, QStringList({
                             "COMMENTS_B p note",
                             "RA_PERSON_B table ",
                             "RA_PERSOTHER_B table ",
                             "RA_PERSONALNUM_B table ",
                             "RA_CLIENT_LANGUAGE_B table ",
                             "RA_KAVISTO legend ",
                             "RA_KAVISTO_B table ",
                             "RA_ADDR_TITLE legend ",
                             "RA_PERSONAL_ADDRESS_B table ",
                             "RA_ORGANIZATION_B form ",
                             "RA_O_B table ",
                             "RA_O_SN span ",
                             "RA_OU_B table ",
                             "RA_OU1_B tr hidden_item",
                             "RA_OU2_B tr hidden_item",
                             "RA_JOBTITLE_B table hidden_item",
                             "RA_JOBTITLE1_B tr hidden_item",
                             "RA_JOBTITLE2_B tr hidden_item",
                             "RA_CERTIFICATE_B form ",
                             "RA_ANS_EMAIL_B tr ",
                             "divPage div plocha",
                             "divHeader div horni-pruh",
                             "divTitle div titulek",
                             "divBodyData div body_data",
                         }));

    // Each field sits in its table and row.
    const QString placement = m_harness->RunText(R"((function () {
        function inside(id, container) {
            return document.getElementById(container).contains(document.getElementById(id));
        }
        var pairs = [["RA_TITLE1", "RA_PERSON_B"], ["RA_NAME", "RA_PERSON_B"],
                     ["RA_SURNAME", "RA_PERSON_B"], ["RA_TITLE2", "RA_PERSON_B"],
                     ["RA_I", "RA_PERSOTHER_B"], ["RA_GQ", "RA_PERSOTHER_B"],
                     ["RA_RC", "RA_PERSONALNUM_B"], ["RA_LANGUAGE", "RA_CLIENT_LANGUAGE_B"],
                     ["RA_PHONE", "RA_KAVISTO_B"], ["RA_IPPID", "RA_KAVISTO_B"],
                     ["RA_STREET", "RA_PERSONAL_ADDRESS_B"], ["RA_PSC", "RA_PERSONAL_ADDRESS_B"],
                     ["RA_O", "RA_O_B"], ["RA_ORG_UNIT", "RA_OU_B"], ["RA_ORG_UNIT1", "RA_OU1_B"],
                     ["RA_ORG_UNIT2", "RA_OU2_B"], ["RA_JOBTITLE", "RA_JOBTITLE_B"],
                     ["RA_JOBTITLE1", "RA_JOBTITLE1_B"], ["RA_JOBTITLE2", "RA_JOBTITLE2_B"],
                     ["RA_ANS_EMAIL", "RA_ANS_EMAIL_B"],
                     ["RA_REVOKE_PASSWD", "RA_CERTIFICATE_B"]];
        var wrong = pairs.filter(function (p) { return !inside(p[0], p[1]); });
        if (inside("RA_COUNTRY", "RA_PERSONAL_ADDRESS_B"))
            wrong.push(["RA_COUNTRY", "own table"]);
        return wrong.map(function (p) { return p.join(" in "); }).join(", ");
    })())");
    // An empty string means every field sits in its container. Failures are listed as "field in
    // container". RA_COUNTRY must lie outside the personal address table.
    QCOMPARE(placement, QString());

    for (const PageTexts& texts : kPages) {
        if (texts.lang != lang)
            continue;
        // Forms are read by their name attribute, in page order.
        QCOMPARE(ToStringList(RunJson(*m_harness, R"(Array.prototype.map.call(document.forms,
                     function (f) { return f.getAttribute("name"); }))")),
                 texts.formOrder);
        QCOMPARE(ToStringList(RunJson(*m_harness, R"(Array.prototype.reduce.call(
                     document.getElementById("RA_LANGUAGE").options,
                     function (list, o) { return list.concat([o.value, o.text]); }, []))")),
                 texts.clientLanguages);
    }

    // Page-level contract: UTF-8 decoded, the continue button, the scripts loaded.
    QCOMPARE(m_harness->RunText("document.characterSet"), QString("UTF-8"));
    // There must be exactly one input.my_button of type button inside table.table_button.
    QCOMPARE(m_harness->RunText("document.querySelectorAll('table.table_button input."
                                "my_button[type=button]').length"),
             QString("1"));
    QCOMPARE(m_harness->RunText("document.querySelector('div.textsmall').getAttribute('align')"),
             QString("right"));
    // All ten script functions the pages use must be defined once the page has loaded.
    QCOMPARE(m_harness->RunText(
                 "[typeof GoNext, typeof TestValues, typeof CheckValidEmailByID, "
                 "typeof isRFC822ValidEmail, typeof ChallengePasswordCheck, typeof PhoneNumCheck, "
                 "typeof CheckAppid, typeof SetFocus, typeof InsertClientLanguageList, "
                 "typeof InsertCountryList].join()"),
             QString("function,function,function,function,function,function,function,function,"
                     "function,function"));
}

void PageEngineTest::texts_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kPages)); ++i)
        QTest::newRow(qPrintable(kPages[i].lang)) << i;
}

void PageEngineTest::texts()
{
    QFETCH(int, index);
    const PageTexts& texts = kPages[index];
    QVERIFY(LoadData(texts.lang));

    QCOMPARE(m_harness->RunText("document.getElementById('divTitle').textContent"), texts.title);
    QCOMPARE(m_harness->RunText("document.querySelector('input.my_button').value"), texts.button);
    QStringList legends = ToStringList(
        RunJson(*m_harness, "Array.prototype.map.call(document.getElementsByTagName('legend'), "
                            "function (l) { return l.textContent; })"));
    // The English legends read client, address, organisation, Kavisto, certificate. Moving index 3
    // to index 1 yields client, Kavisto, address, organisation, certificate, the order kPages
    // holds.
    if (texts.lang == "en") // compare in the Czech order of the forms
        legends.move(3, 1);
    QCOMPARE(legends, texts.legends);
    QCOMPARE(ToStringList(RunJson(*m_harness, "['th1', 'th2', 'th3'].map(function (c) { return "
                                              "document.querySelector('td.' + c).textContent; })")),
             texts.headings);

    const QJsonObject labels = RunJson(*m_harness, R"((function () {
        var labels = {};
        var all = document.getElementsByTagName("label");
        for (var i = 0; i < all.length; i++)
            labels[all[i].htmlFor] = all[i].textContent;
        return labels;
    })())")
                                   .toObject();
    // Labels are keyed by htmlFor, so exactly 25 keys means one label per field and no repeated
    // for.
    QCOMPARE(labels.size(), int(std::size(kFields)));
    for (auto it = texts.labels.begin(); it != texts.labels.end(); ++it)
        QCOMPARE(labels[it.key()].toString(), it.value());

    // Bold labels.
    QCOMPARE(ToStringList(RunJson(*m_harness,
                                  "Array.prototype.map.call(document.querySelectorAll('label b'), "
                                  "function (b) { return b.parentNode.htmlFor; })")),
             QStringList({"RA_NAME", "RA_SURNAME", "RA_COUNTRY", "RA_O", "RA_ANS_EMAIL",
                          "RA_REVOKE_PASSWD"}));
}

void PageEngineTest::countries_data()
{
    // The same rows are used, one per language code.
    structure_data();
}

void PageEngineTest::countries()
{
    QFETCH(QString, lang);
    QVERIFY(LoadData(lang));

    const QJsonObject list = RunJson(*m_harness, R"((function () {
        var select = document.getElementById("RA_COUNTRY");
        var groups = select.getElementsByTagName("optgroup");
        var result = { labels: [], groups: [], first: [], options: select.options.length,
                       selected: select.value };
        for (var i = 0; i < groups.length; i++) {
            result.labels.push(groups[i].label);
            result.groups.push(Array.prototype.map.call(groups[i].getElementsByTagName("option"),
                function (o) { return o.value; }).join(" "));
        }
        for (var k = 0; k < 2; k++)
            result.first.push(select.options[k].value + " " + select.options[k].text);
        return result;
    })())")
                                 .toObject();

    const PageTexts* texts = nullptr;
    for (const PageTexts& t : kPages)
        if (t.lang == lang)
            texts = &t;
    QVERIFY(texts);

    // There are 247 options in three groups, each labelled with dashes. The first group holds CZ
    // and SK, and only the second group's order differs on the English page.
    QCOMPARE(list["options"].toInt(), 247);
    QCOMPARE(ToStringList(list["labels"]), QStringList(3, "----------"));
    const QStringList groups = ToStringList(list["groups"]);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0], QString("CZ SK"));
    QCOMPARE(groups[1], lang == "en" ? kEuropeEnglish : kEuropeCzechSlovak);
    QCOMPARE(groups[2], kWorld);
    QCOMPARE(ToStringList(list["first"]).join(' '), texts->firstCountries);
    // Without a value set by the program the first option is selected.
    QCOMPARE(list["selected"].toString(), QString("CZ"));
}

// The style sheets and images are served beside the page under their lower-case names.
void PageEngineTest::styleAndImages()
{
    QVERIFY(LoadData("cs"));
    // computed reads one property of getComputedStyle for the element with that id.
    auto computed = [&](const QString& id, const QString& property) {
        return m_harness->RunText(
            QString("getComputedStyle(document.getElementById('%1')).%2").arg(id, property));
    };
    // Mandatory and optional fields get different backgrounds from the style sheet. The
    // hidden_item class turns rows such as RA_OU1_B off with display none.
    QCOMPARE(computed("RA_NAME", "backgroundColor"), QString("rgb(253, 251, 213)"));
    QCOMPARE(computed("RA_TITLE1", "backgroundColor"), QString("rgb(255, 255, 255)"));
    QCOMPARE(computed("RA_OU1_B", "display"), QString("none"));
    QCOMPARE(computed("RA_JOBTITLE_B", "display"), QString("none"));
    QCOMPARE(computed("divHeader", "height"), QString("85px"));
    QCOMPARE(computed("divHeader", "backgroundColor"), QString("rgb(53, 98, 163)"));
    QCOMPARE(computed("divTitle", "left"), QString("220px"));
    QCOMPARE(computed("divTitle", "top"), QString("35px"));

    // The images the style sheets name decode in the engine at their sizes.
    QVERIFY(m_harness->Run(R"(
        window.testImages = ["tivra_lista_thin.jpg", "bck_button.gif"].map(function (name) {
            var image = new Image();
            image.src = name;
            return image;
        });)"));
    // Images load asynchronously, so the test polls until both are complete. They must decode at
    // 960x85 and 3x26, and keeping them on window lets later scripts reach them.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_harness->RunText("testImages.map(function (i) { return i.complete ? "
                           "i.naturalWidth + 'x' + i.naturalHeight : 'loading'; })"
                           ".join()"),
        QString("960x85,3x26"), testsupport::ENGINE_ANSWER_MS);
    QVERIFY(computed("divHeader", "backgroundImage").contains("tivra_lista_thin.jpg"));
    QVERIFY(m_harness
                ->RunText("getComputedStyle(document.querySelector('input.my_button'))"
                          ".backgroundImage")
                .contains("bck_button.gif"));
}

void PageEngineTest::assistiveTechnology_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("title");
    for (const PageTexts& t : kPages) {
        // Each language gets a data row and a summary row, each paired with the title its header
        // strip shows.
        QTest::newRow(qPrintable("data_" + t.lang)) << "data_" + t.lang + ".htm" << t.lang << t.title;
        QTest::newRow(qPrintable("summary_" + t.lang))
            << "summary_" + t.lang + ".htm" << t.lang << t.summaryTitle;
    }
}

void PageEngineTest::assistiveTechnology()
{
    QFETCH(QString, page);
    QFETCH(QString, lang);
    QFETCH(QString, title);
    QVERIFY(m_harness->Load(page));

    // The language of the page, its title (the header strip's text) as the document's title and
    // its one level-1 heading, the body area as the main landmark, the strip as the banner.
    QCOMPARE(m_harness->RunText("document.documentElement.lang"), lang);
    // The document title must equal the header strip's text.
    QCOMPARE(m_harness->RunText("document.title"), title);
    QCOMPARE(ToStringList(RunJson(*m_harness, R"(Array.prototype.map.call(
                 document.querySelectorAll("[role=heading], h1, h2, h3, h4, h5, h6"),
                 function (e) { return e.id + " " + e.getAttribute("aria-level") + " " +
                                       e.textContent; }))")),
             QStringList{"divTitle 1 " + title});
    QCOMPARE(ToStringList(RunJson(*m_harness, R"(Array.prototype.map.call(
                 document.querySelectorAll("[role=main], main, [role=banner], header"),
                 function (e) { return e.id + " " + e.getAttribute("role"); }))")),
             (QStringList{"divHeader banner", "divBodyData main"}));
    // Summary pages have no fields, so only data pages go on to the field checks.
    if (!page.startsWith("data_"))
        return;

    // Every field: required exactly where its class says mandatory, described by its example
    // cell where it has one, invalid nowhere yet.
    const QJsonArray fields = RunJson(*m_harness, R"(Array.prototype.map.call(
        document.querySelectorAll("input[type=text], select"), function (e) {
            return { id: e.id, required: e.getAttribute("aria-required"),
                     invalid: e.getAttribute("aria-invalid"),
                     describedBy: e.getAttribute("aria-describedby"),
                     hint: !!document.getElementById(e.id + "_HINT") }; }))")
                                  .toArray();
    QCOMPARE(fields.size(), int(std::size(kFields)));
    for (const QJsonValue& value : fields) {
        const QJsonObject field = value.toObject();
        const QString id = field["id"].toString();
        const auto spec = std::find_if(std::begin(kFields), std::end(kFields),
                                       [&](const FieldSpec& f) { return id == f.id; });
        QVERIFY2(spec != std::end(kFields), qPrintable(id));
        const bool mandatory = QString(spec->className) == "mandatory";
        // aria-required must be "true" for the mandatory class and absent otherwise. A null
        // attribute reads as "" through toString.
        QCOMPARE(field["required"].toString(), mandatory ? QString("true") : QString());
        QVERIFY2(field["invalid"].isNull(), qPrintable(id));
        // The hidden second and third rows have no example cell.
        const bool hidden = QStringList{"RA_ORG_UNIT1", "RA_ORG_UNIT2", "RA_JOBTITLE1",
                                        "RA_JOBTITLE2"}
                                .contains(id);
        // The four hidden second and third rows have no <id>_HINT and no aria-describedby. Every
        // other field is described by its hint.
        QCOMPARE(field["hint"].toBool(), !hidden);
        QCOMPARE(field["describedBy"].toString(), hidden ? QString() : id + "_HINT");
    }
    // The phone number's hint says it is written in international form.
    QVERIFY(!RunJson(*m_harness, Said("RA_PHONE")).toObject()["described"].toString().isEmpty());
}

void PageEngineTest::requiredFollowsTheClass_data()
{
    structure_data();
}

void PageEngineTest::requiredFollowsTheClass()
{
    QFETCH(QString, lang);
    // FreshData is used because the class attributes are rewritten below.
    QVERIFY(FreshData(lang));
    // The program writes class names as whole attributes after the page has loaded.
    QVERIFY(m_harness->Run(R"(
        document.getElementById("RA_TITLE1").setAttribute("class", "mandatory");
        document.getElementById("RA_SURNAME").setAttribute("class", "optional");
        document.getElementById("RA_COUNTRY").setAttribute("class", "optional");
        document.getElementById("RA_O").setAttribute("class", "optional hidden_item"); true;)"));
    // RA_TITLE1 becomes required, while RA_SURNAME, RA_COUNTRY and "optional hidden_item" lose it.
    // RA_NAME keeps its own. A missing attribute prints as "null" through string concatenation.
    QCOMPARE(ToStringList(RunJson(*m_harness, R"(["RA_TITLE1", "RA_SURNAME", "RA_COUNTRY", "RA_O",
        "RA_NAME"].map(function (id) {
            return id + " " + document.getElementById(id).getAttribute("aria-required"); }))")),
             (QStringList{"RA_TITLE1 true", "RA_SURNAME null", "RA_COUNTRY null", "RA_O null",
                          "RA_NAME true"}));
}

void PageEngineTest::summary_data()
{
    // The same index rows as texts() are used, one per entry of kPages.
    texts_data();
}

void PageEngineTest::summary()
{
    QFETCH(int, index);
    const PageTexts& texts = kPages[index];
    QVERIFY(m_harness->Load("summary_" + texts.lang + ".htm"));

    QCOMPARE(m_harness->RunText("document.characterSet"), QString("UTF-8"));
    QCOMPARE(m_harness->RunText("document.getElementById('divTitle').textContent"),
             texts.summaryTitle);
    QCOMPARE(m_harness->RunText("(function () { var e = document.getElementById("
                                "'RA_TEMPLATE_HTML'); return e.tagName + ' ' + e.textContent; "
                                "})()"),
             "SPAN " + texts.placeholder);
    QCOMPARE(m_harness->RunText("document.querySelector('table.table_button p.note')"
                                ".textContent"),
             texts.confirmation);
    // The summary page carries no script element, yet its button must still hand over below.
    QCOMPARE(m_harness->RunText("document.querySelectorAll('script').length"), QString("0"));

    // The program puts its table into the placeholder; the button hands over.
    QVERIFY(m_harness->Run("document.getElementById('RA_TEMPLATE_HTML').innerHTML = "
                           "'<table class=\"basic\"><tr><td class=\"colh\">x</td></tr></table>';"));
    // The injected table's colh cell must pick up the page's style sheet.
    QCOMPARE(m_harness->RunText("getComputedStyle(document.querySelector('td.colh'))"
                                ".backgroundColor"),
             QString("rgb(190, 203, 235)"));
    QCOMPARE(m_harness->RunText("document.querySelector('input.my_button').value"),
             texts.summaryButton);
    QVERIFY(m_harness->Run("document.querySelector('input.my_button').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->Page().m_handOvers.size(), 1,
                              testsupport::ENGINE_ANSWER_MS);
    // The summary button hands over a URL ending in /URL_CREATE_REQ.
    QVERIFY(m_harness->Page().m_handOvers.first().toString().endsWith("/URL_CREATE_REQ"));
}

int main(int argc, char** argv)
{
    // Qt WebEngine requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // This call stays ahead of QApplication, in the same order as the attribute above.
    PageHarness::RegisterScheme();
    QApplication app(argc, argv);
    PageEngineTest test;
    // qExec runs the private slots in order of declaration, each X_data before its X.
    return QTest::qExec(&test, argc, argv);
}

#include "PageEngineTest.moc"

// CheckValue: every check flag with its message and parameters, birth numbers, dates and times,
// and the operator's answer for warn-only checks.
#include "FormTestSupport.h"

#include "form/data/CheckValue.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// These ids are what CheckValue receives as labelId, and it looks up the item's name to put into
// the message; every expected text with 'Jméno', 'Given name' or 'Meno' depends on that lookup in
// the selected language.
constexpr int kName = 32743;    // "Jméno" / "Given name" / "Meno"
constexpr int kCountry = 32712; // "Stát (C)"
// The phone and password messages expected below do not name the item, so these two ids never show
// up in any expected text.
constexpr int kPhone = 32721;
constexpr int kPasswd = 32720;

// Packs both bounds into the single limit word that CHECK_LENGTH_RANGE reads, minimum in the low
// 16 bits and maximum in the high 16 bits; Range(4, 8) = 4 | (8 << 16) = 0x00080004. Each bound
// has to fit in 16 bits, or the minimum spills into the maximum's half.
uint32_t Range(uint32_t minimum, uint32_t maximum)
{
    return minimum | (maximum << 16);
}

// Describes one call of CheckValue together with the single outcome the parameterised test expects
// from it.
struct CheckRow
{
    // Becomes the test-name suffix through RowName, so within one instantiation it must be unique
    // and consist only of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char16_t* value;
    int labelId;
    uint32_t flags;
    // How this is read depends on the flags: the maximum length for CHECK_MAX_LENGTH, the required
    // length for CHECK_EXACT_LENGTH, a Range() word for CHECK_LENGTH_RANGE; the rows pass 0 when
    // no length check is set.
    uint32_t limit;
    // Picks the GUI language, and with it the language of the expected warning text.
    int language;
    const char16_t* warning; // nullptr: the value passes without a box
};

class CheckValueTest : public ::testing::TestWithParam<CheckRow>
{
};

// A passing value has to return 1 and show no box; a failing one has to return 0 and show exactly
// one warning box whose text matches to the character.
TEST_P(CheckValueTest, PassesOrWarnsOnce)
{
    const CheckRow& row = GetParam();
    TLanguageScope language(row.language);
    // Records each message box CheckValue raises, so it is never shown, and the test reads the
    // recorded kind and text.
    TScriptedFormBoxes boxes;
    const int result = CheckValue(Q(row.value), row.labelId, row.flags, row.limit);
    if (!row.warning) {
        EXPECT_EQ(result, 1);
        // GoogleTest only evaluates the streamed text when the expectation fails, which means the
        // list is non-empty at that point and front() has an element.
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text.toStdString();
        return;
    }
    EXPECT_EQ(result, 0);
    // ASSERT rather than EXPECT, so the test stops before indexing element 0 of an empty list.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].kind, TScriptedFormBoxes::kWarning);
    EXPECT_EQ(boxes.Boxes()[0].text, Q(row.warning));
}

// Hands each row's name to GoogleTest, which makes the instances read, for example,
// Mandatory/CheckValueTest.PassesOrWarnsOnce/blanks_only.
std::string RowName(const ::testing::TestParamInfo<CheckRow>& info)
{
    return info.param.name;
}

// Mandatory values, the empty value and the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Mandatory, CheckValueTest,
    ::testing::Values(
        CheckRow{"blanks_only", u"   ", kName, CHECK_MANDATORY, 0, kGuiCzech,
                 u"Položka 'Jméno' není vyplněna."},
        CheckRow{"empty_en", u"", kName, CHECK_MANDATORY | CHECK_MAX_LENGTH, 64, kGuiEnglish,
                 u"Item 'Given name' is not fulfilled."},
        CheckRow{"empty_sk", u"\t\n", kName, CHECK_MANDATORY, 0, kGuiSlovak,
                 u"Položka 'Meno' není vyplněna."},
        CheckRow{"filled", u" Jan ", kName, CHECK_MANDATORY, 0, kGuiCzech, nullptr},
        CheckRow{"empty_optional_max_length", u"", kName, CHECK_MAX_LENGTH, 3, kGuiCzech, nullptr},
        CheckRow{"empty_optional_phone", u" ", kPhone, CHECK_PHONE | CHECK_REVOCATION_PASSWORD, 0,
                 kGuiCzech, nullptr},
        CheckRow{"empty_range_min_1", u"", kName, CHECK_LENGTH_RANGE, Range(1, 10), kGuiCzech,
                 u"Neplatná délka položky Jméno. Je očekávána délka 1-10."},
        CheckRow{"empty_range_min_0", u"", kName, CHECK_LENGTH_RANGE, Range(0, 10), kGuiCzech,
                 nullptr},
        CheckRow{"first_failure_wins", u"CZE", kCountry, CHECK_COUNTRY_CODE | CHECK_MAX_LENGTH, 1,
                 kGuiCzech,
                 u"Chybně zadána položka 'Stát (C)' - je očekávána zkratka státu (2 znaky)."},
        CheckRow{"trimmed_before_length", u"\t Jan \n", kName, CHECK_MAX_LENGTH, 3, kGuiCzech,
                 nullptr}),
    RowName);

// One row per message, in the languages where the texts differ.
INSTANTIATE_TEST_SUITE_P(
    Messages, CheckValueTest,
    ::testing::Values(
        CheckRow{"birth_or_date", u"32.13.2000", kName, CHECK_BIRTH_NUMBER_OR_DATE, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - je očekáváno rodné číslo nebo datum "
                 u"narození."},
        CheckRow{"birth_or_date_en", u"abc", kName, CHECK_BIRTH_NUMBER_OR_DATE, 0, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - birth registration number or the date "
                 u"of birth is expected."},
        CheckRow{"birth_number", u"7801011234", kName, CHECK_BIRTH_NUMBER, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno'."},
        CheckRow{"birth_number_en", u"7801011234", kName, CHECK_BIRTH_NUMBER, 0, kGuiEnglish,
                 u"'Given name' item entered erroneously."},
        CheckRow{"number", u"12a", kName, CHECK_NUMBER, 0, kGuiCzech,
                 u"Položka 'Jméno' musí být číslo."},
        CheckRow{"number_en", u"12a", kName, CHECK_NUMBER, 0, kGuiEnglish,
                 u"Item 'Given name' must be the figure."},
        CheckRow{"number_format", u"1F", kName, CHECK_NUMBER_FORMAT, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - chybně formátované číslo."},
        CheckRow{"number_format_en", u"0X1X", kName, CHECK_NUMBER_FORMAT, 0, kGuiEnglish,
                 u"'Given name' item entered erroneously - erroneously formatted number."},
        CheckRow{"unsigned", u"007", kName, CHECK_UNSIGNED_NUMBER, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - chybný formát čísla nebo je číslo mimo "
                 u"povolený rozsah."},
        CheckRow{"unsigned_en", u"2147483648", kName, CHECK_UNSIGNED_NUMBER, 0, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - bad format of the number or it is "
                 u"outside the permitted scope."},
        CheckRow{"file", u"/nonexistent/ostrel-test-file", kName, CHECK_FILE_EXISTS, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - soubor se nepodařilo nalézt."},
        CheckRow{"file_en", u"/nonexistent/ostrel-test-file", kName, CHECK_FILE_EXISTS, 0,
                 kGuiEnglish,
                 u"'Given name' item entered erroneously - it was not possible to find the "
                 u"file."},
        CheckRow{"country_en", u"CZE", kCountry, CHECK_MANDATORY | CHECK_COUNTRY_CODE, 0,
                 kGuiEnglish,
                 u"Erroneously entered item 'Country (C)' - the state abbreviation (2 signs) is "
                 u"expected."},
        CheckRow{"country_sk", u"C", kCountry, CHECK_COUNTRY_CODE, 0, kGuiSlovak,
                 u"Chybně zadána položka 'Štát (C)' - je očekávána zkratka státu (2 znaky)."},
        CheckRow{"date", u"31.4.1999", kName, CHECK_DATE, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno - je očekáváno datum ve formátu dd.mm.rrrr."},
        CheckRow{"date_en", u"29.2.1900", kName, CHECK_DATE, 0, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - the date is expected in the format "
                 u"dd.mm.yyyy."},
        CheckRow{"date_time", u"1.1.2000 12:60", kName, CHECK_DATE_TIME, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno - je očekáván datum a čas ve formátu DD.MM.YYYY "
                 u"hh:mm:ss."},
        CheckRow{"date_time_en", u"1.1.2000", kName, CHECK_DATE_TIME, 0, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - the date is expected in the format "
                 u"DD.MM.YYYY hh:mm:ss."},
        CheckRow{"exact_length", u"1234", kName, CHECK_EXACT_LENGTH, 5, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - jsou očekávána data délky: 5"},
        CheckRow{"exact_length_en", u"123456", kName, CHECK_EXACT_LENGTH, 5, kGuiEnglish,
                 u"'Given name' item entered erroneously -  5 figures are expected."},
        CheckRow{"exact_length_sk", u"1234", kName, CHECK_EXACT_LENGTH, 5, kGuiSlovak,
                 u"Chybně zadána položka 'Meno' - je očekáváno 5 číslic."},
        CheckRow{"max_length", u"Jana", kName, CHECK_MAX_LENGTH, 3, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - maximální povolená délka dat je: 3"},
        CheckRow{"max_length_en", u"Jana", kName, CHECK_MAX_LENGTH, 3, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - the maximum number of characters is: "
                 u"3"},
        CheckRow{"length_range", u"Jan", kName, CHECK_LENGTH_RANGE, Range(4, 8), kGuiCzech,
                 u"Neplatná délka položky Jméno. Je očekávána délka 4-8."},
        CheckRow{"length_range_en", u"Jaroslava", kName, CHECK_LENGTH_RANGE, Range(4, 8),
                 kGuiEnglish, u"Incorrect length of Given name. 4-8 characters are expected"},
        CheckRow{"printable", u"Jan;", kName, CHECK_PRINTABLE, 0, kGuiCzech,
                 u"Chybně zadána položka 'Jméno' - zadány nepovolené znaky"},
        CheckRow{"printable_en", u"Žán", kName, CHECK_PRINTABLE, 0, kGuiEnglish,
                 u"Erroneously entered item 'Given name' - invalid character used"},
        CheckRow{"password", u"ab1", kPasswd, CHECK_MANDATORY | CHECK_REVOCATION_PASSWORD, 0,
                 kGuiCzech,
                 u"Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\n"
                 u"A,B,...,Z\na,b,...,z\n0,1,...,9"},
        CheckRow{"password_en", u"ab 12", kPasswd, CHECK_REVOCATION_PASSWORD, 0, kGuiEnglish,
                 u"Only a restricted list of characters are expected.\n \nAllowed characters "
                 u"are:\nA,B,...,Z\na,b,...,z\n0,1,...,9"},
        CheckRow{"alphanumeric", u"abc-1", kName, CHECK_ALPHANUMERIC, 0, kGuiCzech,
                 u"Položka 'Jméno' může obsahovat pouze alfanumerické znaky (a-z, A-Z, 0-9)."},
        CheckRow{"alphanumeric_en", u"abc-1", kName, CHECK_ALPHANUMERIC, 0, kGuiEnglish,
                 u"Alphanumeric characters (a-z, A-Z, 0-9) are requred in Given name."}),
    RowName);

// Telephone numbers: Czech and Slovak numbers have a fixed length; others are "+" and digits.
INSTANTIATE_TEST_SUITE_P(
    Phone, CheckValueTest,
    ::testing::Values(
        CheckRow{"cz_13", u"+420123456789", kPhone, CHECK_PHONE, 0, kGuiCzech, nullptr},
        CheckRow{"sk_13", u"+421905123456", kPhone, CHECK_PHONE, 0, kGuiCzech, nullptr},
        CheckRow{"cz_12", u"+42012345678", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla +42012345678 pro SR nebo ČR"},
        CheckRow{"cz_12_en", u"+42012345678", kPhone, CHECK_PHONE, 0, kGuiEnglish,
                 u"Incorrect Format of Phone Number +42012345678 in SR or CR"},
        CheckRow{"cz_letter", u"+42012345678a", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla +42012345678a pro SR nebo ČR"},
        CheckRow{"other_8", u"+4912345", kPhone, CHECK_PHONE, 0, kGuiCzech, nullptr},
        CheckRow{"other_16", u"+123456789012345", kPhone, CHECK_PHONE, 0, kGuiCzech, nullptr},
        CheckRow{"other_17", u"+1234567890123456", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla +1234567890123456"},
        CheckRow{"prefix_00", u"00420123456789", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla 00420123456789"},
        CheckRow{"prefix_00_en", u"00420123456789", kPhone, CHECK_PHONE, 0, kGuiEnglish,
                 u"Incorrect Format of Phone Number 00420123456789"},
        CheckRow{"plus_alone", u"+", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla +"},
        CheckRow{"plus_one_digit", u"+1", kPhone, CHECK_PHONE, 0, kGuiCzech, nullptr},
        CheckRow{"inner_blank", u"+49 12345", kPhone, CHECK_PHONE, 0, kGuiCzech,
                 u"Chybný formát telefonního čísla +49 12345"}),
    RowName);

// Other values that pass.
INSTANTIATE_TEST_SUITE_P(
    Passing, CheckValueTest,
    ::testing::Values(
        CheckRow{"country_lower", u"cz", kCountry, CHECK_MANDATORY | CHECK_COUNTRY_CODE, 0,
                 kGuiCzech, nullptr},
        CheckRow{"number_blanks", u"12 34", kName, CHECK_NUMBER, 0, kGuiCzech, nullptr},
        CheckRow{"number_format_hex", u"0x1f", kName, CHECK_NUMBER_FORMAT, 0, kGuiCzech, nullptr},
        CheckRow{"number_format_dec", u"0123", kName, CHECK_NUMBER_FORMAT, 0, kGuiCzech, nullptr},
        CheckRow{"unsigned_zero", u"0", kName, CHECK_UNSIGNED_NUMBER, 0, kGuiCzech, nullptr},
        CheckRow{"unsigned_max", u"2147483647", kName, CHECK_UNSIGNED_NUMBER, 0, kGuiCzech,
                 nullptr},
        CheckRow{"unsigned_hex_8", u"0XFFFFFFFF", kName, CHECK_UNSIGNED_NUMBER, 0, kGuiCzech,
                 nullptr},
        CheckRow{"exact_length", u"12345", kName, CHECK_EXACT_LENGTH, 5, kGuiCzech, nullptr},
        CheckRow{"length_range", u"Jana", kName, CHECK_LENGTH_RANGE, Range(4, 8), kGuiCzech,
                 nullptr},
        CheckRow{"printable", u"Jan O'Neil (1), a-b.c/d:e?+", kName, CHECK_PRINTABLE, 0, kGuiCzech,
                 nullptr},
        CheckRow{"password_64", u"abcdefghijABCDEFGHIJ0123456789abcdefghijABCDEFGHIJ0123456789abcd",
                 kPasswd, CHECK_MANDATORY | CHECK_REVOCATION_PASSWORD, 0, kGuiCzech, nullptr},
        CheckRow{"password_diacritics", u"Žluťoučký1", kPasswd, CHECK_REVOCATION_PASSWORD, 0,
                 kGuiCzech, nullptr},
        CheckRow{"alphanumeric", u"abc123", kName, CHECK_ALPHANUMERIC, 0, kGuiCzech, nullptr},
        CheckRow{"date_time", u"29.2.2000 23:59:59", kName, CHECK_DATE_TIME, 0, kGuiCzech, nullptr},
        CheckRow{"birth_or_date_as_date", u"1. 1. 1990", kName, CHECK_BIRTH_NUMBER_OR_DATE, 0,
                 kGuiCzech, nullptr},
        CheckRow{"birth_or_date_as_number", u"780101/0008", kName, CHECK_BIRTH_NUMBER_OR_DATE, 0,
                 kGuiCzech, nullptr}),
    RowName);

// Values just outside the accepted ones in the Passing rows: 2147483648 is one above the accepted
// 2147483647, and 0XFFFFFFFFF has one hex digit more than the accepted 0XFFFFFFFF. A leading zero,
// a sign and stray letters are refused too.
TEST(CheckValue, FailingUnsignedNumbers)
{
    // A single recorder covers all eight calls, so its list collects the boxes from every refusal.
    TScriptedFormBoxes boxes;
    for (const char16_t* value : {u"007", u"2147483648", u"99999999999999999999", u"0x1G",
                                  u"0XFFFFFFFFF", u"-1", u"1A", u"1X0"}) {
        EXPECT_EQ(CheckValue(Q(value), kName, CHECK_UNSIGNED_NUMBER, 0), 0)
            << QString::fromUtf16(value).toStdString();
    }
    // One warning per refused value: eight values give eight boxes, which also proves no value
    // raised two boxes or none.
    EXPECT_EQ(boxes.Boxes().size(), 8u);
}

// Together with the password_64 row, the lengths tested at the edges are 3 and 65 refused, 4 and
// 64 accepted.
TEST(CheckValue, RevocationPasswordLengths)
{
    TScriptedFormBoxes boxes;
    EXPECT_EQ(CheckValue(Q(u"abcd"), kPasswd, CHECK_REVOCATION_PASSWORD, 0), 1);
    // QString(65, u'a') is 65 copies of 'a', one character more than the 64-character password
    // that passes.
    EXPECT_EQ(CheckValue(QString(65, u'a'), kPasswd, CHECK_REVOCATION_PASSWORD, 0), 0);
    EXPECT_EQ(CheckValue(Q(u"abc"), kPasswd, CHECK_REVOCATION_PASSWORD, 0), 0);
    // Two boxes, one each for the 65- and 3-character values; the accepted "abcd" adds none.
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// Both a regular file and a directory count as existing, and the blank in "a file.txt" checks that
// a path is not split at spaces.
TEST(CheckValue, FileExistsAcceptsFilesAndDirectories)
{
    TScriptedFormBoxes boxes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(Q(u"a file.txt")));
    // Opening for writing creates the empty file; its contents don't matter, only that it exists.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed before the check so the file is complete on disk and this test no longer holds it
    // open.
    file.close();
    EXPECT_EQ(CheckValue(file.fileName(), kName, CHECK_FILE_EXISTS, 0), 1);
    EXPECT_EQ(CheckValue(dir.path(), kName, CHECK_FILE_EXISTS, 0), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// "1.1.20" passes and IsValidDate would normalise it to 01.01.2020, yet the caller's string keeps
// its blanks and short year, so neither trimming nor normalising is written back.
TEST(CheckValue, DoesNotChangeTheCallersValue)
{
    TScriptedFormBoxes boxes;
    const QString value = Q(u"  1.1.20  ");
    EXPECT_EQ(CheckValue(value, kName, CHECK_DATE, 0), 1);
    EXPECT_EQ(value, Q(u"  1.1.20  "));
}

// With CHECK_WARN_ONLY the operator decides: Yes continues, No and Cancel refuse.
struct WarnRow
{
    const char* name;
    const char16_t* value;
    uint32_t flags;
    // Recorded as the reply to every question box raised during the call.
    MessageBoxAnswer answer;
    // The value CheckValue must return: 1 lets the caller continue, 0 refuses.
    int expected;
    // Every box expected, in the order raised, as kind and exact text.
    std::vector<TScriptedFormBoxes::Box> boxes;
};

class WarnOnlyTest : public ::testing::TestWithParam<WarnRow>
{
};

// Every row runs in Czech with limit 3, so with CHECK_MAX_LENGTH "Jana" (4 characters) fails and
// "Jan" (3) passes.
TEST_P(WarnOnlyTest, AsksWhetherToContinue)
{
    const WarnRow& row = GetParam();
    TLanguageScope language(kGuiCzech);
    TScriptedFormBoxes boxes;
    // Sets the reply in advance, so the question box gets an answer without anyone clicking.
    boxes.Answer(row.answer);
    EXPECT_EQ(CheckValue(Q(row.value), kName, row.flags, 3), row.expected);
    // Compares the count first, so the loop below indexes only entries that exist in both lists.
    ASSERT_EQ(boxes.Boxes().size(), row.boxes.size());
    for (size_t i = 0; i < row.boxes.size(); ++i) {
        EXPECT_EQ(boxes.Boxes()[i].kind, row.boxes[i].kind) << i;
        EXPECT_EQ(boxes.Boxes()[i].text, row.boxes[i].text) << i;
    }
}

// With CHECK_WARN_ONLY the failing check's message and the question share one question box, joined
// by a line break; these texts must match CheckValue's Czech strings exactly.
const QString kTooLong = Q(u"Chybně zadána položka 'Jméno' - maximální povolená délka dat je: 3\n"
                           u"Přejete si přesto pokračovat?");
const QString kNotFilled = Q(u"Položka 'Jméno' není vyplněna.");
// Same question as at the end of kTooLong, but with an empty message before the line break, so the
// text starts with the newline.
const QString kContinue = Q(u"\nPřejete si přesto pokračovat?");

INSTANTIATE_TEST_SUITE_P(
    Rows, WarnOnlyTest,
    ::testing::Values(
        WarnRow{"yes",
                u"Jana",
                CHECK_MAX_LENGTH | CHECK_WARN_ONLY,
                kAnswerYes,
                1,
                {{TScriptedFormBoxes::kQuestion, kTooLong}}},
        WarnRow{"no",
                u"Jana",
                CHECK_MAX_LENGTH | CHECK_WARN_ONLY,
                kAnswerNo,
                0,
                {{TScriptedFormBoxes::kQuestion, kTooLong}}},
        WarnRow{"cancel",
                u"Jana",
                CHECK_MAX_LENGTH | CHECK_WARN_ONLY,
                kAnswerCancel,
                0,
                {{TScriptedFormBoxes::kQuestion, kTooLong}}},
        WarnRow{
            "passing_asks_nothing", u"Jan", CHECK_MAX_LENGTH | CHECK_WARN_ONLY, kAnswerNo, 1, {}},
        // A missing mandatory value is shown, then the question follows with an empty message.
        WarnRow{"mandatory_yes",
                u" ",
                CHECK_MANDATORY | CHECK_WARN_ONLY,
                kAnswerYes,
                1,
                {{TScriptedFormBoxes::kWarning, kNotFilled},
                 {TScriptedFormBoxes::kQuestion, kContinue}}},
        WarnRow{"mandatory_no",
                u"",
                CHECK_MANDATORY | CHECK_WARN_ONLY,
                kAnswerNo,
                0,
                {{TScriptedFormBoxes::kWarning, kNotFilled},
                 {TScriptedFormBoxes::kQuestion, kContinue}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BirthNumberRow
{
    // Digits only, with no slash or blanks; the slash form is tested through CheckValue further
    // down.
    const char16_t* digits;
    bool valid;
};

class BirthNumberTest : public ::testing::TestWithParam<BirthNumberRow>
{
};

// Calls IsValidBirthNumber directly, without a message box, so this test sets up no recorder.
TEST_P(BirthNumberTest, Validates)
{
    EXPECT_EQ(IsValidBirthNumber(Q(GetParam().digits)), GetParam().valid);
}

// For ten digits, 7801010008 passes because 780101000 mod 11 = 8 and 8 * 10 + 8 = 88 is divisible
// by 11; in 7801011234 the first nine leave 10 but the last digit is 4, so both rules fail. In the
// nine-digit rows only the date part differs between passing and failing cases.
INSTANTIATE_TEST_SUITE_P(
    Rows, BirthNumberTest,
    ::testing::Values(BirthNumberRow{u"7801010008", true},  // divisible by 11
                      BirthNumberRow{u"7801010020", true},  // first nine leave 10, last digit 0
                      BirthNumberRow{u"7801011234", false}, // neither rule
                      BirthNumberRow{u"8552150002", true},  // month + 50: a woman born 15.2.1985
                      BirthNumberRow{u"0002290002", true},  // 29.2.2000, a leap year
                      BirthNumberRow{u"535101123", true},   // 9 digits, month 51 = January
                      BirthNumberRow{u"531301123", false},  // month 13
                      BirthNumberRow{u"536301123", false},  // month 63
                      BirthNumberRow{u"530230123", false},  // 30 February
                      BirthNumberRow{u"530229123", false},  // 1953 is no leap year
                      BirthNumberRow{u"530100123", false},  // day 0
                      BirthNumberRow{u"53010112", false},   // 8 digits
                      BirthNumberRow{u"78010100080", false},
                      BirthNumberRow{u"780101/0008", false}, // the caller removes the slash
                      BirthNumberRow{u"78010100O8", false}, BirthNumberRow{u"", false}));

// CheckValue removes the slash and blanks before validating, while IsValidBirthNumber refuses the
// same "780101/0008". Only the third value fails its check digit, which gives one box.
TEST(CheckValue, BirthNumberWithSlashAndBlanks)
{
    TScriptedFormBoxes boxes;
    // The first nine digits leave 8 and the last digit is 8, so this passes.
    EXPECT_EQ(CheckValue(Q(u"780101/0008"), kName, CHECK_BIRTH_NUMBER, 0), 1);
    // The first nine digits leave 10 and the last digit is 0, so this passes under the second rule
    // even with blanks around the slash.
    EXPECT_EQ(CheckValue(Q(u"780101 / 0020"), kName, CHECK_BIRTH_NUMBER, 0), 1);
    EXPECT_EQ(CheckValue(Q(u"780101/1234"), kName, CHECK_BIRTH_NUMBER, 0), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

struct DateRow
{
    const char16_t* text;
    // On success the date comes back as dd.mm.yyyy, with two-digit day and month and a four-digit
    // year.
    const char16_t* normalised; // nullptr: invalid
};

class DateTest : public ::testing::TestWithParam<DateRow>
{
};

// The out-parameter starts as "unchanged", so a failing row also proves IsValidDate leaves it
// untouched when it returns false.
TEST_P(DateTest, ValidatesAndNormalises)
{
    const DateRow& row = GetParam();
    QString normalised = Q(u"unchanged");
    const bool valid = IsValidDate(Q(row.text), &normalised);
    EXPECT_EQ(valid, row.normalised != nullptr);
    EXPECT_EQ(normalised, row.normalised ? Q(row.normalised) : Q(u"unchanged"));
}

// The leap years follow the century rule: 2000 and 2004 have 29 February, 1900 and 2100 do not.
// Years 1900 to 2200 are accepted. A short year 20 becomes 2020 and 21 becomes 1921, and blanks
// around the parts are allowed while a sign is not.
INSTANTIATE_TEST_SUITE_P(
    Rows, DateTest,
    ::testing::Values(DateRow{u"29.2.2000", u"29.02.2000"}, DateRow{u"29.2.1900", nullptr},
                      DateRow{u"29.2.2004", u"29.02.2004"}, DateRow{u"29.2.2100", nullptr},
                      DateRow{u"1.1.20", u"01.01.2020"}, DateRow{u"1.1.21", u"01.01.1921"},
                      DateRow{u"1.1.0", u"01.01.2000"}, DateRow{u"31.4.1999", nullptr},
                      DateRow{u"31.12.2200", u"31.12.2200"}, DateRow{u"1.1.2201", nullptr},
                      DateRow{u"1.1.1899", nullptr}, DateRow{u"1.1.100", nullptr},
                      DateRow{u"01.13.2000", nullptr}, DateRow{u"0.1.2000", nullptr},
                      DateRow{u".1.2000", nullptr}, DateRow{u"1..2000", nullptr},
                      DateRow{u"1.12000", nullptr}, DateRow{u"1.1.", nullptr},
                      DateRow{u"1x.1.2000", nullptr}, DateRow{u"1.1.1.2000", nullptr},
                      DateRow{u"1. 1. 1990", u"01.01.1990"}, DateRow{u"1 .1 .1990 ", u"01.01.1990"},
                      DateRow{u"+1.1.1990", nullptr}, DateRow{u"", nullptr}));

struct TimeRow
{
    const char16_t* text;
    const char16_t* normalised; // nullptr: invalid
};

class TimeTest : public ::testing::TestWithParam<TimeRow>
{
};

// Unlike the date test, the output is checked only when the time is valid, so nothing here fixes
// what it holds after a failure.
TEST_P(TimeTest, ValidatesAndNormalises)
{
    const TimeRow& row = GetParam();
    QString normalised;
    EXPECT_EQ(IsValidTime(Q(row.text), &normalised), row.normalised != nullptr);
    if (row.normalised) {
        EXPECT_EQ(normalised, Q(row.normalised));
    }
}

// Hours, minutes and seconds are padded to two digits, and missing seconds become 00. A fourth
// part is dropped, but a fifth makes the time invalid; 24 hours and 60 minutes or seconds are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeTest,
    ::testing::Values(TimeRow{u"12:30", u"12:30:00"}, TimeRow{u"1:2:3", u"01:02:03"},
                      TimeRow{u"0:00", u"00:00:00"}, TimeRow{u"23:59:59", u"23:59:59"},
                      TimeRow{u"23:59:59:999", u"23:59:59"}, TimeRow{u"24:00", nullptr},
                      TimeRow{u"12:60", nullptr}, TimeRow{u"12:00:60", nullptr},
                      TimeRow{u"12", nullptr}, TimeRow{u"1:2:3:4:5", nullptr},
                      TimeRow{u"12:", nullptr}, TimeRow{u"ab:30", nullptr},
                      TimeRow{u"12: 30", u"12:30:00"}, TimeRow{u"12:3a", nullptr}));

} // namespace

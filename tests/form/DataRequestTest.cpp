// The request field table and TDataRequest: reset from the command line, tidy-up and the
// composed values.
#include "FormTestSupport.h"

#include "form/data/CommandLine.h"
#include "form/model/DataRequest.h"

#include <gtest/gtest.h>

#include <set>

using namespace ostrel;

namespace {

TEST(RequestFieldTable, KeysAndIdsAreUniqueAndInIndexOrder)
{
    std::set<QString> keys;
    std::set<QString> ids;
    int index = 0;
    for (const RequestFieldInfo& info : RequestFieldTable()) {
        EXPECT_EQ(info.index, index++);
        EXPECT_TRUE(keys.insert(info.DataKey()).second) << info.DataKey().toStdString();
        EXPECT_TRUE(ids.insert(info.DomId()).second) << info.DomId().toStdString();
    }
    // After the loop the counter equals the number of entries, so adding or removing a table row
    // must change this count.
    EXPECT_EQ(index, 25);
    // These DOM ids do not follow the enumerator names, so they catch a table row that builds its
    // id from the field name or sits in the wrong slot.
    EXPECT_EQ(RequestFieldTable()[RF_PASSWD].DomId(), Q(u"RA_REVOKE_PASSWD"));
    EXPECT_EQ(RequestFieldTable()[RF_ZIP].DomId(), Q(u"RA_PSC"));
    EXPECT_EQ(RequestFieldTable()[RF_AIID].labelId, 32722);
}

TEST(TDataRequest, ClearRequestSetsTheDefaults)
{
    TDataRequest data;
    // Every field first gets a non-empty value, so ClearRequest must actively reset each one
    // rather than leave it alone.
    for (int i = 0; i < RF_FIELD_COUNT; ++i) {
        data.SetValue(static_cast<RequestField>(i), Q(u"x"));
    }
    data.ClearRequest();
    for (int i = 0; i < RF_FIELD_COUNT; ++i) {
        const auto field = static_cast<RequestField>(i);
        // Only client language and country have non-empty defaults ("cs" and "CZ"); every other
        // field must come back empty.
        const QString expected =
            field == RF_CLILANG ? Q(u"cs") : (field == RF_COUNTRY ? Q(u"CZ") : QString());
        EXPECT_EQ(data.Value(field), expected) << i;
    }
}

TEST(TDataRequest, ResetTakesTheCommandLineThenTidiesUp)
{
    TSettingsScope scope;
    // The parsed pairs go into the process settings that ResetFromCommandLine reads. The quoted
    // city keeps its blanks so the trimming is visible, the unknown key is ignored, and the later
    // "Name=Petr" does not replace the parsed name.
    ParseCommandLine(scope.Settings(), Q(u"name=Jan surname=Novák clilang=EN country= "
                                         u"\"city=  Praha 7 \" unknown=1 Name=Petr"));
    TDataRequest data;
    // RF_ORG is not on the command line, so its being empty afterwards shows that the reset clears
    // fields before loading, which LoadFromCommandLine does not.
    data.SetValue(RF_ORG, Q(u"left over"));
    data.ResetFromCommandLine();
    EXPECT_EQ(data.Value(RF_NAME), Q(u"Jan"));
    EXPECT_EQ(data.Value(RF_SURNAME), Q(u"Novák"));
    // The command line gave "EN"; the tidy-up lower-cases it.
    EXPECT_EQ(data.Value(RF_CLILANG), Q(u"en"));
    EXPECT_EQ(data.Value(RF_COUNTRY), Q(u"CZ")); // emptied by the command line, then defaulted
    EXPECT_EQ(data.Value(RF_CITY), Q(u"Praha 7"));
    EXPECT_TRUE(data.Value(RF_ORG).isEmpty());
}

TEST(TDataRequest, AnEmptyCommandLineChangesNothing)
{
    TSettingsScope scope;
    TDataRequest data;
    data.SetValue(RF_NAME, Q(u"Jan"));
    data.SetValue(RF_COUNTRY, QString());
    // The fresh settings scope holds no parsed pairs, so the load changes nothing. The empty
    // country also stays empty, because only the reset path applies the defaults.
    data.LoadFromCommandLine();
    EXPECT_EQ(data.Value(RF_NAME), Q(u"Jan"));
    EXPECT_TRUE(data.Value(RF_COUNTRY).isEmpty());
}

TEST(TDataRequest, AbsentKeysKeepTheirText)
{
    TAppSettings settings;
    // A local TAppSettings is passed in explicitly here instead of the process settings.
    // "surname=" is present with an empty value, so it empties the surname, while the name key is
    // absent and the name keeps its text.
    ParseCommandLine(settings, Q(u"surname= aiid=123456"));
    TDataRequest data;
    data.SetValue(RF_NAME, Q(u"Jan"));
    data.SetValue(RF_SURNAME, Q(u"Novák"));
    data.LoadFromCommandLine(settings);
    EXPECT_EQ(data.Value(RF_NAME), Q(u"Jan"));
    EXPECT_TRUE(data.Value(RF_SURNAME).isEmpty());
    EXPECT_EQ(data.Value(RF_AIID), Q(u"123456"));
}

// One field, the text set before TidyUp, and the text expected after it.
struct TidyRow
{
    RequestField field;
    const char16_t* before;
    const char16_t* after;
};

class TidyUpTest : public ::testing::TestWithParam<TidyRow>
{
};

TEST_P(TidyUpTest, TrimsBlanksAndNormalisesTheLanguage)
{
    const TidyRow& row = GetParam();
    TDataRequest data;
    data.SetValue(row.field, Q(row.before));
    data.TidyUp();
    EXPECT_EQ(data.Value(row.field), Q(row.after));
}

// Trimming removes only plain spaces: a trailing tab and a leading no-break space survive. The
// client language is trimmed and lower-cased, and anything other than cs, sk or en (including
// "cz", "de" and empty) becomes "cs". An empty country becomes "CZ", but a non-empty one is only
// trimmed, not upper-cased.
INSTANTIATE_TEST_SUITE_P(
    Rows, TidyUpTest,
    ::testing::Values(TidyRow{RF_NAME, u"  Jan  ", u"Jan"}, TidyRow{RF_NAME, u"Jan\t", u"Jan\t"},
                      TidyRow{RF_NAME, u"\u00A0Jan", u"\u00A0Jan"}, TidyRow{RF_CITY, u"    ", u""},
                      TidyRow{RF_CLILANG, u" SK ", u"sk"}, TidyRow{RF_CLILANG, u"EN", u"en"},
                      TidyRow{RF_CLILANG, u"de", u"cs"}, TidyRow{RF_CLILANG, u"", u"cs"},
                      TidyRow{RF_CLILANG, u"cz", u"cs"}, TidyRow{RF_COUNTRY, u"", u"CZ"},
                      TidyRow{RF_COUNTRY, u" sk ", u"sk"}));

struct ComposedRow
{
    std::vector<std::pair<RequestField, const char16_t*>> values;
    const char16_t* commonName;
    const char16_t* locality;
};

class ComposedValuesTest : public ::testing::TestWithParam<ComposedRow>
{
};

TEST_P(ComposedValuesTest, ComposesNameAndLocality)
{
    const ComposedRow& row = GetParam();
    TDataRequest data;
    for (const auto& [field, value] : row.values) {
        data.SetValue(field, Q(value));
    }
    EXPECT_EQ(data.CommonNameOf(), Q(row.commonName));
    EXPECT_EQ(data.LocalityOf(), Q(row.locality));
}

// CommonNameOf always joins the name and surname with one blank, puts "title0 " before them and "
// title1" after them only when those fields are non-empty. An empty request therefore gives " ",
// and title1 alone gives "  CSc.". LocalityOf joins city, "street housenum" and zip with ", ",
// skipping empty parts: street and zip give "Dolní, 17000".
INSTANTIATE_TEST_SUITE_P(
    Rows, ComposedValuesTest,
    ::testing::Values(
        ComposedRow{{{RF_CN_TITLE0, u"Ing."},
                     {RF_NAME, u"Jana"},
                     {RF_SURNAME, u"Nováková"},
                     {RF_CN_TITLE1, u"Ph.D."},
                     {RF_CITY, u"Praha 7"},
                     {RF_STREET, u"Dolní"},
                     {RF_HOUSENUM, u"11/22"},
                     {RF_ZIP, u"17000"}},
                    u"Ing. Jana Nováková Ph.D.",
                    u"Praha 7, Dolní 11/22, 17000"},
        ComposedRow{{{RF_STREET, u"Dolní"}, {RF_HOUSENUM, u"11/22"}, {RF_ZIP, u"17000"}},
                    u" ",
                    u"Dolní 11/22, 17000"},
        ComposedRow{{{RF_SURNAME, u"Novák"}, {RF_HOUSENUM, u"11/22"}}, u" Novák", u"11/22"},
        ComposedRow{{{RF_NAME, u"Jan"}, {RF_CITY, u"Brno"}}, u"Jan ", u"Brno"},
        ComposedRow{{{RF_CN_TITLE1, u"CSc."}, {RF_STREET, u"Dolní"}, {RF_ZIP, u"17000"}},
                    u"  CSc.",
                    u"Dolní, 17000"},
        ComposedRow{{}, u" ", u""}));

struct LanguageNameRow
{
    const char16_t* clilang;
    int language;
    const char16_t* expected;
};

class ClientLanguageNameTest : public ::testing::TestWithParam<LanguageNameRow>
{
};

TEST_P(ClientLanguageNameTest, NamesTheLanguageInTheGuiLanguage)
{
    const LanguageNameRow& row = GetParam();
    // Sets the GUI language only for this row and restores the previous one when the test ends.
    TLanguageScope language(row.language);
    TDataRequest data;
    data.SetValue(RF_CLILANG, Q(row.clilang));
    EXPECT_EQ(data.ClientLanguageName(), Q(row.expected));
}

// The name is spelled in the GUI language; the Slovak GUI gives the same word for English as the
// Czech one. The lookup is case sensitive ("CS" names nothing), and an empty code gives an empty
// name.
INSTANTIATE_TEST_SUITE_P(Rows, ClientLanguageNameTest,
                         ::testing::Values(LanguageNameRow{u"cs", kGuiCzech, u"česky"},
                                           LanguageNameRow{u"sk", kGuiCzech, u"slovensky"},
                                           LanguageNameRow{u"en", kGuiCzech, u"anglicky"},
                                           LanguageNameRow{u"cs", kGuiEnglish, u"czech"},
                                           LanguageNameRow{u"sk", kGuiEnglish, u"slovak"},
                                           LanguageNameRow{u"en", kGuiSlovak, u"anglicky"},
                                           LanguageNameRow{u"CS", kGuiCzech, u""},
                                           LanguageNameRow{u"", kGuiEnglish, u""}));

TEST(TDataRequest, CopiesAllFields)
{
    TDataRequest data;
    data.SetValue(RF_EMAIL, Q(u"jan@example.cz"));
    data.SetValue(RF_AIID, Q(u"123456"));
    // The copy compares equal. Changing it afterwards must leave the original's AIID alone, so the
    // copy holds its own values.
    TDataRequest copy(data);
    EXPECT_EQ(copy, data);
    copy.SetValue(RF_AIID, Q(u"654321"));
    EXPECT_EQ(data.Value(RF_AIID), Q(u"123456"));
}

} // namespace

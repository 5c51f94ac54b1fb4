// The form program's string table, language selection of texts and printf-style formatting.
#include "FormTestSupport.h"

#include "form/res/StringTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace ostrel;

namespace {

TEST(StringTable, EntriesAreSortedAndUnique)
{
    // Neighbours are compared pairwise, so a strictly rising id proves both the sorted order and
    // that no id repeats. For example, two entries with id 32701 side by side would fail EXPECT_LT
    // at the second one.
    const auto entries = StringTableEntries();
    ASSERT_FALSE(entries.empty());
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LT(entries[i - 1].id, entries[i].id) << "at entry " << i;
    }
}

TEST(StringTable, EveryMessageExistsInThreeLanguages)
{
    std::set<int> ids;
    for (const StringEntry& entry : StringTableEntries()) {
        ids.insert(entry.id);
        // Each text must be non-empty. Only its first code unit is checked for that.
        EXPECT_NE(entry.text[0], u'\0') << entry.id;
    }
    // Ids 32701 to 32744 form the Czech block. The same message sits 100 higher in English and 200
    // higher in Slovak, so 32708 must be matched by 32808 and 32908.
    for (int id = 32701; id <= 32744; ++id) {
        EXPECT_TRUE(ids.count(id)) << "Czech " << id;
        EXPECT_TRUE(ids.count(id + 100)) << "English " << id;
        EXPECT_TRUE(ids.count(id + 200)) << "Slovak " << id;
    }
}

struct LangRow
{
    int id;
    int language;
    const char16_t* expected;
};

class LoadLangStringTest : public ::testing::TestWithParam<LangRow>
{
};

TEST_P(LoadLangStringTest, LoadsTheEntryOfTheLanguage)
{
    const LangRow& row = GetParam();
    // The row's language is set for the scope. LoadLangString takes the Czech base id and is
    // expected to return that language's text: 32708 under English gives the English entry.
    TLanguageScope language(row.language);
    EXPECT_EQ(LoadLangString(row.id), Q(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadLangStringTest,
    ::testing::Values(
        LangRow{32708, kGuiCzech, u"Položky žádosti o certifikát"},
        LangRow{32708, kGuiEnglish, u"Items in the certificate request"},
        LangRow{32708, kGuiSlovak, u"Položky žiadosti o certifikát"},
        LangRow{32702, kGuiEnglish, u"Please wait..."},
        LangRow{32702, kGuiSlovak, u"Čakajte prosím ..."},
        LangRow{32735, kGuiCzech, u"Chybně zadána položka '%s' - jsou očekávána data délky: %d"},
        LangRow{32735, kGuiSlovak, u"Chybně zadána položka '%s' - je očekáváno %d číslic."},
        LangRow{32703, kGuiSlovak, u"Položka '%s' není vyplněna."},
        LangRow{32707, kGuiSlovak, u"Chyba pri ukladaní vytvorenej žiadosti do súboru"},
        LangRow{32706, kGuiEnglish, u"Request (*.xml)|*.xml|All files (*.*)|*.*||"},
        LangRow{32744, kGuiSlovak, u"Priezvisko"}, LangRow{32726, kGuiEnglish, u"english"}));

TEST(StringTable, FixedTextsDoNotFollowTheLanguage)
{
    TLanguageScope language(kGuiEnglish);
    // LoadResString keeps one text whatever the GUI language. With English selected, ID_GO_BACK
    // still yields its Czech text.
    EXPECT_EQ(LoadResString(ID_GO_BACK), Q(u"Přejít o jednu stránku zpět\nZpět"));
    EXPECT_EQ(LoadResString(AFX_IDS_APP_TITLE), Q(u"Ostrel"));
    // Id 1 has no entry. LoadResString then gives an empty string and HasResString reports false.
    EXPECT_TRUE(LoadResString(1).isEmpty());
    EXPECT_FALSE(HasResString(1));
}

struct FormatRow
{
    const char16_t* format;
    std::vector<LangArg> args;
    const char16_t* expected;
};

class FormatTextTest : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(FormatTextTest, Formats)
{
    const FormatRow& row = GetParam();
    // FormatText takes an initializer list; rebuild one from the row's vector.
    QString result;
    // The size of the row's vector selects the branch. Rows carry at most three arguments, so the
    // default branch handles three.
    switch (row.args.size()) {
    case 0:
        result = FormatText(Q(row.format), {});
        break;
    case 1:
        result = FormatText(Q(row.format), {row.args[0]});
        break;
    case 2:
        result = FormatText(Q(row.format), {row.args[0], row.args[1]});
        break;
    default:
        result = FormatText(Q(row.format), {row.args[0], row.args[1], row.args[2]});
        break;
    }
    EXPECT_EQ(result, Q(row.expected));
}

// These rows trace the formatter. "%u" with -1 gives 4294967295 through 32-bit wrap. A missing
// argument expands to nothing, as in "a and ", and "%d" with none gives 0. A lone % before a blank
// stays literal. A %d inside an argument is not expanded again.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatTextTest,
    ::testing::Values(
        FormatRow{u"Item '%s' is %d long", {Q(u"Jméno"), 5}, u"Item 'Jméno' is 5 long"},
        FormatRow{u"%d-%d", {1, 64}, u"1-64"}, FormatRow{u"100%% of %s", {Q(u"x")}, u"100% of x"},
        FormatRow{u"%02i.%02i.%04i", {1, 2, 20}, u"01.02.0020"},
        FormatRow{u"%u", {-1}, u"4294967295"}, FormatRow{u"%ls and %s", {Q(u"a")}, u"a and "},
        FormatRow{u"%d", {}, u"0"}, FormatRow{u"%d", {qsizetype(12)}, u"12"},
        FormatRow{u"50% off", {}, u"50% off"}, FormatRow{u"%s", {Q(u"%d stays")}, u"%d stays"}));

TEST(FormatLangString, CutsAtTheLimit)
{
    const QString longText(5000, u'a');
    // A 5000-letter argument inside "<%s>" makes the result stop at exactly kMaxFormattedLength
    // code units.
    EXPECT_EQ(FormatText(Q(u"<%s>"), {longText}).size(), kMaxFormattedLength);
    // A surrogate pair is never cut in half.
    const QString pairs = QString(kMaxFormattedLength - 1, u'a') + Q(u"\U0001F600");
    // The input is kMaxFormattedLength - 1 letters plus one emoji of two UTF-16 units, one unit
    // over the limit. Cutting at the limit would split the pair, so the whole pair goes and the
    // result is kMaxFormattedLength - 1 long.
    const QString cut = FormatText(Q(u"%s"), {pairs});
    EXPECT_EQ(cut.size(), kMaxFormattedLength - 1);
}

TEST(FormatLangString, UsesTheGuiLanguage)
{
    TLanguageScope language(kGuiEnglish);
    EXPECT_EQ(FormatLangString(32738, {Q(u"CIF"), 6, 50}),
              Q(u"Incorrect length of CIF. 6-50 characters are expected"));
    // Switching to Slovak inside the scope changes the next call: 32735 is then formatted from its
    // Slovak entry.
    SetGuiLanguage(kGuiSlovak);
    EXPECT_EQ(FormatLangString(32735, {Q(u"CIF"), 6}),
              Q(u"Chybně zadána položka 'CIF' - je očekáváno 6 číslic."));
}

TEST(GuiLanguage, IgnoresValuesOutsideTheThreeLanguages)
{
    TLanguageScope language(kGuiSlovak);
    // Neither 3 nor -1 is taken. The Slovak setting made by the scope stays in force after both
    // calls.
    SetGuiLanguage(3);
    EXPECT_EQ(GuiLanguage(), kGuiSlovak);
    SetGuiLanguage(-1);
    EXPECT_EQ(GuiLanguage(), kGuiSlovak);
}

} // namespace

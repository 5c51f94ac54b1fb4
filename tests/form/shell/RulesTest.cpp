// Rules of the form program's shell that need no window: page names, the main window's place,
// the browser check, the save dialog's proposal and filter, the class words of the field
// states, and the element operations as data.
#include "form/res/LangString.h"
#include "form/shell/ClassWords.h"
#include "form/shell/HtmlExt.h"
#include "form/shell/PageNames.h"
#include "form/shell/ShellRules.h"
#include "quendel/ra_plugin.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace ostrel;

namespace {

// Turns a QString into a std::string, so each EXPECT_EQ compares against a plain literal and a
// failure prints readable text.
std::string S(const QString& text)
{
    return text.toStdString();
}

// One page name in one GUI language; each case is checked in both directions.
struct PageNameCase
{
    int language;
    const char* neutral;
    const char* localised;
};

class PageNameTest : public testing::TestWithParam<PageNameCase>
{
};

// Localising the neutral name must give the localised one, and neutralising that must give the
// neutral name back.
TEST_P(PageNameTest, LocaliseAndBack)
{
    const PageNameCase& c = GetParam();
    EXPECT_EQ(S(LocalisePageName(QString::fromUtf8(c.neutral), c.language)), c.localised);
    EXPECT_EQ(S(NeutralPageName(QString::fromUtf8(c.localised), c.language)), c.neutral);
}

// The language suffix goes before the last dot, so "a.b.htm" becomes "a.b_cs.htm". A name with no
// dot stays as it is in both directions.
INSTANTIATE_TEST_SUITE_P(Languages, PageNameTest,
                         testing::Values(PageNameCase{kGuiCzech, "data.htm", "data_cs.htm"},
                                         PageNameCase{kGuiEnglish, "data.htm", "data_en.htm"},
                                         PageNameCase{kGuiSlovak, "data.htm", "data_sk.htm"},
                                         PageNameCase{kGuiSlovak, "summary.htm", "summary_sk.htm"},
                                         PageNameCase{kGuiCzech, "a.b.htm", "a.b_cs.htm"},
                                         PageNameCase{kGuiEnglish, "noextension", "noextension"}));

// Only the suffix of the language asked for is removed, and only the one right before the
// extension. "summary_en.htm" stays under Slovak, and in "x_cs.y_cs.htm" the inner "_cs" stays.
TEST(PageNames, NeutralNameOnlyRemovesTheCurrentLanguage)
{
    EXPECT_EQ(S(NeutralPageName(QStringLiteral("summary_en.htm"), kGuiSlovak)), "summary_en.htm");
    EXPECT_EQ(S(NeutralPageName(QStringLiteral("x_cs.y_cs.htm"), kGuiCzech)), "x_cs.y.htm");
}

TEST(PageNames, AddressAndSegments)
{
    const QString url =
        PageUrlText(QStringLiteral("/opt/app/ostrel"), QStringLiteral("data_cs.htm"));
    EXPECT_EQ(S(url), "res:///opt/app/ostrel/data_cs.htm");
    EXPECT_EQ(S(LastSegmentWithSlash(url)), "/data_cs.htm");
    EXPECT_EQ(S(LastSegment(url)), "data_cs.htm");
    EXPECT_EQ(S(LastSegment(QStringLiteral("noslash"))), "noslash");
    EXPECT_EQ(S(LastSegmentWithSlash(QStringLiteral("noslash"))), "");
}

// The window is inset by a tenth of each screen dimension on every side, and its size is the
// screen minus both insets. For example, 1366 - 2*136 = 1094, not eight tenths of 1366.
TEST(ShellRules, MainFrameGeometry)
{
    EXPECT_EQ(MainFrameGeometry(QSize(1920, 1080)), QRect(192, 108, 1536, 864));
    // Integer division: 1366 / 10 = 136, 768 / 10 = 76.
    EXPECT_EQ(MainFrameGeometry(QSize(1366, 768)), QRect(136, 76, 1094, 616));
}

struct VersionCase
{
    const char* version;
    bool tooOld;
};

class BrowserVersionTest : public testing::TestWithParam<VersionCase>
{
};

// The version is streamed into the failure message so a failing row can be told apart.
TEST_P(BrowserVersionTest, Check)
{
    EXPECT_EQ(BrowserVersionTooOld(QString::fromLatin1(GetParam().version)), GetParam().tooOld)
        << GetParam().version;
}

// The table pins the boundary: 5.5 and 5.10 pass while 5.01.2600 and 4.72 fail. Each dot-separated
// part therefore counts as a whole number, so 10 after "5." is above 5. An empty version is not
// reported as too old.
INSTANTIATE_TEST_SUITE_P(Versions, BrowserVersionTest,
                         testing::Values(VersionCase{"6.0.2900.2180", false},
                                         VersionCase{"9.11.9600.18124", false},
                                         VersionCase{"5.5", false}, VersionCase{"5.01.2600", true},
                                         VersionCase{"4.72.3110.0", true}, VersionCase{"55", false},
                                         VersionCase{"", false}, VersionCase{"102", false},
                                         // Whole numbers: version 10 and 102 are new, not "1".
                                         VersionCase{"10.0.9200.16384", false},
                                         VersionCase{"102.0.5005.177", false},
                                         VersionCase{"5.10", false}));

// The engine linked into the program reports a non-empty version that passes the same check.
TEST(ShellRules, TheEngineRunningThePagesPassesTheCheck)
{
    EXPECT_FALSE(BrowserVersionText().isEmpty());
    EXPECT_FALSE(BrowserVersionTooOld(BrowserVersionText()));
}

// The proposed name is the time as yyyyMMddhhmmss, zero-padded, plus "_req.xml". Pipe-separated
// filter pairs become Qt's ";;" list, "*.*" becomes "*", and a pattern list separated by ";" goes
// into parentheses separated by blanks. The caption is the file's base name without extension,
// with its case kept.
TEST(ShellRules, TitleProposalFilterCaption)
{
    // The version of the packages, which the public header states.
    EXPECT_EQ(S(TitleWithVersion(QStringLiteral("Ostrel"))), "Ostrel v" QUENDEL_VERSION_STRING);
    const QDateTime at(QDate(2024, 3, 9), QTime(7, 5, 1));
    EXPECT_EQ(S(ProposedRequestFileName(at)), "20240309070501_req.xml");
    EXPECT_EQ(S(QtFileFilter(QStringLiteral("Request (*.xml)|*.xml|All files (*.*)|*.*||"))),
              "Request (*.xml);;All files (*)");
    EXPECT_EQ(S(QtFileFilter(QStringLiteral("Texts|*.txt;*.log||"))), "Texts (*.txt *.log)");
    EXPECT_EQ(S(ProgramCaption(QStringLiteral("/usr/bin/ostrel"))), "ostrel");
    EXPECT_EQ(S(ProgramCaption(QStringLiteral("C:/Apps/Ostrel.EXE"))), "Ostrel");
}

// The key goes in parentheses after the text; with no key the text stays bare.
TEST(ShellRules, CommandTextWithItsKey)
{
    EXPECT_EQ(S(TextWithShortcut(QStringLiteral("Zpět"), QStringLiteral("Alt+Left"))),
              "Zpět (Alt+Left)");
    EXPECT_EQ(S(TextWithShortcut(QStringLiteral("Zpět"), QString())), "Zpět");
}

// NextZoomFactor moves along a fixed ladder of factors. The table shows 0.25 to 5.0 as its ends,
// and 1.0999 is taken as sitting on 1.1.
TEST(ShellRules, ZoomSteps)
{
    struct Step
    {
        double current;
        int steps;
        double next;
    };
    const Step table[] = {
        {1.0, 1, 1.1},   {1.0, -1, 0.9},  {1.1, -1, 1.0},  {0.9, 1, 1.0},
        // Between two steps, or off by rounding: to the next step beyond.
        {1.05, 1, 1.1},  {1.05, -1, 1.0}, {1.0999, 1, 1.25}, {0.3333, 1, 0.5},
        // The ends stay.
        {5.0, 1, 5.0},   {0.25, -1, 0.25}, {2.0, 0, 2.0},
    };
    for (const Step& step : table)
        EXPECT_DOUBLE_EQ(NextZoomFactor(step.current, step.steps), step.next)
            << step.current << " by " << step.steps;
}

// Expected class text for each transform; nullopt means the function reports that nothing needs
// writing.
struct ClassCase
{
    const char* name;
    const char* before;
    std::optional<const char*> mandatory; // nullopt: no write
    std::optional<const char*> optional;
    std::optional<const char*> hidden;
    std::optional<const char*> shown;
};

class ClassWordTest : public testing::TestWithParam<ClassCase>
{
};

// Both overloads map to std::optional<std::string> so an empty result and a text result compare
// alike.
std::optional<std::string> Str(const std::optional<QString>& text)
{
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

std::optional<std::string> Str(const std::optional<const char*>& text)
{
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// HiddenItemClass with true hides the item, and with false shows it.
TEST_P(ClassWordTest, Transforms)
{
    const ClassCase& c = GetParam();
    const QString before = QString::fromLatin1(c.before);
    EXPECT_EQ(Str(MandatoryClass(before)), Str(c.mandatory));
    EXPECT_EQ(Str(OptionalClass(before)), Str(c.optional));
    EXPECT_EQ(Str(HiddenItemClass(before, true)), Str(c.hidden));
    EXPECT_EQ(Str(HiddenItemClass(before, false)), Str(c.shown));
}

// The word written is appended with a leading blank, so empty text gives " mandatory". Showing
// removes only "hidden_item" and leaves the blank before it. When both words are present, neither
// switch writes. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    ClassNames, ClassWordTest,
    testing::Values(ClassCase{"optional", "optional", "mandatory", std::nullopt,
                              "optional hidden_item", std::nullopt},
                    ClassCase{"mandatory", "mandatory", std::nullopt, "optional",
                              "mandatory hidden_item", std::nullopt},
                    ClassCase{"empty", "", " mandatory", " optional", " hidden_item", std::nullopt},
                    ClassCase{"hidden", "hidden_item", "hidden_item mandatory",
                              "hidden_item optional", std::nullopt, ""},
                    // The blank before the word stays.
                    ClassCase{"word_and_hidden", "row hidden_item", "row hidden_item mandatory",
                              "row hidden_item optional", std::nullopt, "row "},
                    // Substrings, not words, count.
                    ClassCase{"inside_a_word", "nonmandatory2", std::nullopt, "nonoptional2",
                              "nonmandatory2 hidden_item", std::nullopt},
                    ClassCase{"both", "optional mandatory", std::nullopt, std::nullopt,
                              "optional mandatory hidden_item", std::nullopt}),
    [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// A page document kept in memory: ids with a value, a class name and a disabled flag. It
// performs the operations as the page script does and counts round trips.
class MemoryDocument : public THtmlDocument
{
public:
    struct Element
    {
        QString value;
        QString className;
        bool disabled = false;
    };
    // Elements are keyed by id; an id missing here acts as an element absent from the page.
    std::map<QString, Element> elements;
    // Counts every call, including one that fails because the page is unreachable.
    int roundTrips = 0;
    // False makes each call fail before any operation runs, as a page that does not answer.
    bool reachable = true;

    // Each operation is answered with [found, text]. An unknown id gives [0, ""], and a known id
    // gives 1, with text only for the two reads. An unrecognised operation name still answers 1.
    // `results` is replaced only when the call succeeds.
    bool RunElementOps(const QJsonArray& ops, QJsonArray& results) override
    {
        ++roundTrips;
        if (!reachable)
            return false;
        QJsonArray out;
        for (const QJsonValue& v : ops) {
            const QJsonObject op = v.toObject();
            auto it = elements.find(op[QStringLiteral("id")].toString());
            if (it == elements.end()) {
                out.append(QJsonArray{0, QString()});
                continue;
            }
            const QString name = op[QStringLiteral("op")].toString();
            QString text;
            if (name == QStringLiteral("getValue"))
                text = it->second.value;
            else if (name == QStringLiteral("setValue"))
                it->second.value = op[QStringLiteral("arg")].toString();
            else if (name == QStringLiteral("getClass"))
                text = it->second.className;
            else if (name == QStringLiteral("setClass"))
                it->second.className = op[QStringLiteral("arg")].toString();
            else if (name == QStringLiteral("setDisabled"))
                it->second.disabled = op[QStringLiteral("arg")].toBool();
            out.append(QJsonArray{1, text});
        }
        results = out;
        return true;
    }
};

// Each "Given" flag says whether the record sets that attribute at all; only then does the value
// beside it count.
FieldState State(const char* id, int mandatoryGiven, int mandatory, int disabledGiven, int disabled,
                 int hiddenGiven, int hidden)
{
    FieldState s;
    s.fieldId = QString::fromLatin1(id);
    s.mandatoryGiven = mandatoryGiven;
    s.mandatory = mandatory;
    s.disabledGiven = disabledGiven;
    s.disabled = disabled;
    s.hiddenGiven = hiddenGiven;
    s.hidden = hidden;
    return s;
}

// The whole list costs two round trips however many records it has, and the caller's batch rides
// along, so its write to B has a result. Records apply in order on the computed class text. ROW is
// shown ("" after removing the word) and then hidden again (" hidden_item"). A's later optional
// record cancels its earlier mandatory one, and MISSING is skipped without failing the call.
TEST(FieldStates, AppliedInRecordOrderInTwoRoundTrips)
{
    MemoryDocument doc;
    doc.elements[QStringLiteral("A")] = {QString(), QStringLiteral("optional"), false};
    doc.elements[QStringLiteral("B")] = {QString(), QStringLiteral("mandatory"), false};
    doc.elements[QStringLiteral("ROW")] = {QString(), QStringLiteral("hidden_item"), false};
    const std::vector<FieldState> states = {
        State("A", 1, 1, 0, 0, 0, 0), // mandatory
        State("B", 0, 0, 1, 1, 0, 0), // only disabled: class stays
        State("MISSING", 1, 1, 1, 1, 1, 1), State("ROW", 0, 0, 0, 0, 1, 0), // shown
        State("ROW", 0, 0, 0, 0, 1, 1),                                     // hidden again
        State("A", 1, 0, 0, 0, 0, 0), // later record: optional after all
    };
    THtmlExt ext;
    THtmlBatch first;
    const int write = first.SetValue(QStringLiteral("B"), QStringLiteral("typed"));
    EXPECT_TRUE(ext.ApplyFieldStates(doc, states, first));
    EXPECT_EQ(doc.roundTrips, 2);
    EXPECT_EQ(first.Result(write), 1);
    EXPECT_EQ(S(doc.elements[QStringLiteral("A")].className), "optional");
    EXPECT_EQ(S(doc.elements[QStringLiteral("B")].className), "mandatory");
    EXPECT_TRUE(doc.elements[QStringLiteral("B")].disabled);
    EXPECT_EQ(S(doc.elements[QStringLiteral("B")].value), "typed");
    EXPECT_EQ(S(doc.elements[QStringLiteral("ROW")].className), " hidden_item");
}

// A failed round trip makes every entry point report failure, and GetElementValue also clears its
// output text.
TEST(FieldStates, UnreachablePageReportsFailure)
{
    MemoryDocument doc;
    doc.reachable = false;
    THtmlExt ext;
    THtmlBatch first;
    EXPECT_FALSE(ext.ApplyFieldStates(doc, {State("A", 1, 1, 0, 0, 0, 0)}, first));
    QString value = QStringLiteral("old");
    EXPECT_EQ(ext.GetElementValue(doc, QStringLiteral("A"), value), 0);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(ext.SetHiddenItem(doc, QStringLiteral("A"), true), 0);
}

// A class that already holds the word needs only the read. SetOptional needs a read and a write,
// so the count goes 1, then 3. An unknown id returns 0.
TEST(FieldStates, SingleOperationsWriteOnlyWhenNeeded)
{
    MemoryDocument doc;
    doc.elements[QStringLiteral("A")] = {QString(), QStringLiteral("mandatory"), false};
    THtmlExt ext;
    EXPECT_EQ(ext.SetMandatory(doc, QStringLiteral("A")), 1);
    EXPECT_EQ(doc.roundTrips, 1); // read only
    EXPECT_EQ(ext.SetOptional(doc, QStringLiteral("A")), 1);
    EXPECT_EQ(doc.roundTrips, 3);
    EXPECT_EQ(S(doc.elements[QStringLiteral("A")].className), "optional");
    EXPECT_EQ(ext.SetOptional(doc, QStringLiteral("NOPE")), 0);
}

// The text holds quotes, a backslash, a newline, U+2028 and a closing script tag, and travels as
// both id and argument.
TEST(ElementOps, ArgumentsTravelAsDataOnly)
{
    const QString hostile = QStringLiteral("x'); alert(1); ('\"\\\n\u2028</script>");
    // The script is the fixed function applied to one JSON literal that holds the text.
    QJsonArray ops;
    ops.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("setValue")},
                           {QStringLiteral("id"), hostile},
                           {QStringLiteral("arg"), hostile}});
    const QString script = ElementOpsScript(ops);
    const QString json = QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
    // The script must end in "(" + the compact JSON + ")", so everything before it is fixed code.
    ASSERT_TRUE(script.endsWith(u'(' + json + u')'));
    // The 2 removes the two parentheses around the JSON, leaving only the function text.
    const QString function = script.left(script.size() - json.size() - 2);
    EXPECT_FALSE(function.contains(QStringLiteral("alert")));
    EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).array(), ops);
}

// The answer is a list of [flag, text] pairs whose length must equal the expected count. An
// invalid QVariant fails even when zero pairs are expected.
TEST(ElementOps, ParseAnswer)
{
    QJsonArray results;
    const QVariant answer =
        QVariantList{QVariantList{1, QStringLiteral("v")}, QVariantList{0, QString()}};
    ASSERT_TRUE(ParseElementOpsResult(answer, 2, results));
    EXPECT_EQ(results[0].toArray()[1].toString(), QStringLiteral("v"));
    EXPECT_FALSE(ParseElementOpsResult(answer, 3, results));
    EXPECT_FALSE(ParseElementOpsResult(QVariant(), 0, results));
}

} // namespace

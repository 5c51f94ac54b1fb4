// The summary table: which rows appear, in which order, its markup and the escaping of values.
#include "FormTestSupport.h"

#include "form/model/DataRequest.h"
#include "form/model/SummaryHtml.h"

#include <QTextStream>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The data of a client with only the mandatory items filled in.
TDataRequest MandatoryOnly()
{
    TDataRequest data;
    // ClearRequest runs before the five mandatory values are set.
    data.ClearRequest();
    data.SetValue(RF_NAME, Q(u"Jan"));
    data.SetValue(RF_SURNAME, Q(u"Novák"));
    data.SetValue(RF_PASSWD, Q(u"Xy7Kq2Lm"));
    data.SetValue(RF_PHONENUM, Q(u"+420123456789"));
    data.SetValue(RF_AIID, Q(u"123456"));
    return data;
}

QString Html(const TDataRequest& data)
{
    QString html;
    QTextStream stream(&html);
    data.BuildSummaryHtml(stream);
    // QTextStream buffers its output, so it is flushed before html is returned. Without the flush
    // the string could lack the tail of the table.
    stream.flush();
    return html;
}

std::vector<std::pair<int, QString>> Rows(const TDataRequest& data)
{
    std::vector<std::pair<int, QString>> rows;
    // Each TStringIDMsg becomes a label id and value pair, which EXPECT_EQ can compare and print.
    for (const TStringIDMsg& row : SummaryRows(data)) {
        rows.emplace_back(row.LabelId(), row.Value());
    }
    return rows;
}

TEST(SummaryRows, MandatoryDataOnly)
{
    TLanguageScope language(kGuiCzech);
    // The CN row 32709 joins given name and surname with a blank. Country CZ and language "česky"
    // appear although this test never sets them. Rows with label 0 are spacers with an empty
    // value, placed between groups.
    const std::vector<std::pair<int, QString>> expected = {
        {32709, Q(u"Jan Novák")}, {32743, Q(u"Jan")},
        {32744, Q(u"Novák")},     {32712, Q(u"CZ")},
        {32723, Q(u"česky")},     {0, QString()},
        {0, QString()},           {32720, Q(u"Xy7Kq2Lm")},
        {0, QString()},           {32721, Q(u"+420123456789")},
        {32722, Q(u"123456")}};
    EXPECT_EQ(Rows(MandatoryOnly()), expected);
}

TEST(SummaryRows, EveryItemInTableOrder)
{
    TLanguageScope language(kGuiEnglish);
    TDataRequest data = MandatoryOnly();
    data.SetValue(RF_CN_TITLE0, Q(u"Ing."));
    data.SetValue(RF_CITY, Q(u"Brno"));
    data.SetValue(RF_STATE, Q(u"Morava"));
    data.SetValue(RF_DN_I, Q(u"JN"));
    data.SetValue(RF_DN_GQ, Q(u"ml."));
    data.SetValue(RF_RDC, Q(u"780101/0008"));
    data.SetValue(RF_CLILANG, Q(u"sk"));
    data.SetValue(RF_EMAIL, Q(u"jan@example.cz"));
    data.SetValue(RF_ORG, Q(u"Firma"));
    data.SetValue(RF_OU1, Q(u"Oddělení"));
    data.SetValue(RF_TITLE, Q(u"Ředitel"));
    data.SetValue(RF_TITLE2, Q(u"Jednatel"));
    std::vector<int> labels;
    for (const auto& row : Rows(data)) {
        labels.push_back(row.first);
    }
    // Rows come in table order, not in the order of the SetValue calls. Two rows share label
    // 32715, one for each of the two title values set above.
    const std::vector<int> expected = {32709, 32743, 32744, 32710, 32711, 32712, 32716,
                                       32717, 32719, 32723, 32718, 0,     32713, 32714,
                                       32715, 32715, 0,     32720, 0,     32721, 32722};
    EXPECT_EQ(labels, expected);
    // Index 9 is the language row 32723. Under the English GUI, the code "sk" is shown as
    // "slovak".
    EXPECT_EQ(Rows(data)[9].second, Q(u"slovak"));
}

TEST(SummaryRows, TheClientLanguageRowIsAlwaysThere)
{
    TDataRequest data;
    // No ClearRequest is called here; only the unknown language code "de" is set.
    data.SetValue(RF_CLILANG, Q(u"de"));
    const auto rows = Rows(data);
    // With no name or surname, CN is a single blank. The language row is kept with an empty value
    // because "de" has no name.
    ASSERT_EQ(rows.size(), 5u); // CN (a single blank), language, three spacers
    EXPECT_EQ(rows[0], std::make_pair(32709, Q(u" ")));
    EXPECT_EQ(rows[1], std::make_pair(32723, QString()));
}

TEST(BuildSummaryHtml, WritesTheTableMarkup)
{
    TLanguageScope language(kGuiEnglish);
    TDataRequest data;
    data.SetValue(RF_NAME, Q(u"Jan"));
    data.SetValue(RF_CLILANG, Q(u"en"));
    // Unset items get no row: here there is no surname or country. CN, the language row and the
    // three spacers are always written. CN reads "Jan " with a trailing blank because the surname
    // is empty. A spacer's label cell holds &nbsp; and its data cell nothing.
    const QString expected = Q(u"<table class=\"basic\" width=\"100%\">\n"
                               u"<tr>\n"
                               u"<td class=\"colh\" width=\"30%\">Items in the certificate "
                               u"request</td>\n"
                               u"<td class=\"colh\" width=\"70%\">&nbsp;</td>\n"
                               u"</tr>\n"
                               u"<tr>\n<td class=\"col_name\">Full name (CN)</td>\n"
                               u"<td class=\"col_data\">Jan </td>\n</tr>\n"
                               u"<tr>\n<td class=\"col_name\">Given name</td>\n"
                               u"<td class=\"col_data\">Jan</td>\n</tr>\n"
                               u"<tr>\n<td class=\"col_name\">Client's preferred language</td>\n"
                               u"<td class=\"col_data\">english</td>\n</tr>\n"
                               u"<tr>\n<td class=\"col_name\">&nbsp;</td>\n"
                               u"<td class=\"col_data\"></td>\n</tr>\n"
                               u"<tr>\n<td class=\"col_name\">&nbsp;</td>\n"
                               u"<td class=\"col_data\"></td>\n</tr>\n"
                               u"<tr>\n<td class=\"col_name\">&nbsp;</td>\n"
                               u"<td class=\"col_data\"></td>\n</tr>\n"
                               u"</table>");
    EXPECT_EQ(Html(data), expected);
}

TEST(BuildSummaryHtml, HeadingFollowsTheGuiLanguage)
{
    TLanguageScope language(kGuiSlovak);
    // The heading comes from the string table in the GUI language. Switching the language between
    // two builds changes it.
    EXPECT_TRUE(Html(MandatoryOnly()).contains(Q(u">Položky žiadosti o certifikát</td>")));
    SetGuiLanguage(kGuiCzech);
    EXPECT_TRUE(Html(MandatoryOnly()).contains(Q(u">Položky žádosti o certifikát</td>")));
}

struct EscapeRow
{
    const char16_t* value;
    const char16_t* cell;
};

class SummaryEscapingTest : public ::testing::TestWithParam<EscapeRow>
{
};

TEST_P(SummaryEscapingTest, ValuesStayText)
{
    TDataRequest data = MandatoryOnly();
    // The row's value goes into RF_ORG and must appear escaped in its data cell.
    data.SetValue(RF_ORG, Q(GetParam().value));
    const QString html = Html(data);
    EXPECT_TRUE(html.contains(Q(u"<td class=\"col_data\">") + Q(GetParam().cell) + Q(u"</td>")))
        << html.toStdString();
}

// Each of &, <, >, ' and " is replaced by its entity. Text that is already escaped is escaped
// again, so "&amp;" ends as "&amp;amp;".
INSTANTIATE_TEST_SUITE_P(
    Rows, SummaryEscapingTest,
    ::testing::Values(EscapeRow{u"Dvořák & syn <s.r.o.>", u"Dvořák &amp; syn &lt;s.r.o.&gt;"},
                      EscapeRow{u"<script>location='URL_CREATE_REQ'</script>",
                                u"&lt;script&gt;location=&#39;URL_CREATE_REQ&#39;&lt;/script&gt;"},
                      EscapeRow{u"\"Quoted\" & Co", u"&quot;Quoted&quot; &amp; Co"},
                      EscapeRow{u"&amp;", u"&amp;amp;"}));

} // namespace

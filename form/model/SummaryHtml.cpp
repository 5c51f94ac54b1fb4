// The summary table of the request data (TDataRequest::BuildSummaryHtml) and its rows.
#include "form/model/SummaryHtml.h"

#include "form/model/DataRequest.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"

#include <QTextStream>

namespace ostrel {

namespace {

// A field left empty adds no row at all, so the table shows only what was entered.
void AddIfSet(std::vector<TStringIDMsg>& rows, int labelId, const QString& value)
{
    if (!value.isEmpty()) {
        rows.emplace_back(labelId, value);
    }
}

// Label 0 marks the spacer; BuildSummaryHtml shows it as a non-breaking space beside an empty
// value.
void AddSpacer(std::vector<TStringIDMsg>& rows)
{
    rows.emplace_back(0, QString());
}

} // namespace

std::vector<TStringIDMsg> SummaryRows(const TDataRequest& data)
{
    std::vector<TStringIDMsg> rows;
    // CommonNameOf always holds at least the space between name and surname, so this row is never
    // skipped.
    AddIfSet(rows, IDS_LABEL_CN, data.CommonNameOf());
    AddIfSet(rows, IDS_LABEL_GIVEN_NAME, data.Value(RF_NAME));
    AddIfSet(rows, IDS_LABEL_SURNAME, data.Value(RF_SURNAME));
    AddIfSet(rows, IDS_LABEL_L, data.LocalityOf());
    AddIfSet(rows, IDS_LABEL_ST, data.Value(RF_STATE));
    AddIfSet(rows, IDS_LABEL_C, data.Value(RF_COUNTRY));
    AddIfSet(rows, IDS_LABEL_I, data.Value(RF_DN_I));
    AddIfSet(rows, IDS_LABEL_GQ, data.Value(RF_DN_GQ));
    AddIfSet(rows, IDS_LABEL_BIRTH_NUMBER, data.Value(RF_RDC));
    // This row is added without the emptiness check, so an unknown language code still yields a
    // row with an empty value.
    rows.emplace_back(IDS_LABEL_CLIENT_LANGUAGE, data.ClientLanguageName());
    AddIfSet(rows, IDS_LABEL_EMAIL, data.Value(RF_EMAIL));
    // Spacers are added unconditionally and separate the personal, organisational, password and
    // contact groups, even when a group is empty.
    AddSpacer(rows);
    AddIfSet(rows, IDS_LABEL_O, data.Value(RF_ORG));
    AddIfSet(rows, IDS_LABEL_OU, data.Value(RF_OU));
    AddIfSet(rows, IDS_LABEL_OU, data.Value(RF_OU1));
    AddIfSet(rows, IDS_LABEL_OU, data.Value(RF_OU2));
    AddIfSet(rows, IDS_LABEL_T, data.Value(RF_TITLE));
    AddIfSet(rows, IDS_LABEL_T, data.Value(RF_TITLE1));
    AddIfSet(rows, IDS_LABEL_T, data.Value(RF_TITLE2));
    AddSpacer(rows);
    AddIfSet(rows, IDS_LABEL_REVOKE_PASSWD, data.Value(RF_PASSWD));
    AddSpacer(rows);
    AddIfSet(rows, IDS_LABEL_PHONE, data.Value(RF_PHONENUM));
    AddIfSet(rows, IDS_LABEL_CIF, data.Value(RF_AIID));
    return rows;
}

// a<b & 'c' becomes a&lt;b &amp; &#39;c&#39;. The apostrophe is replaced after Qt's pass, so the &
// of its own reference is not escaped again.
QString HtmlEscaped(const QString& text)
{
    // Qt's escaping covers &, <, > and "; the apostrophe is added for single-quoted attributes.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

void TDataRequest::BuildSummaryHtml(QTextStream& stream) const
{
    QString html;
    html += u"<table class=\"basic\" width=\"100%\">\n";
    html += u"<tr>\n";
    html += u"<td class=\"colh\" width=\"30%\">";
    html += LoadLangString(IDS_SUMMARY_HEADING);
    html += u"</td>\n";
    html += u"<td class=\"colh\" width=\"70%\">&nbsp;</td>\n";
    html += u"</tr>\n";
    // Rows are rebuilt from the current fields on every call.
    for (const TStringIDMsg& row : SummaryRows(*this)) {
        // Labels are our own texts; values are the operator's input and must stay text.
        const QString label =
            row.LabelId() == 0 ? QStringLiteral("&nbsp;") : LoadLangString(row.LabelId());
        html += u"<tr>\n";
        html += u"<td class=\"col_name\">";
        html += label;
        html += u"</td>\n";
        html += u"<td class=\"col_data\">";
        html += HtmlEscaped(row.Value());
        html += u"</td>\n";
        html += u"</tr>\n";
    }
    html += u"</table>";
    // The markup is assembled in one string and written with a single stream insertion.
    stream << html;
}

} // namespace ostrel

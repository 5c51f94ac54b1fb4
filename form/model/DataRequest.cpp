/*
 * Holds one client's request as an array of strings indexed by RequestField and performs the
 * form's reset in a fixed order. ClearRequest puts in the defaults, LoadFromCommandLine overlays
 * values found under each field's data key, and TidyUp trims, normalises the language and restores
 * an empty country. The name, locality and language texts are derived from the current fields on
 * every call.
 */
#include "form/model/DataRequest.h"

#include "form/data/AppSettings.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"

namespace ostrel {

namespace {

// Only U+0020 counts as a blank: "  a b " gives "a b", and an all-blank field becomes empty.
QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ') {
        ++begin;
    }
    while (end > begin && text.at(end - 1) == u' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Appends `part` to `text`, with `separator` between them only when both are non-empty.
void AppendPart(QString& text, const QString& separator, const QString& part)
{
    if (part.isEmpty()) {
        return;
    }
    if (!text.isEmpty()) {
        text += separator;
    }
    text += part;
}

} // namespace

TDataRequest::TDataRequest() = default;

TDataRequest::~TDataRequest() = default;

void TDataRequest::ClearRequest()
{
    // Clearing first means the two defaults below are the only non-empty fields afterwards.
    for (QString& field : m_fields) {
        field.clear();
    }
    m_fields[RF_CLILANG] = QStringLiteral("cs");
    m_fields[RF_COUNTRY] = QStringLiteral("CZ");
}

void TDataRequest::LoadFromCommandLine()
{
    LoadFromCommandLine(AppSettings());
}

void TDataRequest::LoadFromCommandLine(const TAppSettings& settings)
{
    const auto& map = settings.m_commandLine;
    if (map.empty()) {
        return;
    }
    for (const RequestFieldInfo& info : RequestFieldTable()) {
        const auto it = map.find(info.DataKey());
        if (it != map.end()) {
            // Values are stored untrimmed and replace the defaults. Fields absent from the map
            // keep their current text.
            m_fields[info.index] = it->second;
        }
    }
}

void TDataRequest::TrimAll()
{
    for (QString& field : m_fields) {
        field = TrimBlanks(field);
    }
}

void TDataRequest::NormaliseClientLanguage()
{
    QString& lang = m_fields[RF_CLILANG];
    lang = lang.toLower();
    // "EN" becomes "en"; anything else, including empty, becomes "cs".
    if (lang != u"cs" && lang != u"sk" && lang != u"en") {
        lang = QStringLiteral("cs");
    }
}

void TDataRequest::ResetFromCommandLine()
{
    ClearRequest();
    LoadFromCommandLine();
    TidyUp();
}

void TDataRequest::TidyUp()
{
    // Trimming runs first so that " SK " normalises to "sk" and a country of blanks only is seen
    // as empty.
    TrimAll();
    NormaliseClientLanguage();
    if (m_fields[RF_COUNTRY].isEmpty()) {
        m_fields[RF_COUNTRY] = QStringLiteral("CZ");
    }
}

QString TDataRequest::CommonNameOf() const
{
    QString cn;
    if (!m_fields[RF_CN_TITLE0].isEmpty()) {
        cn = m_fields[RF_CN_TITLE0] + u' ';
    }
    // Name and surname are always joined by a space, so with both empty and no titles the result
    // is " ".
    cn += m_fields[RF_NAME] + u' ' + m_fields[RF_SURNAME];
    if (!m_fields[RF_CN_TITLE1].isEmpty()) {
        cn += u' ' + m_fields[RF_CN_TITLE1];
    }
    return cn;
}

QString TDataRequest::LocalityOf() const
{
    // City "C", no street, house number "5" and postcode "Z" give "C 5, Z": the house number's
    // separator is used even without a street.
    QString locality = m_fields[RF_CITY];
    AppendPart(locality, QStringLiteral(", "), m_fields[RF_STREET]);
    AppendPart(locality, QStringLiteral(" "), m_fields[RF_HOUSENUM]);
    AppendPart(locality, QStringLiteral(", "), m_fields[RF_ZIP]);
    return locality;
}

QString TDataRequest::ClientLanguageName() const
{
    const QString& lang = m_fields[RF_CLILANG];
    if (lang == u"cs") {
        return LoadLangString(IDS_LANGUAGE_CS);
    }
    if (lang == u"sk") {
        return LoadLangString(IDS_LANGUAGE_SK);
    }
    if (lang == u"en") {
        return LoadLangString(IDS_LANGUAGE_EN);
    }
    return {};
}

} // namespace ostrel

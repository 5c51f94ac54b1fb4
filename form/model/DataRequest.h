// The request data of one client: the 25 text fields of the request field table.
#pragma once

#include "form/model/RequestFields.h"

#include <QString>

#include <array>

class QTextStream;

namespace ostrel {

class TAppSettings;

class TDataRequest
{
public:
    TDataRequest();
    virtual ~TDataRequest();
    TDataRequest(const TDataRequest&) = default;
    TDataRequest& operator=(const TDataRequest&) = default;

    const QString& Value(RequestField field) const { return m_fields[field]; }
    void SetValue(RequestField field, const QString& value) { m_fields[field] = value; }

    bool operator==(const TDataRequest& other) const { return m_fields == other.m_fields; }

    /// Every field empty, then clilang "cs" and country "CZ".
    void ClearRequest();
    /// Prefills the fields whose data key the process's command-line map holds.
    void LoadFromCommandLine();
    /// The same from the map of the given settings. An empty map changes nothing.
    void LoadFromCommandLine(const TAppSettings& settings);
    /// Strips leading and trailing blanks (U+0020 only) from every field.
    void TrimAll();
    /// Lower-cases clilang and makes it "cs" unless it is "cs", "sk" or "en".
    void NormaliseClientLanguage();

    /// The reset of the form: ClearRequest, LoadFromCommandLine, then TidyUp.
    void ResetFromCommandLine();
    /// The tidy-up after every read of the page: TrimAll, NormaliseClientLanguage, and country
    /// "CZ" when it is empty.
    void TidyUp();

    /// Full name: [title before + " "] + name + " " + surname + [" " + title after].
    QString CommonNameOf() const;
    /// Locality: city, ", " street, " " house number, ", " postcode; separators only between
    /// non-empty parts.
    QString LocalityOf() const;
    /// Display name of clilang in the GUI language; empty for an unknown code.
    QString ClientLanguageName() const;

    /// Writes the summary table of the current values as HTML markup. Labels come from the
    /// string table; values are escaped so that they always show as text.
    void BuildSummaryHtml(QTextStream& stream) const;

private:
    std::array<QString, RF_FIELD_COUNT> m_fields;
};

} // namespace ostrel

/*
 * Builds the request-data XML from a TDataRequest and writes it to a file. BuildOutputXml starts
 * the document, then AddBody and AddAdditionalData add its two subtrees from the request's values.
 * WriteOutputXml serialises the whole document into memory first and only then hands the bytes to
 * the platform's file replacement. A node that cannot be added makes its helper skip that part of
 * the subtree, while BuildOutputXml still returns 1.
 */
#include "form/data/OutputXml.h"

#include "form/model/DataRequest.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Files.h"

namespace ostrel {

namespace {

std::u16string W(const QString& text)
{
    return text.toStdU16String();
}

// Adds an element with text under parent only when the text is not empty.
void AddIfSet(TXmlW& xml, const char16_t* name, const QString& value, TXmlNode parent)
{
    // Optional values leave no element at all, so a reader sees the field as absent rather than
    // empty.
    if (!value.isEmpty()) {
        xml.AddElement(name, W(value), parent);
    }
}

// For fields the document carries even when empty: country, common name, given name, surname and,
// in the body, AIID.
void AddAlways(TXmlW& xml, const char16_t* name, const QString& value, TXmlNode parent)
{
    xml.AddElement(name, W(value), parent);
}

bool HasOrganisation(const TDataRequest& d)
{
    // True when any one of the organisation and the three unit values is set.
    return !d.Value(RF_ORG).isEmpty() || !d.Value(RF_OU).isEmpty() || !d.Value(RF_OU1).isEmpty() ||
           !d.Value(RF_OU2).isEmpty();
}

void AddBody(TXmlW& xml, const TDataRequest& d)
{
    const TXmlNode kavisto = xml.AddElement(u"Kavisto");
    if (!kavisto) {
        return;
    }
    const TXmlNode body = xml.AddElement(u"Body", kavisto);
    if (!body) {
        return;
    }
    if (const TXmlNode user = xml.AddElement(u"UserData", body)) {
        AddAlways(xml, u"CountryName", d.Value(RF_COUNTRY), user);
        AddAlways(xml, u"CommonName", d.CommonNameOf(), user);
        AddAlways(xml, u"GivenName", d.Value(RF_NAME), user);
        AddAlways(xml, u"SurName", d.Value(RF_SURNAME), user);
        AddIfSet(xml, u"StateOrProvinceName", d.Value(RF_STATE), user);
        AddIfSet(xml, u"LocalityName", d.LocalityOf(), user);
        AddIfSet(xml, u"OrganizationName", d.Value(RF_ORG), user);
        AddIfSet(xml, u"OrganizationalUnitName", d.Value(RF_OU), user);
        // The same element name is repeated, each one only when set, so there are zero to three
        // OrganizationalUnitName elements in field order.
        AddIfSet(xml, u"OrganizationalUnitName", d.Value(RF_OU1), user);
        AddIfSet(xml, u"OrganizationalUnitName", d.Value(RF_OU2), user);
        AddIfSet(xml, u"Initials", d.Value(RF_DN_I), user);
        AddIfSet(xml, u"Title", d.Value(RF_TITLE), user);
        AddIfSet(xml, u"Title", d.Value(RF_TITLE1), user);
        AddIfSet(xml, u"Title", d.Value(RF_TITLE2), user);
        AddIfSet(xml, u"GenerationQualifier", d.Value(RF_DN_GQ), user);
        AddIfSet(xml, u"Rfc822Name", d.Value(RF_EMAIL), user);
        AddIfSet(xml, u"PhoneNumber", d.Value(RF_PHONENUM), user);
        AddIfSet(xml, u"Language", d.Value(RF_CLILANG), user);
    }
    if (const TXmlNode identity = xml.AddElement(u"ApplicationIdentity", body)) {
        AddAlways(xml, u"AIID", d.Value(RF_AIID), identity);
    }
}

void AddAdditionalData(TXmlW& xml, const TDataRequest& d)
{
    const TXmlNode additional = xml.AddElement(u"AdditionalData");
    if (!additional) {
        return;
    }
    // Chooses both the Profile value ("z" with an organisation, "f" without) and whether the
    // Organization element is written.
    const bool organisation = HasOrganisation(d);
    if (const TXmlNode request = xml.AddElement(u"Request", additional)) {
        const TXmlNode sendCert =
            xml.AddElement(u"SendCert", std::u16string(), {{u"value", u"0"}}, request);
        if (sendCert) {
            AddIfSet(xml, u"Email", d.Value(RF_EMAIL), sendCert);
        }
        AddIfSet(xml, u"RevocationPassword", d.Value(RF_PASSWD), request);
        AddAlways(xml, u"Profile", organisation ? QStringLiteral("z") : QStringLiteral("f"),
                  request);
    }
    const TXmlNode user = xml.AddElement(u"User", additional);
    if (!user) {
        return;
    }
    if (const TXmlNode name = xml.AddElement(u"Name", user)) {
        AddIfSet(xml, u"Firstname", d.Value(RF_NAME), name);
        AddIfSet(xml, u"Surname", d.Value(RF_SURNAME), name);
        AddIfSet(xml, u"TitleBefore", d.Value(RF_CN_TITLE0), name);
        AddIfSet(xml, u"TitleAfter", d.Value(RF_CN_TITLE1), name);
    }
    if (organisation) {
        if (const TXmlNode org = xml.AddElement(u"Organization", user)) {
            AddIfSet(xml, u"Name", d.Value(RF_ORG), org);
            AddIfSet(xml, u"Unit", d.Value(RF_OU), org);
            AddIfSet(xml, u"Unit", d.Value(RF_OU1), org);
            AddIfSet(xml, u"Unit", d.Value(RF_OU2), org);
        }
    }
    if (const TXmlNode location = xml.AddElement(u"Location", user)) {
        AddIfSet(xml, u"Street", d.Value(RF_STREET), location);
        AddIfSet(xml, u"StreetNo", d.Value(RF_HOUSENUM), location);
        AddIfSet(xml, u"City", d.Value(RF_CITY), location);
        AddIfSet(xml, u"ZipCode", d.Value(RF_ZIP), location);
        AddAlways(xml, u"Country", d.Value(RF_COUNTRY), location);
    }
    if (const TXmlNode userData = xml.AddElement(u"UserData", user)) {
        AddIfSet(xml, u"BirthNumber", d.Value(RF_RDC), userData);
        AddIfSet(xml, u"PhoneNumber", d.Value(RF_PHONENUM), userData);
        AddIfSet(xml, u"Language", d.Value(RF_CLILANG), userData);
    }
    if (const TXmlNode identity = xml.AddElement(u"ApplicationIdentity", user)) {
        // Unlike in the body, AIID is left out here when empty.
        AddIfSet(xml, u"AIID", d.Value(RF_AIID), identity);
    }
}

} // namespace

int BuildOutputXml(const TDataRequest& data, TXmlW& xml)
{
    xml.XmlDeclaration = u"version=\"1.0\" encoding=\"utf-8\"";
    if (!xml.New(u"Ostrel")) {
        return 0;
    }
    AddBody(xml, data);
    AddAdditionalData(xml, data);
    return 1;
}

bool ReplaceFileAtomically(const QString& path, const TXmlBytes& bytes)
{
    if (path.isEmpty()) {
        return false;
    }
    // The absolute path makes the temporary file go beside the target even for a relative path;
    // encodeName gives the platform's local file-name encoding.
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The leading :: calls the global platform function of the same name, not this overload, which
    // would call itself.
    return ::ReplaceFileAtomically(std::string(target.constData(), target.size()), bytes.data(),
                                   bytes.size());
}

int WriteOutputXml(const TDataRequest& data, const QString& path)
{
    if (path.isEmpty()) {
        return 0;
    }
    TXmlW xml;
    if (!BuildOutputXml(data, xml)) {
        return 0;
    }
    TXmlBytes bytes;
    // The target is only touched once the whole document has serialised without failure.
    if (!xml.SaveToBuffer(bytes)) {
        return 0;
    }
    return ReplaceFileAtomically(path, bytes) ? 1 : 0;
}

} // namespace ostrel

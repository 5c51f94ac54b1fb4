#include "form/data/OutputXml.h"

#include "form/model/DataRequest.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::u16string W(const QString& text)
{
    return text.toStdU16String();
}

// Closes a descriptor and removes the temporary file unless it was handed over.
class TTempFile
{
public:
    explicit TTempFile(std::string pathTemplate) : m_path(std::move(pathTemplate))
    {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_path.clear();
        }
    }
    ~TTempFile()
    {
        Close();
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    bool Close()
    {
        if (m_fd < 0) {
            return true;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }
    // The file now lives under another name; nothing to remove.
    void Release() { m_path.clear(); }

private:
    std::string m_path;
    int m_fd = -1;
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Adds an element with text under parent only when the text is not empty.
void AddIfSet(TXmlW& xml, const char16_t* name, const QString& value, TXmlNode parent)
{
    if (!value.isEmpty()) {
        xml.AddElement(name, W(value), parent);
    }
}

void AddAlways(TXmlW& xml, const char16_t* name, const QString& value, TXmlNode parent)
{
    xml.AddElement(name, W(value), parent);
}

bool HasOrganisation(const TDataRequest& d)
{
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
    const QFileInfo target(path);
    const QByteArray directory = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(target.fileName());
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    if (name.isEmpty()) {
        return false;
    }
    // A hidden name beside the target, so that the rename stays within one file system.
    TTempFile temp(std::string(directory.constData()) + "/." + name.constData() + ".XXXXXX");
    if (!temp.IsOpen()) {
        return false;
    }
    // The data is personal: owner only, whatever the umask or the target's old mode.
    if (::fchmod(temp.Fd(), S_IRUSR | S_IWUSR) != 0 ||
        !WriteAll(temp.Fd(), bytes.data(), bytes.size()) || ::fsync(temp.Fd()) != 0 ||
        !temp.Close()) {
        return false;
    }
    if (::rename(temp.Path().c_str(), targetPath.constData()) != 0) {
        return false;
    }
    temp.Release();
    // Make the new name durable too; the file itself is complete either way.
    const int dirFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
    if (!xml.SaveToBuffer(bytes)) {
        return 0;
    }
    return ReplaceFileAtomically(path, bytes) ? 1 : 0;
}

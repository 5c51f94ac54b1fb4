// The request-data document: its elements for the usual kinds of client data, escaping, the
// encoding, and how the file is written (whole or not at all, owner only).
#include "FormTestSupport.h"

#include "form/data/OutputXml.h"
#include "form/model/DataRequest.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;

namespace {

using Values = std::vector<std::pair<RequestField, const char16_t*>>;

// Applies the pairs in order, so a later pair for the same field replaces an earlier one. The
// variant rows rely on this when an extra entry overrides a mandatory value.
TDataRequest Request(const Values& values)
{
    TDataRequest data;
    for (const auto& [field, value] : values) {
        data.SetValue(field, Q(value));
    }
    return data;
}

// The document as lines in document order: "path" for an element with child elements,
// "path=text" for one without, "path@name=value" for an attribute.
QStringList Flatten(const QByteArray& xml)
{
    // Each open element keeps its path, the index of its own line, whether it has child elements
    // and its collected text. The line is first written as the bare path and is rewritten at the
    // element's end only if the element turned out to be a leaf.
    QStringList lines;
    struct Open
    {
        QString path;
        qsizetype line;
        bool hasChildren;
        QString text;
    };
    std::vector<Open> stack;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (!stack.empty()) {
                // A child starting marks the parent, so the parent's line stays a bare path.
                stack.back().hasChildren = true;
            }
            const QString path =
                (stack.empty() ? QString() : stack.back().path + u'/') + reader.name().toString();
            // The line index is taken before the append, so it points at this element's own line.
            // Attribute lines follow it, so for a leaf with an attribute the rewritten "path=text"
            // line comes before its "path@name=value" lines.
            stack.push_back({path, lines.size(), false, QString()});
            lines.append(path);
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                lines.append(path + u'@' + attribute.name().toString() + u'=' +
                             attribute.value().toString());
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                // The reader may split one element's text over several Characters tokens, so the
                // text is appended. Whitespace between child elements also lands here but is never
                // used, because only leaves write their text.
                stack.back().text += reader.text().toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!stack.back().hasChildren) {
                lines[stack.back().line] = stack.back().path + u'=' + stack.back().text;
            }
            stack.pop_back();
            break;
        default:
            break;
        }
    }
    // A parse error is recorded as a test failure, but the lines read up to that point are still
    // returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return lines;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unopenable file gives an empty array, so the comparison fails without crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OutputXmlTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary directory, and nothing runs unless it exists.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Target() const { return m_dir.filePath(Q(u"request.xml")); }

    QStringList Write(const TDataRequest& data)
    {
        // A result of 1 means the file was written. The lines then come from the file on disk, not
        // from memory.
        EXPECT_EQ(WriteOutputXml(data, Target()), 1);
        return Flatten(ReadFile(Target()));
    }

    QStringList Entries() const
    {
        // Hidden entries are listed too, so a leftover dot-named temporary file would show up.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// The smallest data set the tests write; the variants add to it.
const Values kMandatoryOnly = {{RF_NAME, u"Jan"},
                               {RF_SURNAME, u"Novák"},
                               {RF_COUNTRY, u"CZ"},
                               {RF_CLILANG, u"cs"},
                               {RF_AIID, u"123456"}};

TEST_F(OutputXmlTest, OnlyTheMandatoryData)
{
    // Fields left empty produce no element at all (there is no City or Organization here).
    // SendCert is written with value="0" and no child, and Profile is "f" when no organisation
    // field is set. Name, country, language and AIID appear in both the Body part and the User
    // part.
    const QStringList expected = {
        Q(u"Ostrel"),
        Q(u"Ostrel/Kavisto"),
        Q(u"Ostrel/Kavisto/Body"),
        Q(u"Ostrel/Kavisto/Body/UserData"),
        Q(u"Ostrel/Kavisto/Body/UserData/CountryName=CZ"),
        Q(u"Ostrel/Kavisto/Body/UserData/CommonName=Jan Novák"),
        Q(u"Ostrel/Kavisto/Body/UserData/GivenName=Jan"),
        Q(u"Ostrel/Kavisto/Body/UserData/SurName=Novák"),
        Q(u"Ostrel/Kavisto/Body/UserData/Language=cs"),
        Q(u"Ostrel/Kavisto/Body/ApplicationIdentity"),
        Q(u"Ostrel/Kavisto/Body/ApplicationIdentity/AIID=123456"),
        Q(u"Ostrel/AdditionalData"),
        Q(u"Ostrel/AdditionalData/Request"),
        Q(u"Ostrel/AdditionalData/Request/SendCert="),
        Q(u"Ostrel/AdditionalData/Request/SendCert@value=0"),
        Q(u"Ostrel/AdditionalData/Request/Profile=f"),
        Q(u"Ostrel/AdditionalData/User"),
        Q(u"Ostrel/AdditionalData/User/Name"),
        Q(u"Ostrel/AdditionalData/User/Name/Firstname=Jan"),
        Q(u"Ostrel/AdditionalData/User/Name/Surname=Novák"),
        Q(u"Ostrel/AdditionalData/User/Location"),
        Q(u"Ostrel/AdditionalData/User/Location/Country=CZ"),
        Q(u"Ostrel/AdditionalData/User/UserData"),
        Q(u"Ostrel/AdditionalData/User/UserData/Language=cs"),
        Q(u"Ostrel/AdditionalData/User/ApplicationIdentity"),
        Q(u"Ostrel/AdditionalData/User/ApplicationIdentity/AIID=123456"),
    };
    EXPECT_EQ(Write(Request(kMandatoryOnly)), expected);
}

TEST_F(OutputXmlTest, EveryItem)
{
    // With every field set, the three OU and three Title fields repeat their elements in field
    // order. The email appears as Rfc822Name and inside SendCert, which now flattens to a bare
    // path because it has a child, while its value attribute stays 0. CommonName and LocalityName
    // are the composed values.
    const QStringList expected = {
        Q(u"Ostrel"),
        Q(u"Ostrel/Kavisto"),
        Q(u"Ostrel/Kavisto/Body"),
        Q(u"Ostrel/Kavisto/Body/UserData"),
        Q(u"Ostrel/Kavisto/Body/UserData/CountryName=SK"),
        Q(u"Ostrel/Kavisto/Body/UserData/CommonName=Ing. Jana Nováková Ph.D."),
        Q(u"Ostrel/Kavisto/Body/UserData/GivenName=Jana"),
        Q(u"Ostrel/Kavisto/Body/UserData/SurName=Nováková"),
        Q(u"Ostrel/Kavisto/Body/UserData/StateOrProvinceName=Morava"),
        Q(u"Ostrel/Kavisto/Body/UserData/LocalityName=Praha 7, Dolní 11/22, 17000"),
        Q(u"Ostrel/Kavisto/Body/UserData/OrganizationName=Firma"),
        Q(u"Ostrel/Kavisto/Body/UserData/OrganizationalUnitName=OU"),
        Q(u"Ostrel/Kavisto/Body/UserData/OrganizationalUnitName=OU1"),
        Q(u"Ostrel/Kavisto/Body/UserData/OrganizationalUnitName=OU2"),
        Q(u"Ostrel/Kavisto/Body/UserData/Initials=JN"),
        Q(u"Ostrel/Kavisto/Body/UserData/Title=T"),
        Q(u"Ostrel/Kavisto/Body/UserData/Title=T1"),
        Q(u"Ostrel/Kavisto/Body/UserData/Title=T2"),
        Q(u"Ostrel/Kavisto/Body/UserData/GenerationQualifier=ml."),
        Q(u"Ostrel/Kavisto/Body/UserData/Rfc822Name=jana@example.cz"),
        Q(u"Ostrel/Kavisto/Body/UserData/PhoneNumber=+421905123456"),
        Q(u"Ostrel/Kavisto/Body/UserData/Language=sk"),
        Q(u"Ostrel/Kavisto/Body/ApplicationIdentity"),
        Q(u"Ostrel/Kavisto/Body/ApplicationIdentity/AIID=654321"),
        Q(u"Ostrel/AdditionalData"),
        Q(u"Ostrel/AdditionalData/Request"),
        Q(u"Ostrel/AdditionalData/Request/SendCert"),
        Q(u"Ostrel/AdditionalData/Request/SendCert@value=0"),
        Q(u"Ostrel/AdditionalData/Request/SendCert/Email=jana@example.cz"),
        Q(u"Ostrel/AdditionalData/Request/RevocationPassword=Xy7Kq2Lm"),
        Q(u"Ostrel/AdditionalData/Request/Profile=z"),
        Q(u"Ostrel/AdditionalData/User"),
        Q(u"Ostrel/AdditionalData/User/Name"),
        Q(u"Ostrel/AdditionalData/User/Name/Firstname=Jana"),
        Q(u"Ostrel/AdditionalData/User/Name/Surname=Nováková"),
        Q(u"Ostrel/AdditionalData/User/Name/TitleBefore=Ing."),
        Q(u"Ostrel/AdditionalData/User/Name/TitleAfter=Ph.D."),
        Q(u"Ostrel/AdditionalData/User/Organization"),
        Q(u"Ostrel/AdditionalData/User/Organization/Name=Firma"),
        Q(u"Ostrel/AdditionalData/User/Organization/Unit=OU"),
        Q(u"Ostrel/AdditionalData/User/Organization/Unit=OU1"),
        Q(u"Ostrel/AdditionalData/User/Organization/Unit=OU2"),
        Q(u"Ostrel/AdditionalData/User/Location"),
        Q(u"Ostrel/AdditionalData/User/Location/Street=Dolní"),
        Q(u"Ostrel/AdditionalData/User/Location/StreetNo=11/22"),
        Q(u"Ostrel/AdditionalData/User/Location/City=Praha 7"),
        Q(u"Ostrel/AdditionalData/User/Location/ZipCode=17000"),
        Q(u"Ostrel/AdditionalData/User/Location/Country=SK"),
        Q(u"Ostrel/AdditionalData/User/UserData"),
        Q(u"Ostrel/AdditionalData/User/UserData/BirthNumber=855215/0002"),
        Q(u"Ostrel/AdditionalData/User/UserData/PhoneNumber=+421905123456"),
        Q(u"Ostrel/AdditionalData/User/UserData/Language=sk"),
        Q(u"Ostrel/AdditionalData/User/ApplicationIdentity"),
        Q(u"Ostrel/AdditionalData/User/ApplicationIdentity/AIID=654321"),
    };
    const TDataRequest data = Request({{RF_CN_TITLE0, u"Ing."},   {RF_NAME, u"Jana"},
                                       {RF_SURNAME, u"Nováková"}, {RF_CN_TITLE1, u"Ph.D."},
                                       {RF_DN_I, u"JN"},          {RF_DN_GQ, u"ml."},
                                       {RF_RDC, u"855215/0002"},  {RF_CLILANG, u"sk"},
                                       {RF_STREET, u"Dolní"},     {RF_HOUSENUM, u"11/22"},
                                       {RF_CITY, u"Praha 7"},     {RF_ZIP, u"17000"},
                                       {RF_STATE, u"Morava"},     {RF_COUNTRY, u"SK"},
                                       {RF_ORG, u"Firma"},        {RF_OU, u"OU"},
                                       {RF_OU1, u"OU1"},          {RF_OU2, u"OU2"},
                                       {RF_TITLE, u"T"},          {RF_TITLE1, u"T1"},
                                       {RF_TITLE2, u"T2"},        {RF_EMAIL, u"jana@example.cz"},
                                       {RF_PASSWD, u"Xy7Kq2Lm"},  {RF_PHONENUM, u"+421905123456"},
                                       {RF_AIID, u"654321"}});
    EXPECT_EQ(Write(data), expected);
}

// Variants over the mandatory data: which lines appear (in order) and which must not.
struct VariantRow
{
    const char* name;
    Values extra;
    // Must appear in this order, though not necessarily next to each other.
    std::vector<const char16_t*> present;
    // Must not appear anywhere in the document.
    std::vector<const char16_t*> absent;
};

class OutputXmlVariantTest : public OutputXmlTest, public ::testing::WithParamInterface<VariantRow>
{
};

TEST_P(OutputXmlVariantTest, WritesTheElements)
{
    Values values = kMandatoryOnly;
    values.insert(values.end(), GetParam().extra.begin(), GetParam().extra.end());
    const QStringList lines = Write(Request(values));
    qsizetype from = 0;
    for (const char16_t* line : GetParam().present) {
        // The search starts after the previous match, which enforces the order.
        const qsizetype at = lines.indexOf(Q(line), from);
        EXPECT_GE(at, 0) << "missing or out of order: " << Q(line).toStdString();
        // After a miss the start point stays put, so the following lines are still searched and
        // each missing line gets its own failure.
        from = at < 0 ? from : at + 1;
    }
    for (const char16_t* line : GetParam().absent) {
        EXPECT_FALSE(lines.contains(Q(line))) << Q(line).toStdString();
    }
}

// Any one of the organisation, OU1 or OU2 fields switches Profile to "z", and Organization/Name is
// written only when the organisation field is set. The email sits only inside SendCert. An empty
// AIID still writes an empty AIID in the Body part, but leaves User/ApplicationIdentity childless.
// The escaping row compares text after the reader has unescaped it, so the write and read must
// give back the input exactly, including the quotes and "]]>".
INSTANTIATE_TEST_SUITE_P(
    Rows, OutputXmlVariantTest,
    ::testing::Values(VariantRow{"titles",
                                 {{RF_CN_TITLE0, u"Ing."}, {RF_CN_TITLE1, u"Ph.D."}},
                                 {u"Ostrel/Kavisto/Body/UserData/CommonName=Ing. Jan Novák Ph.D.",
                                  u"Ostrel/AdditionalData/User/Name/TitleBefore=Ing.",
                                  u"Ostrel/AdditionalData/User/Name/TitleAfter=Ph.D."},
                                 {}},
                      VariantRow{"city_only",
                                 {{RF_CITY, u"Brno"}},
                                 {u"Ostrel/Kavisto/Body/UserData/LocalityName=Brno",
                                  u"Ostrel/AdditionalData/User/Location/City=Brno"},
                                 {}},
                      VariantRow{"street_and_zip",
                                 {{RF_STREET, u"Dolní"}, {RF_ZIP, u"17000"}},
                                 {u"Ostrel/Kavisto/Body/UserData/LocalityName=Dolní, 17000",
                                  u"Ostrel/AdditionalData/User/Location/Street=Dolní",
                                  u"Ostrel/AdditionalData/User/Location/ZipCode=17000"},
                                 {u"Ostrel/AdditionalData/User/Location/City="}},
                      VariantRow{"house_number_only",
                                 {{RF_HOUSENUM, u"11/22"}},
                                 {u"Ostrel/Kavisto/Body/UserData/LocalityName=11/22",
                                  u"Ostrel/AdditionalData/User/Location/StreetNo=11/22"},
                                 {}},
                      VariantRow{"ou1_only",
                                 {{RF_OU1, u"Oddělení"}},
                                 {u"Ostrel/Kavisto/Body/UserData/OrganizationalUnitName=Oddělení",
                                  u"Ostrel/AdditionalData/Request/Profile=z",
                                  u"Ostrel/AdditionalData/User/Organization",
                                  u"Ostrel/AdditionalData/User/Organization/Unit=Oddělení"},
                                 {u"Ostrel/AdditionalData/User/Organization/Name="}},
                      VariantRow{"org_only",
                                 {{RF_ORG, u"Firma"}},
                                 {u"Ostrel/Kavisto/Body/UserData/OrganizationName=Firma",
                                  u"Ostrel/AdditionalData/Request/Profile=z",
                                  u"Ostrel/AdditionalData/User/Organization/Name=Firma"},
                                 {}},
                      VariantRow{"ou2_only",
                                 {{RF_OU2, u"Sklad"}},
                                 {u"Ostrel/AdditionalData/Request/Profile=z",
                                  u"Ostrel/AdditionalData/User/Organization/Unit=Sklad"},
                                 {}},
                      VariantRow{"email_twice",
                                 {{RF_EMAIL, u"jan@example.cz"}},
                                 {u"Ostrel/Kavisto/Body/UserData/Rfc822Name=jan@example.cz",
                                  u"Ostrel/AdditionalData/Request/SendCert",
                                  u"Ostrel/AdditionalData/Request/SendCert@value=0",
                                  u"Ostrel/AdditionalData/Request/SendCert/Email=jan@example.cz"},
                                 {u"Ostrel/AdditionalData/Request/Email=jan@example.cz"}},
                      VariantRow{"empty_aiid",
                                 {{RF_AIID, u""}},
                                 {u"Ostrel/Kavisto/Body/ApplicationIdentity/AIID=",
                                  u"Ostrel/AdditionalData/User/ApplicationIdentity="},
                                 {u"Ostrel/AdditionalData/User/ApplicationIdentity/AIID="}},
                      VariantRow{
                          "escaping",
                          {{RF_ORG, u"Dvořák & syn <s.r.o.>"}, {RF_SURNAME, u"\"O'Brien\" ]]>"}},
                          {u"Ostrel/Kavisto/Body/UserData/SurName=\"O'Brien\" ]]>",
                           u"Ostrel/Kavisto/Body/UserData/OrganizationName=Dvořák & syn <s.r.o.>",
                           u"Ostrel/AdditionalData/User/Organization/Name=Dvořák & syn <s.r.o.>"},
                          {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Raw bytes this time: the declaration names utf-8 in lower case, non-ASCII text is written as
// UTF-8 bytes, and &, < and > become entities.
TEST_F(OutputXmlTest, IsUtf8WithoutWhitespaceBetweenElements)
{
    TDataRequest data = Request(kMandatoryOnly);
    data.SetValue(RF_ORG, Q(u"Dvořák & syn <s.r.o.>"));
    ASSERT_EQ(WriteOutputXml(data, Target()), 1);
    const QByteArray bytes = ReadFile(Target());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
        << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains("<SurName>Nov\xc3\xa1k</SurName>"));
    EXPECT_TRUE(bytes.contains(
        "<OrganizationName>Dvo\xc5\x99\xc3\xa1k &amp; syn &lt;s.r.o.&gt;</OrganizationName>"));
    // Taken from the root tag on, after trimming, so whitespace before the root or after the last
    // tag is allowed, but no newline or blank may sit between tags.
    const QByteArray afterDeclaration = bytes.mid(bytes.indexOf("<Ostrel>")).trimmed();
    EXPECT_FALSE(afterDeclaration.contains('\n'));
    EXPECT_FALSE(afterDeclaration.contains("> <"));
    EXPECT_FALSE(bytes.contains("<!--"));
}

TEST_F(OutputXmlTest, ReplacesTheFileOwnerOnly)
{
    QFile old(Target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous content");
    old.close();
    // The old file starts readable by everyone, so the mode check below shows the write sets the
    // mode itself rather than keeping the old one.
    ASSERT_EQ(::chmod(QFile::encodeName(Target()).constData(), 0644), 0);

    ASSERT_EQ(WriteOutputXml(Request(kMandatoryOnly), Target()), 1);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(Target()).constData(), &info), 0);
    // The 07777 mask drops the file-type bits but keeps setuid, setgid and sticky, so those must
    // be clear too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(ReadFile(Target()).contains("<AIID>123456</AIID>"));
    // Only the target is left, so any temporary file used for the write was renamed over the
    // target or removed.
    EXPECT_EQ(Entries(), QStringList{Q(u"request.xml")}); // no temporary file left behind
}

TEST_F(OutputXmlTest, ADirectoryThatDoesNotExist)
{
    const QString target = m_dir.filePath(Q(u"missing/request.xml"));
    // A missing parent directory is not created: the call fails and nothing appears in the work
    // directory.
    EXPECT_EQ(WriteOutputXml(Request(kMandatoryOnly), target), 0);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(OutputXmlTest, AFailedReplaceLeavesNoPartialFile)
{
    // The target is a directory that holds a file: the rename over it fails.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(Q(u"request.xml/inner")));
    // A non-empty directory cannot be replaced, so the call fails. The directory survives, and no
    // temporary file is left beside it.
    EXPECT_EQ(WriteOutputXml(Request(kMandatoryOnly), Target()), 0);
    EXPECT_TRUE(QFileInfo(Target()).isDir());
    EXPECT_EQ(Entries(), QStringList{Q(u"request.xml")});
}

TEST_F(OutputXmlTest, AnEmptyPathIsRefused)
{
    // An empty path is refused before anything is written.
    EXPECT_EQ(WriteOutputXml(Request(kMandatoryOnly), QString()), 0);
    EXPECT_TRUE(Entries().isEmpty());
}

} // namespace

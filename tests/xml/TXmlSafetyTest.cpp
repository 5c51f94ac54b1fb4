// TXml with hostile input: entity bombs, external entities and DTDs, network references, and
// style sheets that try to read or write files or reach the network.
#include "xml/TXml.h"

#include "XmlBytes.h"

#include "TestPaths.h"
#include "platform/Encoding.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Marker text written into every secret file. Each test in this suite passes only if this string
// never shows up in anything a document or style sheet produces.
const char* const kSecret = "TOP-SECRET-CONTENT-4711";

// A directory holding a file with a secret that no document may pull in.
class SecretFiles : public ::testing::Test
{
protected:
    // Writes four files into the temporary directory, each holding kSecret in a different form:
    // raw text, an XML element, an entity declaration in a DTD, and a complete style sheet whose
    // template emits it. The tests then point documents and sheets at these files by URL or path.
    void SetUp() override
    {
        // ASSERT inside SetUp ends the test before the body runs, so no test works with a
        // directory that could not be made.
        ASSERT_TRUE(m_temp.Valid());
        m_dir = m_temp.Path();
        // Each std::ofstream is a temporary that closes at the end of its full expression, so
        // every file is complete on disk before the test body reads it.
        std::ofstream(m_dir / "secret.txt") << kSecret;
        std::ofstream(m_dir / "secret.xml") << "<s>" << kSecret << "</s>";
        // The DTD declares a general entity named leak whose replacement text is the secret. A
        // document using &leak; can only reveal the secret if the parser actually loaded this DTD.
        std::ofstream(m_dir / "secret.dtd") << "<!ENTITY leak \"" << kSecret << "\">";
        // A full XSLT sheet whose root template outputs the secret, so importing or including it
        // would put kSecret straight into the transform result.
        std::ofstream(m_dir / "evil.xsl")
            << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
               "<xsl:template match=\"/\"><r>"
            << kSecret << "</r></xsl:template></xsl:stylesheet>";
    }
    std::string Url(const char* name) const { return "file://" + (m_dir / name).string(); }

    testsupport::TempDir m_temp{"txml-safety"};
    fs::path m_dir;
};

// Everything the document can show of itself: its serialisation and the text of its root.
std::string Visible(TXml& xml)
{
    // The whole document is written into an in-memory buffer first.
    TXmlBytes out;
    xml.SaveToBuffer(out);
    // Joins the saved bytes with the root's text content. A secret therefore counts as visible
    // whether it shows up in the serialisation or only in the text read from the root.
    return Str(out) + xml.RootElement().Text();
}

// ---------------------------------------------------------------------------------------------
// Entity expansion

TEST(TXmlEntityBombs, BillionLaughsIsAParseError)
{
    TXml xml;
    // The bomb comes from a data file through Load, so the file-loading path is checked as well as
    // LoadXml. It must return 0.
    EXPECT_EQ(xml.Load(MbToWide(std::string(QUENDEL_TEST_DATA_DIR) + "/xml/billion-laughs.xml")),
              0);
    // rfind(prefix, 0) can only match at position 0, so comparing the result with 0 means "starts
    // with". The text must carry the LoadFromFile prefix and a code beginning 0xC00C.
    EXPECT_EQ(xml.LastErrorText.rfind("TXml::LoadFromFile() error: code = 0xC00C", 0), 0u)
        << xml.LastErrorText;
    EXPECT_NE(xml.LastErrorText.find("at line "), std::string::npos);
    // A negative code means the high bit of the 32-bit value is set, as in every parse error these
    // tests expect.
    EXPECT_LT(xml.LastErrorCode, 0);
}

// One hostile document. The name labels the parameterised test, and the document holds the
// complete XML text.
struct BombCase
{
    const char* name;
    std::string document;
};

// gtest finds this overload by argument-dependent lookup. Failure messages then print only the
// case name rather than documents that run past 100 kB.
void PrintTo(const BombCase& bomb, std::ostream* os)
{
    *os << bomb.name;
}

class TXmlBombs : public ::testing::TestWithParam<BombCase>
{
};

// Every bomb must be refused while loading. LoadXml returns 0, the error names LoadXml with a
// 0xC00C-prefixed code and a line, and no root element is left behind.
TEST_P(TXmlBombs, IsRefusedAsParseError)
{
    TXml xml;
    EXPECT_EQ(xml.LoadXml(Bytes(GetParam().document)), 0);
    EXPECT_EQ(xml.LastErrorText.rfind("TXml::LoadXml() error: code = 0xC00C", 0), 0u)
        << xml.LastErrorText;
    EXPECT_NE(xml.LastErrorText.find("at line "), std::string::npos);
    // An empty root shows that no partly expanded tree survives the failed load.
    EXPECT_FALSE(xml.RootElement());
}

// Concatenates count copies of text. For example, Repeat("&a;", 3) gives "&a;&a;&a;", and a count
// of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// In the nested case each entity repeats the previous one ten times. a is 10 characters, so b is
// 100, c is 1000 and so on, up to h at 10^8 characters inside one attribute, all from a document
// under 1 kB. The recursive case never terminates, because a and b refer to each other. The final
// lambda names each instance after BombCase::name.
INSTANTIATE_TEST_SUITE_P(
    Samples, TXmlBombs,
    ::testing::Values(
        // One large entity referenced many times: the text would be a gigabyte.
        BombCase{"QuadraticInContent", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" +
                                           std::string(100000, 'A') + "\">]><r>" +
                                           Repeat("&a;", 10000) + "</r>"},
        BombCase{"QuadraticInAttribute", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" +
                                             std::string(100000, 'A') + "\">]><r v=\"" +
                                             Repeat("&a;", 10000) + "\"/>"},
        BombCase{
            "NestedInAttribute",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
            "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
            "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h "
            "\"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
            "<r v=\"&h;\"/>"},
        BombCase{"Recursive", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>"}),
    [](const ::testing::TestParamInfo<BombCase>& info) { return std::string(info.param.name); });

// The refusals above must not turn off entity expansion entirely. A short internal entity is still
// substituted, so "hello &who;" reads back as "hello world".
TEST(TXmlEntities, SmallInternalEntitiesStillWork)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<!DOCTYPE r [<!ENTITY who \"world\">]><r>hello &who;</r>")), 1)
        << xml.LastErrorText;
    std::string text;
    ASSERT_EQ(xml.GetElmData("/r", text), 1);
    EXPECT_EQ(text, "hello world");
}

// ---------------------------------------------------------------------------------------------
// External entities and DTDs are never read.

TEST_F(SecretFiles, ExternalEntitiesAreNotRead)
{
    // Six routes to a secret file: an external entity to a text file and to an XML file, an
    // external DTD, a parameter entity that pulls the DTD into the internal subset, an external
    // entity used in an attribute, and an XInclude with parse="text".
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.txt") + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.xml") + "\">]><r>&x;</r>",
        "<!DOCTYPE r SYSTEM \"" + Url("secret.dtd") + "\"><r>&leak;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + Url("secret.dtd") + "\"> %p;]><r>&leak;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.txt") + "\">]><r a=\"&x;\"/>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + Url("secret.txt") +
            "\" parse=\"text\"/></r>",
    };
    // The load result is ignored. Refusing the document and loading it without the external
    // content both pass; the only rule is that the secret is never visible.
    for (const std::string& document : documents) {
        TXml xml;
        xml.LoadXml(Bytes(document));
        EXPECT_EQ(Visible(xml).find(kSecret), std::string::npos) << document;
    }
}

// A loopback listener that notices any connection attempt.
class Listener
{
public:
    // Opens a non-blocking TCP socket, binds it to loopback with port 0 so the kernel picks a free
    // port, listens with a backlog of 8, and reads the chosen port back. If any step fails, m_port
    // stays 0.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs length set to the buffer size. It then overwrites address with the
        // bound address, including the assigned port.
        socklen_t length = sizeof address;
        // The && chain runs the steps in order and stops at the first failure. Binding is
        // attempted only on a valid descriptor, and the port is read only after listen succeeds.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    // Closes only a descriptor that was actually opened. Any connection still waiting to be
    // accepted goes with it.
    ~Listener()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Returns 0 when setup failed. The tests assert against that before building URLs.
    int Port() const { return m_port; }
    std::string Url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // A connect() to loopback is complete in the kernel before the parser moves on, so a
    // pending connection shows at once.
    bool WasContacted() const
    {
        // A zero timeout makes poll return at once. POLLIN on a listening socket means a
        // connection waits to be accepted. Since nothing ever accepts, one contact keeps this true
        // for every later check.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    // -1 means no socket; the destructor relies on this to skip close.
    int m_fd = -1;
    // 0 means no port was obtained.
    int m_port = 0;
};

TEST(TXmlNetwork, DocumentsDoNotReachTheNetwork)
{
    Listener listener;
    // Stops the test before any URL with port 0 is built.
    ASSERT_NE(listener.Port(), 0);
    // The three ways a document can name a network resource: an external DTD, an external general
    // entity, and an external parameter entity.
    const std::string documents[] = {
        "<!DOCTYPE r SYSTEM \"" + listener.Url("/x.dtd") + "\"><r/>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + listener.Url("/x") + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + listener.Url("/p") + "\"> %p;]><r/>",
    };
    for (const std::string& document : documents) {
        TXml xml;
        xml.LoadXml(Bytes(document));
        // Serialising and reading the root text as well means a fetch caused by any of these steps
        // is caught, not only one caused by loading.
        Visible(xml);
        // Connections are never accepted, so a contact made by one document would also fail every
        // later iteration. The first failing document is the one to look at.
        EXPECT_FALSE(listener.WasContacted()) << document;
    }
}

// ---------------------------------------------------------------------------------------------
// Style sheets: no file reading or writing, no directories, no network.

const char* const kSource = "<r><a>1</a></r>";

// Wraps body in a root-matching template inside an <out> element. top goes before that template,
// which lets it carry xsl:import; XSLT 1.0 requires imports to come before the other top-level
// elements.
std::string Sheet(const std::string& body, const std::string& top = "")
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
           top + "<xsl:template match=\"/\"><out>" + body +
           "</out></xsl:template></xsl:stylesheet>";
}

TEST_F(SecretFiles, StyleSheetsCannotReadFiles)
{
    // Reads tried: document() with a file URL, document() with a bare path, and xsl:import and
    // xsl:include of the sheet that emits the secret.
    const std::string sheets[] = {
        Sheet("<xsl:copy-of select=\"document('" + Url("secret.xml") + "')\"/>"),
        Sheet("<xsl:copy-of select=\"document('" + (m_dir / "secret.xml").string() + "')\"/>"),
        Sheet("", "<xsl:import href=\"" + Url("evil.xsl") + "\"/>"),
        Sheet("", "<xsl:include href=\"" + Url("evil.xsl") + "\"/>"),
    };
    for (const std::string& sheet : sheets) {
        TXml xml;
        TXmlBytes out;
        // The transform may succeed or fail. Either way the secret must not reach the output or
        // the error text.
        const int result = xml.TransformXsl(Bytes(kSource), out, Bytes(sheet));
        EXPECT_EQ(Str(out).find(kSecret), std::string::npos) << sheet;
        EXPECT_EQ(xml.LastErrorText.find(kSecret), std::string::npos) << sheet;
        // A refused transform must report TXML_NTE_FAIL and no other code. Successful transforms
        // are not checked here.
        if (result == 0) {
            EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
        }
    }
}

// Two writes are tried: xsl:document in a version 1.1 sheet, and exsl:document aimed inside a
// directory that does not yet exist.
TEST_F(SecretFiles, StyleSheetsCannotWriteFilesOrCreateDirectories)
{
    const fs::path written = m_dir / "written.txt";
    const fs::path nested = m_dir / "newdir" / "written.txt";
    const std::string sheets[] = {
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"" +
            written.string() + "\"><x/></xsl:document><out/></xsl:template></xsl:stylesheet>",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
        "<xsl:template match=\"/\"><exsl:document href=\"" +
            nested.string() + "\"><x/></exsl:document><out/></xsl:template></xsl:stylesheet>",
    };
    for (const std::string& sheet : sheets) {
        TXml xml;
        TXmlBytes out;
        xml.TransformXsl(Bytes(kSource), out, Bytes(sheet));
        EXPECT_FALSE(fs::exists(written)) << sheet;
        // Checking the parent directory catches a write refused after newdir was created, not only
        // a completed file.
        EXPECT_FALSE(fs::exists(nested.parent_path())) << sheet;
    }
}

TEST(TXmlNetwork, StyleSheetsDoNotReachTheNetwork)
{
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    // document() and xsl:import aimed at the loopback listener over HTTP.
    const std::string sheets[] = {
        Sheet("<xsl:copy-of select=\"document('" + listener.Url("/doc.xml") + "')\"/>"),
        Sheet("", "<xsl:import href=\"" + listener.Url("/evil.xsl") + "\"/>"),
    };
    for (const std::string& sheet : sheets) {
        TXml xml;
        TXmlBytes out;
        xml.TransformXsl(Bytes(kSource), out, Bytes(sheet));
        EXPECT_FALSE(listener.WasContacted()) << sheet;
    }
}

// The named template calls itself with no end, so the test finishes only if the processor stops
// the recursion. It must then return 0 and report TXML_NTE_FAIL.
TEST(TXmlStyleSheets, RunawayRecursionEndsWithAnError)
{
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:call-template name=\"loop\"/></xsl:template>"
        "<xsl:template name=\"loop\"><xsl:call-template "
        "name=\"loop\"/></xsl:template></xsl:stylesheet>";
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.TransformXsl(Bytes(kSource), out, Bytes(sheet)), 0);
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
}

} // namespace

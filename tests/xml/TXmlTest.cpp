// TXml: loading, building, saving, reading, transforming, and the error texts and codes of both
// flavours.
#include "xml/TXml.h"

#include "XmlBytes.h"

#include "TestPaths.h"
#include "platform/Encoding.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode compares bytes exactly, with no newline translation. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Converts a narrow string with MbToWide for the wide TXmlW calls and for wide paths.
std::u16string W(const std::string& text)
{
    return MbToWide(text);
}

// For example, "malformed.xml" becomes the test data directory followed by "/xml/malformed.xml",
// as a wide string.
std::u16string DataFile(const char* name)
{
    return W(std::string(QUENDEL_TEST_DATA_DIR) + "/xml/" + name);
}

// Collects what the narrow flavour logs, for the duration of a test.
using testsupport::TempDir;

// The logger is installed globally through SetXmlLogger, so only one LogCapture should be alive at
// a time. It must exist before the calls whose messages it should see.
class LogCapture
{
public:
    LogCapture()
    {
        // The callback holds this pointer, so the destructor has to reset it before m_lines is
        // destroyed. Otherwise a later log call would write into a dead vector.
        SetXmlLogger([this](const std::string& text) { m_lines.push_back(text); });
    }
    // An empty callback stops any further logging into this object.
    ~LogCapture() { SetXmlLogger({}); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// ---------------------------------------------------------------------------------------------
// Loading

TEST(TXmlLoad, MalformedFileGivesParseErrorWithLineAndParserCode)
{
    TXml xml;
    EXPECT_EQ(xml.Load(DataFile("malformed.xml")), 0);
    const std::string& text = xml.LastErrorText;
    ASSERT_EQ(text.rfind("TXml::LoadFromFile() error: code = 0x", 0), 0u) << text;
    // The malformed data file breaks at its ninth line. The report must give that line number and
    // then a newline.
    EXPECT_NE(text.find(", at line 9\n"), std::string::npos) << text;
    EXPECT_LT(xml.LastErrorCode, 0);
    // Keeps only the top 16 bits of the code. Any low 16 bits pass, as long as the high half
    // equals 0xC00C.
    EXPECT_EQ(static_cast<uint32_t>(xml.LastErrorCode) & 0xFFFF0000u, 0xC00C0000u);
    char hex[16];
    // Prints the code as eight upper-case, zero-padded hex digits; 16 bytes holds them plus the
    // terminator. The text must show the same digits, so the text and the numeric code agree.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(xml.LastErrorCode));
    EXPECT_NE(text.find(std::string("code = 0x") + hex), std::string::npos) << text;
    // Every report ends with a newline.
    EXPECT_EQ(text.back(), '\n');
}

// An empty path is rejected before anything runs. It returns 0 and leaves the code and text set by
// SetError untouched.
TEST(TXmlLoad, EmptyPathFailsWithoutTouchingTheLastError)
{
    TXmlW xml;
    xml.SetError(-5, u"earlier");
    EXPECT_EQ(xml.Load(u""), 0);
    EXPECT_EQ(xml.LastErrorCode, -5);
    EXPECT_EQ(xml.LastErrorText, u"earlier");
}

TEST(TXmlLoad, MissingFileReportsTheSystemError)
{
    TXml xml;
    EXPECT_EQ(xml.Load(DataFile("does-not-exist.xml")), 0);
    // The unsigned constant is cast to int32_t so it compares equal to the signed LastErrorCode.
    EXPECT_EQ(xml.LastErrorCode, static_cast<int32_t>(0x80070002u));
    EXPECT_EQ(xml.LastErrorText, "TXml::LoadFromFile() error: code = 0x80070002, at line 0\n"
                                 "The system cannot find the file specified.\n");
}

// The bytes are in the charset named in the declaration. The narrow text read back must equal the
// literal, so the parser decodes from the declared encoding rather than passing bytes through.
TEST(TXmlLoad, EncodingComesFromTheBytes)
{
    // "Žluťoučký kůň" in windows-1250.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2</a>";
    TXml xml;
    ASSERT_EQ(xml.LoadXml(bytes.data(), bytes.size()), 1) << xml.LastErrorText;
    std::string text;
    ASSERT_EQ(xml.GetElmData("/a", text), 1);
    EXPECT_EQ(text, "Žluťoučký kůň");
}

TEST(TXmlLoad, EmptyBufferIsAParseErrorUnderLoadXml)
{
    TXml xml;
    // A null pointer with size 0 is treated as an ordinary parse failure with the LoadXml prefix.
    // It is not a special case.
    EXPECT_EQ(xml.LoadXml(nullptr, 0), 0);
    EXPECT_EQ(xml.LastErrorText.rfind("TXml::LoadXml() error: code = 0xC00C", 0), 0u)
        << xml.LastErrorText;
    EXPECT_LT(xml.LastErrorCode, 0);
}

TEST(TXmlLoad, ReloadReplacesTheContent)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a><b>1</b></a>")), 1);
    ASSERT_EQ(xml.LoadXml(Bytes("<c>2</c>")), 1);
    std::string text;
    // A successful reload drops the old tree completely. The old path now yields a default
    // TXmlNode.
    EXPECT_EQ(xml.GetElmNode("/a"), TXmlNode());
    EXPECT_EQ(xml.GetElmData("/c", text), 1);
    EXPECT_EQ(text, "2");
}

// After a failed load a document still exists but has no root, so no earlier content is left to be
// read as the new one.
TEST(TXmlLoad, FailedLoadLeavesAnEmptyDocument)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a>old</a>")), 1);
    EXPECT_EQ(xml.LoadXml(Bytes("<a>")), 0);
    // Nothing of the earlier content can be mistaken for the new one.
    EXPECT_TRUE(xml.HasDocument());
    EXPECT_FALSE(xml.RootElement());
}

// ---------------------------------------------------------------------------------------------
// Building and saving

TEST(TXmlNew, Utf8DeclarationRootAndNoComment)
{
    TempDir dir;
    TXmlW xml;
    // The declaration holds only the text inside <?xml ... ?>. New writes the wrapper itself.
    xml.XmlDeclaration = u"version=\"1.0\" encoding=\"utf-8\"";
    ASSERT_EQ(xml.New(u"Ostrel", u""), 1);
    ASSERT_EQ(xml.Save(W((dir / "out.xml").string())), 1) << WideToMb(xml.LastErrorText);
    const std::string content = ReadFile(dir / "out.xml");
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << content;
    EXPECT_NE(content.find("<Ostrel/>"), std::string::npos) << content;
    EXPECT_EQ(content.find("<!--"), std::string::npos) << content;
}

// The exact output shows the declaration, the root and the comment each on its own line. The
// comment comes after the root and is followed by a trailing newline.
TEST(TXmlNew, CommentFollowsTheRootElement)
{
    TXml xml;
    xml.XmlDeclaration = "version=\"1.0\" encoding=\"utf-8\"";
    ASSERT_EQ(xml.New("Root", "made here"), 1);
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_EQ(Str(out), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root/>\n<!--made here-->\n");
}

// StylesheetData becomes an xml-stylesheet processing instruction between the declaration and the
// root. The one-argument New adds no comment.
TEST(TXmlNew, StylesheetInstructionComesAfterTheDeclaration)
{
    TXml xml;
    xml.XmlDeclaration = "version=\"1.0\" encoding=\"utf-8\"";
    xml.StylesheetData = "type=\"text/xsl\" href=\"view.xsl\"";
    ASSERT_EQ(xml.New("Root"), 1);
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_EQ(Str(out), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>\n<Root/>\n");
}

// With no declaration set, New uses windows-1250. The saved file then holds single-byte
// characters, not UTF-8.
TEST(TXmlNew, DefaultDeclarationSavesInWindows1250)
{
    TempDir dir;
    TXml xml;
    ASSERT_EQ(xml.New("Zadost"), 1);
    ASSERT_TRUE(xml.AddElement("Jmeno", "Růžena Čápová", TXmlNode()));
    ASSERT_EQ(xml.Save((dir / "req.xml").string()), 1) << xml.LastErrorText;
    const std::string content = ReadFile(dir / "req.xml");
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0), 0u) << content;
    // R, u with ring (0xF9), z with caron (0x9E), e, n, a, space, C with caron (0xC8), a with acute
    // (0xE1)...
    EXPECT_NE(content.find("<Jmeno>R\xF9\x9E"
                           "ena \xC8\xE1"
                           "pov\xE1</Jmeno>"),
              std::string::npos)
        << content;

    // Loading the file back decodes windows-1250 into the original narrow text. The relative path
    // "Zadost/Jmeno" is resolved from the document.
    TXml back;
    ASSERT_EQ(back.Load(W((dir / "req.xml").string())), 1) << back.LastErrorText;
    std::string text;
    ASSERT_EQ(back.GetElmData("Zadost/Jmeno", text), 1);
    EXPECT_EQ(text, "Růžena Čápová");
}

// An empty root name makes New fail and leaves no document at all, not even an empty one.
TEST(TXmlNew, EmptyRootNameFails)
{
    TXml xml;
    EXPECT_EQ(xml.New(""), 0);
    EXPECT_FALSE(xml.HasDocument());
}

// An unknown charset in the declaration makes New fail. The report names
// CreateProcessingInstruction and libxml2 as source, and the expected prefix has no space before
// "error".
TEST(TXmlNew, UnsupportedEncodingIsRefused)
{
    TXml xml;
    xml.XmlDeclaration = "version=\"1.0\" encoding=\"no-such-charset\"";
    EXPECT_EQ(xml.New("Root"), 0);
    EXPECT_EQ(
        xml.LastErrorText.rfind("TXml::CreateProcessingInstruction()error: code = 0x80004005, "
                                "Unspecified error\n\nsource = libxml2\ndescription = ",
                                0),
        0u)
        << xml.LastErrorText;
}

// A cleared declaration means the output starts directly with the root element.
TEST(TXmlNew, DocumentWithoutDeclarationIsSavedWithoutOne)
{
    TXml xml;
    xml.XmlDeclaration.clear();
    ASSERT_EQ(xml.New("Root"), 1);
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_EQ(Str(out), "<Root/>\n");
}

// With no document, both save calls return 0 and record no error; the code stays 0. The file path
// is never touched.
TEST(TXmlSave, WithoutDocumentFailsSilently)
{
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.Save("/tmp/never-written.xml"), 0);
    EXPECT_EQ(xml.SaveToBuffer(out), 0);
    EXPECT_EQ(xml.LastErrorCode, 0);
}

// A destination inside a missing directory reports the same code and system message as a missing
// file to load, followed by null source and description lines.
TEST(TXmlSave, UnwritableDestinationReportsTheSystemError)
{
    TXml xml;
    ASSERT_EQ(xml.New("Root"), 1);
    EXPECT_EQ(xml.Save("/nonexistent-dir/x.xml"), 0);
    EXPECT_EQ(xml.LastErrorText,
              "TXml::Save()error: code = 0x80070002, The system cannot find the file "
              "specified.\n\nsource = null\ndescription = null\n");
    EXPECT_EQ(xml.LastErrorCode, static_cast<int32_t>(0x80070002u));
}

// The old file is longer than the new content and has mode 0600. After saving, the mode is
// unchanged and the content matches exactly, so the file was truncated rather than partly
// overwritten.
TEST(TXmlSave, ExistingFileKeepsItsMode)
{
    TempDir dir;
    const fs::path path = dir / "private.xml";
    std::ofstream(path) << "old content that is longer than the new one ......................";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    TXml xml;
    ASSERT_EQ(xml.New("R"), 1);
    ASSERT_EQ(xml.Save(path.string()), 1);
    // Masking with perms::all compares only permission bits, leaving out any other bits status
    // reports.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<R/>\n");
}

// ---------------------------------------------------------------------------------------------
// AddElement

TEST(TXmlAddElement, NullParentAppendsUnderTheRootInCreationOrder)
{
    // Overloads in use: name, text, attributes and parent; name and parent; name, text and parent;
    // name and text. Leaving out the parent, or passing TXmlNode(), appends under the root in call
    // order.
    TXml xml;
    xml.XmlDeclaration = "version=\"1.0\" encoding=\"utf-8\"";
    ASSERT_EQ(xml.New("TIVRA"), 1);
    const TXmlNode request =
        xml.AddElement("Request", "", {{"product_version", "1.00"}, {"product_name", "Kavisto"}});
    ASSERT_TRUE(request);
    const TXmlNode header = xml.AddElement("Header", request);
    ASSERT_TRUE(header);
    ASSERT_TRUE(xml.AddElement("Type", "MssRaCom", {{"version", "1"}}, header));
    ASSERT_TRUE(xml.AddElement("SubType", "GetReq", header));
    ASSERT_TRUE(xml.AddElement("Body", request));
    // Element text escapes < and & but keeps double quotes as they are, as the expected
    // serialisation shows.
    ASSERT_TRUE(xml.AddElement("Note", "a < b & \"c\""));
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_EQ(Str(out),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<TIVRA><Request product_version=\"1.00\" product_name=\"Kavisto\"><Header>"
              "<Type version=\"1\">MssRaCom</Type><SubType>GetReq</SubType></Header><Body/>"
              "</Request><Note>a &lt; b &amp; \"c\"</Note></TIVRA>\n");
}

// Attributes appear in list order, z before a before m, not sorted by name.
TEST(TXmlAddElement, AttributesKeepListOrder)
{
    TXmlW xml;
    ASSERT_EQ(xml.New(u"r"), 1);
    ASSERT_TRUE(xml.AddElement(u"e", u"", {{u"z", u"1"}, {u"a", u"2"}, {u"m", u"3"}}, TXmlNode()));
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_NE(Str(out).find("<e z=\"1\" a=\"2\" m=\"3\"/>"), std::string::npos) << Str(out);
}

// Init leaves a document with no root element. AddElement then fails, with a report that runs the
// element name straight into "error".
TEST(TXmlAddElement, DocumentWithoutRootFails)
{
    TXml xml;
    ASSERT_EQ(xml.Init(), 1);
    EXPECT_FALSE(xml.AddElement("Orphan", "text", TXmlNode()));
    EXPECT_EQ(
        xml.LastErrorText.rfind("TXml::AddElement():name=Orphanerror: code = 0x80004005, ", 0), 0u)
        << xml.LastErrorText;
}

// In the wide flavour an invalid attribute name (one starting with a digit) gives only a short
// fixed text. The element is not added even though the first attribute was valid, and nothing is
// logged.
TEST(TXmlAddElement, FailedAttributeInFormFlavourLeavesShortTextAndNoElement)
{
    LogCapture log;
    TXmlW xml;
    ASSERT_EQ(xml.New(u"r"), 1);
    EXPECT_FALSE(xml.AddElement(u"e", u"x", {{u"ok", u"1"}, {u"1bad", u"2"}}, TXmlNode()));
    EXPECT_EQ(xml.LastErrorText, u"TXml::AddElement(): setAttribute() failed");
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
    EXPECT_FALSE(xml.GetElmNode(u"r/e"));
    EXPECT_TRUE(log.Lines().empty());
}

// In the narrow flavour the same kind of failure, here a space in the attribute name, gives the
// full report. That report is stored and logged exactly once with identical text.
TEST(TXmlAddElement, FailedAttributeInPluginFlavourIsReportedInFullAndLogged)
{
    LogCapture log;
    TXml xml;
    ASSERT_EQ(xml.New("r"), 1);
    EXPECT_FALSE(xml.AddElement("e", "x", {{"bad name", "2"}}, TXmlNode()));
    const std::string expected =
        "TXml::AddElement():name=eerror: code = 0x80090020, An internal error occurred."
        "\n\nsource = null\ndescription = null\n";
    EXPECT_EQ(xml.LastErrorText, expected);
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], expected);
    EXPECT_FALSE(xml.GetElmNode("r/e"));
}

// A bad element name reports TXML_E_FAIL, unlike a bad attribute, which reports TXML_NTE_FAIL.
TEST(TXmlAddElement, InvalidElementNameFails)
{
    TXml xml;
    ASSERT_EQ(xml.New("r"), 1);
    EXPECT_FALSE(xml.AddElement("two words", TXmlNode()));
    EXPECT_EQ(xml.LastErrorCode, TXML_E_FAIL);
}

// A successful call clears the code and text left by SetError, so the state seen afterwards
// belongs to this call alone.
TEST(TXmlAddElement, LastErrorIsClearedAtTheStart)
{
    TXml xml;
    ASSERT_EQ(xml.New("r"), 1);
    xml.SetError(-1, "old");
    ASSERT_TRUE(xml.AddElement("e", TXmlNode()));
    EXPECT_EQ(xml.LastErrorCode, 0);
    EXPECT_TRUE(xml.LastErrorText.empty());
}

// NamespaceUri, set before New, puts xmlns on the root only. Child and grandchild share the
// default namespace and carry no declaration of their own.
TEST(TXmlAddElement, NamespaceIsDeclaredOnceOnTheOutermostElement)
{
    TXml xml;
    xml.XmlDeclaration.clear();
    xml.NamespaceUri = "urn:example";
    ASSERT_EQ(xml.New("r"), 1);
    const TXmlNode child = xml.AddElement("c", TXmlNode());
    ASSERT_TRUE(xml.AddElement("g", "t", child));
    TXmlBytes out;
    ASSERT_EQ(xml.SaveToBuffer(out), 1);
    EXPECT_EQ(Str(out), "<r xmlns=\"urn:example\"><c><g>t</g></c></r>\n");
}

// CreateElement returns a node that can be read but is not in the tree, so a search of the whole
// document with //loose finds nothing.
TEST(TXmlCreateElement, UnappendedElementCanBeReadAndIsReleasedWithTheDocument)
{
    TXml xml;
    ASSERT_EQ(xml.New("r"), 1);
    const TXmlNode element = xml.CreateElement("loose", "text");
    ASSERT_TRUE(element);
    EXPECT_EQ(element.Name(), "loose");
    EXPECT_EQ(element.Text(), "text");
    EXPECT_FALSE(xml.GetElmNode("//loose"));
}

// ---------------------------------------------------------------------------------------------
// Reading

class TXmlReadW : public ::testing::Test
{
protected:
    // Each test starts from a fresh load of the data file. The ASSERT skips the body if the load
    // fails.
    void SetUp() override
    {
        ASSERT_EQ(m_xml.Load(DataFile("ostrel.xml")), 1) << WideToMb(m_xml.LastErrorText);
    }
    TXmlW m_xml;
};

// The counts and values below depend on the content of ostrel.xml. "*" selects the child elements
// of CommandLine in document order.
TEST_F(TXmlReadW, GetNodesWithoutContextListsElementsInDocumentOrder)
{
    const TXmlNodeList nodes = m_xml.GetNodes(u"Ostrel/CommandLine/*");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(TXmlW::NodeName(nodes[0]), u"title");
    EXPECT_EQ(TXmlW::NodeText(nodes[0]), u"Ing.");
    EXPECT_EQ(TXmlW::NodeName(nodes[1]), u"surname");
    EXPECT_EQ(TXmlW::NodeText(nodes[1]), u"Novák");
    EXPECT_EQ(TXmlW::NodeName(nodes[2]), u"city");

    const TXmlNodeList fields = m_xml.GetNodes(u"Ostrel/DataPages/DataField");
    ASSERT_EQ(fields.size(), 3u);
    std::u16string value;
    EXPECT_EQ(m_xml.GetElmAttr(u"fieldname", value, fields[1]), 1);
    EXPECT_EQ(value, u"email");
}

// With a context node the path is relative to it. title exists under CommandLine but not under
// DataPages, so that query returns nothing.
TEST_F(TXmlReadW, GetNodesWithContextSelectsBelowIt)
{
    const TXmlNode pages = m_xml.GetElmNode(u"/Ostrel/DataPages");
    ASSERT_TRUE(pages);
    EXPECT_EQ(m_xml.GetNodes(u"DataField", pages).size(), 3u);
    EXPECT_TRUE(m_xml.GetNodes(u"title", pages).empty());
}

// The wide flavour reports a missing element with a short text without the TXml:: prefix. The
// output string keeps its previous value.
TEST_F(TXmlReadW, MissingElementLeavesShortTextAndOutUnchanged)
{
    std::u16string value = u"keep";
    EXPECT_EQ(m_xml.GetElmData(u"Ostrel/missing", value), 0);
    EXPECT_EQ(value, u"keep");
    EXPECT_EQ(m_xml.LastErrorText, u"GetElmData():name=Ostrel/missing");
    EXPECT_EQ(m_xml.LastErrorCode, TXML_NTE_FAIL);
}

// A missing attribute is reported the same short way. A null context node also gives 0.
TEST_F(TXmlReadW, MissingAttributeLeavesShortText)
{
    const TXmlNodeList fields = m_xml.GetNodes(u"Ostrel/DataPages/DataField");
    ASSERT_FALSE(fields.empty());
    std::u16string value = u"keep";
    EXPECT_EQ(m_xml.GetElmAttr(u"readonly", value, fields[0]), 0);
    EXPECT_EQ(value, u"keep");
    EXPECT_EQ(m_xml.LastErrorText, u"GetElmAttr():name=readonly");
    EXPECT_EQ(m_xml.LastErrorCode, TXML_NTE_FAIL);
    EXPECT_EQ(m_xml.GetElmAttr(u"readonly", value, TXmlNode()), 0);
}

// An empty path with a context node reads the context node's own text.
TEST_F(TXmlReadW, EmptyPathReadsTheContextNode)
{
    const TXmlNode language = m_xml.GetElmNode(u"Ostrel/language");
    std::u16string value;
    ASSERT_EQ(m_xml.GetElmData(u"", value, language), 1);
    EXPECT_EQ(value, u"en");
    // The text of an element is the text of all its descendants.
    ASSERT_EQ(m_xml.GetElmData(u"Ostrel/CommandLine", value), 1);
    EXPECT_NE(value.find(u"Ing."), std::u16string::npos);
    EXPECT_NE(value.find(u"Brno"), std::u16string::npos);
}

// The narrow flavour reports a failed read with the full text and logs it once. A failed
// GetElmAttr uses the same form.
TEST(TXmlRead, MissingElementInPluginFlavourIsReportedInFull)
{
    LogCapture log;
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<TIVRA><Answer/></TIVRA>")), 1);
    std::string value = "keep";
    EXPECT_EQ(xml.GetElmData("/TIVRA/Answer/Header", value), 0);
    EXPECT_EQ(value, "keep");
    const std::string expected =
        "TXml::GetElmData():name=/TIVRA/Answer/Headererror: code = 0x80090020, An "
        "internal error occurred.\n\nsource = null\ndescription = null\n";
    EXPECT_EQ(xml.LastErrorText, expected);
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], expected);

    EXPECT_EQ(xml.GetElmAttr("status", value, xml.GetElmNode("/TIVRA/Answer")), 0);
    EXPECT_EQ(xml.LastErrorText.rfind("TXml::GetElmAttr():name=statuserror: code = 0x80090020", 0),
              0u);
}

// GetElmNode reports a failed match only by returning a null node, with no error code. A relative
// path from a context node finds the child.
TEST(TXmlRead, GetElmNodeWithoutMatchSetsNoError)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a><b/></a>")), 1);
    EXPECT_FALSE(xml.GetElmNode("/a/c"));
    EXPECT_EQ(xml.LastErrorCode, 0);
    const TXmlNode a = xml.GetElmNode("/a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(xml.GetElmNode("b", a));
}

TEST(TXmlRead, InvalidPathIsReportedUnderTheOperation)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a/>")), 1);
    EXPECT_FALSE(xml.GetElmNode("/a[")); // also an empty path is evaluated, and is invalid
    EXPECT_EQ(xml.LastErrorText.rfind(
                  "TXml::GetElmNode():name=/a[error: code = 0x80004005, Unspecified error\n\n"
                  "source = libxml2\ndescription = ",
                  0),
              0u)
        << xml.LastErrorText;
    // After the invalid-path case above, the code is TXML_E_FAIL here as well.
    EXPECT_FALSE(xml.GetElmNode(""));
    EXPECT_EQ(xml.LastErrorCode, TXML_E_FAIL);
}

// With no document every read finds nothing, and no error code is recorded.
TEST(TXmlRead, WithoutDocumentNothingIsFound)
{
    TXml xml;
    std::string value;
    EXPECT_EQ(xml.GetElmData("/a", value), 0);
    EXPECT_FALSE(xml.GetElmNode("/a"));
    EXPECT_TRUE(xml.GetNodes("a").empty());
    EXPECT_EQ(xml.LastErrorCode, 0);
}

struct IntCase
{
    const char* text;
    int expected;
};

class TXmlIntRead : public ::testing::TestWithParam<IntCase>
{
};

// The value starts at 12345, so an expected 0 together with return value 1 shows the value was
// overwritten.
TEST_P(TXmlIntRead, ReadsLeadingDecimalInteger)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes(std::string("<Code>") + GetParam().text + "</Code>")), 1);
    int value = 12345;
    ASSERT_EQ(xml.GetElmData("/Code", value), 1);
    EXPECT_EQ(value, GetParam().expected);
}

// The text is parsed as a leading base-10 integer. Whitespace and a sign are accepted and parsing
// stops at the first non-digit. No digits gives 0, "0x10" gives 0, and overflow clamps to
// 2147483647.
INSTANTIATE_TEST_SUITE_P(Texts, TXmlIntRead,
                         ::testing::Values(IntCase{"164", 164}, IntCase{"  -7 apples", -7},
                                           IntCase{"+12", 12}, IntCase{"abc", 0}, IntCase{"", 0},
                                           IntCase{"0x10", 0}, IntCase{"99999999999", 2147483647}));

// ---------------------------------------------------------------------------------------------
// Transformation

const char* const kSource =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Ostrel><Kavisto><Body><UserData><Name>Jan</Name><Email>j@example.cz</Email>"
    "</UserData></Body></Kavisto></Ostrel>";

// The sheet wraps a fixed CertType element and a copy of the source's UserData subtree in new
// elements, with UTF-8 output and no indenting.
const char* const kSheet =
    "<?xml version=\"1.0\"?>"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\" encoding=\"utf-8\" indent=\"no\"/>"
    "<xsl:template match=\"/\"><TIVRA><Request><Body>"
    "<CertType>7</CertType><xsl:copy-of select=\"/Ostrel/Kavisto/Body/UserData\"/>"
    "</Body></Request></TIVRA></xsl:template></xsl:stylesheet>";

// TransformXsl returns the DOM's serialisation: a declaration line, the tree, and a trailing
// newline. Loading and saving those bytes again gives identical bytes.
TEST(TXmlTransform, ResultIsTheDomSerialisation)
{
    TXml xml;
    TXmlBytes out;
    ASSERT_EQ(xml.TransformXsl(Bytes(kSource), out, Bytes(kSheet)), 1) << xml.LastErrorText;
    EXPECT_EQ(
        Str(out),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Request><Body><CertType>7</CertType>"
        "<UserData><Name>Jan</Name><Email>j@example.cz</Email></UserData></Body></Request>"
        "</TIVRA>\n");
    // Loading and saving it again changes nothing: the bytes are the DOM's own form.
    TXml again;
    TXmlBytes resaved;
    ASSERT_EQ(again.LoadXml(out), 1);
    ASSERT_EQ(again.SaveToBuffer(resaved), 1);
    EXPECT_EQ(resaved, out);
}

// TransformNode takes the sheet's document node and writes the output the sheet itself describes,
// starting with its declaration. A null sheet node returns 0.
TEST(TXmlTransform, TransformNodeWritesTheStyleSheetsOutputForm)
{
    TXml source;
    TXml sheet;
    ASSERT_EQ(source.LoadXml(Bytes(kSource)), 1);
    ASSERT_EQ(sheet.LoadXml(Bytes(kSheet)), 1);
    TXmlBytes out;
    ASSERT_EQ(source.TransformNode(sheet.DocumentNode(), out), 1) << source.LastErrorText;
    EXPECT_EQ(Str(out).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_EQ(source.TransformNode(TXmlNode(), out), 0);
}

struct EmptyInputCase
{
    const char* source;
    const char* sheet;
};

class TXmlTransformEmpty : public ::testing::TestWithParam<EmptyInputCase>
{
};

// An empty source, an empty sheet, or both are refused before any parsing, with one fixed text and
// TXML_NTE_FAIL.
TEST_P(TXmlTransformEmpty, EmptyInputIsRefused)
{
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.TransformXsl(Bytes(GetParam().source), out, Bytes(GetParam().sheet)), 0);
    EXPECT_EQ(xml.LastErrorText, "TXml::TransformXsl parameters ('sourcexml','xsl')");
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Inputs, TXmlTransformEmpty,
                         ::testing::Values(EmptyInputCase{kSource, ""}, EmptyInputCase{"", kSheet},
                                           EmptyInputCase{"", ""}));

// A sheet that is not well-formed is reported as "TXml::TransformXsl", a newline, then the nested
// LoadXml report. The overall code is still TXML_NTE_FAIL.
TEST(TXmlTransform, BrokenStyleSheetNamesTheFailingDocument)
{
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.TransformXsl(Bytes(kSource), out, Bytes("<xsl:stylesheet")), 0);
    EXPECT_EQ(
        xml.LastErrorText.rfind("TXml::TransformXsl\nTXml::LoadXml() error: code = 0xC00C", 0), 0u)
        << xml.LastErrorText;
    EXPECT_EQ(xml.LastErrorCode, TXML_NTE_FAIL);
}

// The sheet is well-formed XML, but its select expression cannot be parsed, so the failure is
// reported under TransformNode rather than LoadXml.
TEST(TXmlTransform, StyleSheetErrorIsReportedUnderTransformNode)
{
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template>"
        "</xsl:stylesheet>";
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.TransformXsl(Bytes(kSource), out, Bytes(sheet)), 0);
    EXPECT_EQ(xml.LastErrorText.rfind(
                  "TXml::TransformXsl\nTXml::TransformNode()error: code = 0x80004005, ", 0),
              0u)
        << xml.LastErrorText;
}

// Text output such as "plain" is not XML. Because the result goes back through LoadXml, the
// failure is reported under LoadXml inside TransformXsl.
TEST(TXmlTransform, TextOutputCannotBeLoadedBack)
{
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">plain</xsl:template>"
        "</xsl:stylesheet>";
    TXml xml;
    TXmlBytes out;
    EXPECT_EQ(xml.TransformXsl(Bytes(kSource), out, Bytes(sheet)), 0);
    EXPECT_EQ(xml.LastErrorText.rfind("TXml::TransformXsl\nTXml::LoadXml() error: ", 0), 0u)
        << xml.LastErrorText;
}

// ---------------------------------------------------------------------------------------------
// Error texts

TEST(TXmlErrors, ReportWithoutSourceAndDescriptionEndsWithNullLines)
{
    // A failed read in the narrow flavour with no source or description ends its report with two
    // null lines. The substr check compares the last characters of the text.
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a/>")), 1);
    std::string value;
    xml.GetElmData("/b", value);
    const std::string& text = xml.LastErrorText;
    const std::string tail = "\nsource = null\ndescription = null\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// SetError stores the code and text as given, GetErrorText returns that text, and nothing is sent
// to the logger.
TEST(TXmlErrors, SetErrorStoresWithoutLogging)
{
    LogCapture log;
    TXml xml;
    xml.SetError(TXML_E_UNEXPECTED, "custom");
    EXPECT_EQ(xml.LastErrorCode, TXML_E_UNEXPECTED);
    EXPECT_EQ(xml.GetErrorText(), "custom");
    EXPECT_TRUE(log.Lines().empty());
}

// Init discards the loaded tree and clears the error. It leaves an empty document with no root
// element.
TEST(TXmlErrors, InitStartsOverWithAFreshDocument)
{
    TXml xml;
    ASSERT_EQ(xml.LoadXml(Bytes("<a/>")), 1);
    xml.SetError(-1, "x");
    ASSERT_EQ(xml.Init(), 1);
    EXPECT_EQ(xml.LastErrorCode, 0);
    EXPECT_TRUE(xml.HasDocument());
    EXPECT_FALSE(xml.RootElement());
}

} // namespace

// TXml with compiled style sheets: compiling, transforming into a document or into text (the
// same text as a style sheet given as a node), failures, what compiled style sheets may not
// reach, the white space of an indented write added in the tree, and look-ups that keep one
// XPath context per document.
#include "xml/TXml.h"

#include "XmlBytes.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Wraps `body` in an XSLT 1.0 style sheet whose single template matches the document root.
// `output` and `top` go before that template, so they carry xsl:output settings or top-level
// xsl:import and xsl:include. Sheet("<r/>") gives a sheet that writes just <r/> for any source.
std::string Sheet(const std::string& body, const std::string& output = "",
                  const std::string& top = "")
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
           output + top + "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

// Output settings for an indented UTF-8 XML write. They are shared by the comparisons and by the
// identity sheet that makes the indented text in the indentation tests.
const std::string kIndented =
    "<xsl:output method=\"xml\" version=\"1.0\" encoding=\"utf-8\" indent=\"yes\"/>";

const std::string kSource = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1\"><b>t&amp;"
                            "ext</b><c><d/><!--n--><?p q?></c><e>Žluťoučký</e></a>";

// Compile returns 1 and clears LastErrorCode on success. On failure it returns 0 with a negative
// code and an error text. IsCompiled follows the last call.
TEST(TXmlStylesheet, CompilesOrSaysWhyNot)
{
    TXmlStylesheet sheet;
    EXPECT_FALSE(sheet.IsCompiled());
    ASSERT_EQ(sheet.Compile(Sheet("<r/>")), 1);
    EXPECT_TRUE(sheet.IsCompiled());
    EXPECT_EQ(sheet.LastErrorCode, 0);

    // Each of these must be refused: empty text, unfinished markup, a well-formed root that is not
    // a style sheet, and an xsl:value-of without its required select attribute.
    const std::string broken[] = {"", "<xsl:stylesheet", "<notxsl/>", Sheet("<xsl:value-of/>")};
    for (const std::string& text : broken) {
        TXmlStylesheet other;
        EXPECT_EQ(other.Compile(text), 0) << text;
        EXPECT_FALSE(other.IsCompiled()) << text;
        EXPECT_LT(other.LastErrorCode, 0) << text;
        // rfind with position 0 tests that the error text starts with this prefix.
        EXPECT_EQ(other.LastErrorText.rfind("TXmlStylesheet::Compile(): code = 0x", 0), 0u)
            << other.LastErrorText;
    }
    // A failed compile leaves nothing of the earlier style sheet.
    EXPECT_EQ(sheet.Compile("<broken"), 0);
    EXPECT_FALSE(sheet.IsCompiled());
}

// Transform with a compiled style sheet writes what TransformNode writes with the style sheet's
// document, for one style sheet used on several documents and for several output settings.
TEST(TXmlStylesheet, WritesAsTransformNodeDoes)
{
    // Indented copies of parts and of the whole source, an unindented windows-1250 copy that has
    // to re-encode the non-ASCII text, and a count written without an XML declaration.
    const std::string sheets[] = {
        Sheet("<out><xsl:copy-of select=\"/a/c\"/><xsl:copy-of select=\"//e\"/></out>", kIndented),
        Sheet("<xsl:copy-of select=\"/\"/>", kIndented),
        Sheet("<xsl:copy-of select=\"/\"/>",
              "<xsl:output method=\"xml\" encoding=\"windows-1250\" indent=\"no\"/>"),
        Sheet("<t><xsl:value-of select=\"count(//*)\"/></t>",
              "<xsl:output omit-xml-declaration=\"yes\"/>"),
    };
    const std::string sources[] = {kSource, "<a><c>only</c></a>",
                                   "<a><c><d><e>deep</e></d></c></a>"};
    for (const std::string& text : sheets) {
        TXmlStylesheet compiled;
        ASSERT_EQ(compiled.Compile(text), 1) << text;
        TXml sheetDocument;
        // The same style sheet text loaded as an ordinary document, so that TransformNode can take
        // its document node as the reference.
        ASSERT_EQ(sheetDocument.LoadXml(Bytes(text)), 1);
        for (const std::string& source : sources) {
            TXml document;
            ASSERT_EQ(document.LoadXml(Bytes(source)), 1);
            TXmlBytes expected;
            // The reference output, made from the style sheet as a node rather than from the
            // compiled form.
            ASSERT_EQ(document.TransformNode(sheetDocument.DocumentNode(), expected), 1);
            TXmlBytes written;
            ASSERT_EQ(document.Transform(compiled, written), 1);
            EXPECT_EQ(Str(written), Str(expected)) << text << "\n" << source;
        }
    }
}

TEST(TXmlStylesheet, TransformsIntoADocument)
{
    TXmlStylesheet compiled;
    ASSERT_EQ(compiled.Compile(
                  Sheet("<out n=\"{count(//*)}\"><xsl:copy-of select=\"/a/b\"/></out>", kIndented)),
              1);
    TXml source;
    ASSERT_EQ(source.LoadXml(Bytes(kSource)), 1);
    TXml result;
    // A stale error and an existing document "old" show that Transform replaces both. Afterwards
    // the error code must read 0 and the root must be the style sheet's <out>.
    result.SetError(TXML_E_FAIL, "stale");
    ASSERT_EQ(result.New("old"), 1);
    ASSERT_EQ(source.Transform(compiled, result), 1);
    EXPECT_EQ(result.LastErrorCode, 0);
    EXPECT_EQ(result.RootElement().Name(), "out");
    std::string text;
    // GetElmData returns the unescaped text, so the &amp; of the source comes back as a plain
    // ampersand.
    EXPECT_EQ(result.GetElmData("/out/b", text), 1);
    EXPECT_EQ(text, "t&ext");
    EXPECT_EQ(result.GetElmAttr("n", text, result.RootElement()), 1);
    EXPECT_EQ(text, "5");
    // The result is a document like any other: it can be built on and written out.
    EXPECT_TRUE(result.AddElement("added", "x"));
    TXmlBytes out;
    ASSERT_EQ(result.SaveToBuffer(out), 1);
    // The expected text has no indentation even though kIndented was set. So the indent setting
    // does not shape the tree kept in `result`; it only applies when writing text.
    EXPECT_EQ(Str(out), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<out n=\"5\"><b>t&amp;ext</b><added>x</added></out>\n");
    // The source is untouched, and may be transformed into itself.
    EXPECT_EQ(source.RootElement().Name(), "a");
    // Source and result are the same object here. The call must still succeed and leave the
    // transformed tree in place of the original.
    ASSERT_EQ(source.Transform(compiled, source), 1);
    EXPECT_EQ(source.RootElement().Name(), "out");
}

TEST(TXmlStylesheet, FailureIsReportedOnTheSource)
{
    // An xsl:message with terminate="yes" compiles but aborts every run, and notCompiled never had
    // Compile called. Both must make Transform fail.
    TXmlStylesheet terminating;
    ASSERT_EQ(terminating.Compile(Sheet("<xsl:message terminate=\"yes\">stop</xsl:message>")), 1);
    TXmlStylesheet notCompiled;
    for (const TXmlStylesheet* sheet : {&terminating, &notCompiled}) {
        TXml source;
        ASSERT_EQ(source.LoadXml(Bytes(kSource)), 1);
        TXml result;
        ASSERT_EQ(result.New("old"), 1);
        // The error lands on the source object, whose TransformNode ran, and not on the result.
        EXPECT_EQ(source.Transform(*sheet, result), 0);
        EXPECT_LT(source.LastErrorCode, 0);
        EXPECT_EQ(source.LastErrorText.rfind("TXml::TransformNode()error: code = 0x", 0), 0u)
            << source.LastErrorText;
        // On failure the result keeps a document but loses its former root "old".
        EXPECT_TRUE(result.HasDocument());
        EXPECT_FALSE(result.RootElement());
        TXmlBytes out = Bytes("unchanged");
        EXPECT_EQ(source.Transform(*sheet, out), 0);
        EXPECT_LT(source.LastErrorCode, 0);
        // The source itself stays as it was.
        EXPECT_EQ(source.RootElement().Name(), "a");
    }
    // A TXml that holds no document cannot be transformed, even with a compiled sheet.
    TXml empty;
    TXmlBytes out;
    EXPECT_EQ(empty.Transform(terminating, out), 0);
}

class CompiledSheetFiles : public ::testing::Test
{
protected:
    // Writes the file that document() would try to read. It also writes a style sheet that would
    // copy the marker into the output if it were imported or included. Each ofstream is a
    // temporary, so each file is closed and complete at the end of its statement.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        std::ofstream(m_temp / "secret.xml") << "<s>" << kSecret << "</s>";
        std::ofstream(m_temp / "evil.xsl") << Sheet(std::string("<r>") + kSecret + "</r>");
    }

    // Marker text searched for in every output and error text. Finding it would mean a file
    // outside the source had been read.
    static constexpr const char* kSecret = "TOP-SECRET-CONTENT-4712";
    testsupport::TempDir m_temp{"txml-compiled"};
};

TEST_F(CompiledSheetFiles, CannotReadOrWriteFiles)
{
    const fs::path written = m_temp / "written.txt";
    // One sheet each for document(), xsl:import by file URL, xsl:include by plain path, and the
    // XSLT 1.1 xsl:document element that would write `written`.
    const std::string sheets[] = {
        Sheet("<out><xsl:copy-of select=\"document('" + (m_temp / "secret.xml").string() +
              "')\"/></out>"),
        Sheet("<out/>", "", "<xsl:import href=\"file://" + (m_temp / "evil.xsl").string() + "\"/>"),
        Sheet("<out/>", "", "<xsl:include href=\"" + (m_temp / "evil.xsl").string() + "\"/>"),
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"" +
            written.string() + "\"><x/></xsl:document><out/></xsl:template></xsl:stylesheet>",
    };
    for (const std::string& text : sheets) {
        TXmlStylesheet compiled;
        // A refusal at compile time is accepted, as long as the error text does not quote the
        // file's content.
        if (compiled.Compile(text) == 0) {
            EXPECT_EQ(compiled.LastErrorText.find(kSecret), std::string::npos) << text;
            continue;
        }
        TXml source;
        ASSERT_EQ(source.LoadXml(Bytes(kSource)), 1);
        TXmlBytes out;
        // Success and failure of the transform are both accepted. Only a leaked marker or a
        // created file counts against it.
        source.Transform(compiled, out);
        EXPECT_EQ(Str(out).find(kSecret), std::string::npos) << text;
        EXPECT_EQ(source.LastErrorText.find(kSecret), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(written)) << text;
    }
}

// IndentAsWritten gives the tree that writing the document indented and loading it again gives.
struct IndentCase
{
    // Becomes the test name through the lambda in INSTANTIATE_TEST_SUITE_P, so it may hold only
    // letters, digits and underscores.
    const char* name;
    std::string document;
    const char* element; // path of the element to indent
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const IndentCase& row, std::ostream* os)
{
    *os << row.name;
}

class IndentAsWrittenTest : public ::testing::TestWithParam<IndentCase>
{
};

// Nests `depth` <n> elements around an empty <leaf/>. For example, Deep(2) is
// "<n><n><leaf/></n></n>".
std::string Deep(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return open + "<leaf/>" + close;
}

TEST_P(IndentAsWrittenTest, TreeIsThatOfTheIndentedText)
{
    const IndentCase& row = GetParam();
    // What an indented write and a load make of the document.
    TXmlStylesheet identity;
    // Identity copy with indentation. Its text, loaded again, is the reference tree, including the
    // white-space text nodes the indentation adds.
    ASSERT_EQ(identity.Compile(Sheet("<xsl:copy-of select=\"/\"/>", kIndented)), 1);
    TXml document;
    ASSERT_EQ(document.LoadXml(Bytes(row.document)), 1);
    TXmlBytes indented;
    ASSERT_EQ(document.Transform(identity, indented), 1);
    TXml readBack;
    ASSERT_EQ(readBack.LoadXml(indented), 1);

    // Only the chosen element's subtree of the original document is indented, in the tree itself.
    const TXmlNode element = document.GetElmNode(row.element);
    ASSERT_TRUE(element);
    ASSERT_EQ(document.IndentAsWritten(element), 1);
    // The element's subtree is now that of the read-back document, text nodes included.
    TXmlBytes ours;
    TXmlBytes theirs;
    TXml oursOnly;
    TXml theirsOnly;
    TXmlStylesheet subtree;
    // Copies the element's subtree into a <w> wrapper without indentation. Both trees are then
    // written with their text nodes exactly as they are, and can be compared as strings.
    ASSERT_EQ(
        subtree.Compile(Sheet(std::string("<w><xsl:copy-of select=\"") + row.element + "\"/></w>")),
        1);
    ASSERT_EQ(document.Transform(subtree, ours), 1);
    ASSERT_EQ(readBack.Transform(subtree, theirs), 1);
    EXPECT_EQ(Str(ours), Str(theirs));
}

// Each row picks a shape an indented write treats differently: mixed content (text beside
// elements, left as it is), text in an ancestor, comments and instructions, CDATA, empty elements,
// and 40 levels of nesting.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IndentAsWrittenTest,
    ::testing::Values(
        IndentCase{"ElementsOnly", "<r><a><b/><c><d/></c></a></r>", "/r/a"},
        IndentCase{"TheRoot", "<r><a><b/><c><d/></c></a><e/></r>", "/r"},
        IndentCase{"MixedContentStaysAsItIs", "<r><a>t<b><c/></b></a></r>", "/r/a"},
        IndentCase{"MixedContentBelow", "<r><a><b>t<c/></b><d><e/></d></a></r>", "/r/a"},
        IndentCase{"AncestorWithText", "<r>t<a><b/><c/></a></r>", "/r/a"},
        IndentCase{"CommentsAndInstructions", "<r><a><!--x--><b/><?p d?><c><!--y--></c></a></r>",
                   "/r/a"},
        IndentCase{"CData", "<r><a><b><![CDATA[x]]></b><c/></a></r>", "/r/a"},
        IndentCase{"OnlyEmptyElements", "<r><a><b></b><c/></a></r>", "/r/a"},
        IndentCase{"Empty", "<r><a/></r>", "/r/a"},
        IndentCase{"DeeperThanTheIndentation", "<r><a>" + Deep(40) + "</a></r>", "/r/a"}),
    [](const ::testing::TestParamInfo<IndentCase>& info) { return info.param.name; });

// Each call must return 0: a null node, a text node, the document node, and an element of another
// TXml.
TEST(IndentAsWritten, RefusesWhatIsNotAnElementOfTheDocument)
{
    TXml document;
    ASSERT_EQ(document.LoadXml(Bytes("<r><a>t</a></r>")), 1);
    TXml other;
    ASSERT_EQ(other.LoadXml(Bytes("<r><a><b/></a></r>")), 1);
    EXPECT_EQ(document.IndentAsWritten(TXmlNode()), 0);
    EXPECT_EQ(document.IndentAsWritten(document.GetElmNode("/r/a/text()")), 0);
    EXPECT_EQ(document.IndentAsWritten(document.DocumentNode()), 0);
    EXPECT_EQ(document.IndentAsWritten(other.GetElmNode("/r/a")), 0);
}

TEST(TXmlLookups, FollowTheDocumentWhenItIsReplaced)
{
    // Look-ups must read the current tree after each of these: LoadXml, Init plus New, and a
    // transform into the same object.
    TXml document;
    ASSERT_EQ(document.LoadXml(Bytes("<r><a>first</a></r>")), 1);
    std::string text;
    ASSERT_EQ(document.GetElmData("/r/a", text), 1);
    EXPECT_EQ(text, "first");
    // Each way of replacing the document: the look-ups see the new one.
    ASSERT_EQ(document.LoadXml(Bytes("<r><a>second</a></r>")), 1);
    ASSERT_EQ(document.GetElmData("/r/a", text), 1);
    EXPECT_EQ(text, "second");
    ASSERT_EQ(document.New("r"), 0); // a root exists already
    ASSERT_EQ(document.Init(), 1);
    ASSERT_EQ(document.New("r"), 1);
    EXPECT_TRUE(document.AddElement("a", "third"));
    ASSERT_EQ(document.GetElmData("/r/a", text), 1);
    EXPECT_EQ(text, "third");
    TXmlStylesheet sheet;
    ASSERT_EQ(sheet.Compile(Sheet("<r><a>fourth</a></r>")), 1);
    ASSERT_EQ(document.Transform(sheet, document), 1);
    ASSERT_EQ(document.GetElmData("/r/a", text), 1);
    EXPECT_EQ(text, "fourth");
    // GetNodes also sees the transformed document: exactly one <a> matches.
    EXPECT_EQ(document.GetNodes("a").size(), 1u);
}

TEST(TXmlLookups, ContextNodeOfAnotherDocument)
{
    TXml mine;
    ASSERT_EQ(mine.LoadXml(Bytes("<r><a>mine</a></r>")), 1);
    TXml other;
    ASSERT_EQ(other.LoadXml(Bytes("<r><a>other</a></r>")), 1);
    std::string text;
    // A look-up in this document first, so that its context exists.
    ASSERT_EQ(mine.GetElmData("/r/a", text), 1);
    // With a node of `other` as context, the look-up must run in other's tree, even though `mine`
    // already has a context. Afterwards, look-ups without a context still read `mine`.
    ASSERT_EQ(mine.GetElmData("a", text, other.RootElement()), 1);
    EXPECT_EQ(text, "other");
    EXPECT_EQ(mine.GetNodes("a", other.RootElement()).size(), 1u);
    ASSERT_EQ(mine.GetElmData("/r/a", text), 1);
    EXPECT_EQ(text, "mine");
}

// GetElmNode follows plain paths through the tree itself; it must find what XPath finds
// (GetNodes always evaluates XPath), also where names, namespaces and order are tricky.
TEST(TXmlLookups, PlainPathsFindWhatXPathFinds)
{
    TXml document;
    // The document mixes several cases. It has a prefixed namespace and a default namespace on
    // <d>, whose <b> is then in urn:d and not matched by an unprefixed XPath name. It also has
    // names with '-', '.' and '_', and an element with a comment and text between its children.
    ASSERT_EQ(document.LoadXml(Bytes(
                  "<r xmlns:p=\"urn:p\"><a><b>1</b></a><a><c/><b>2</b><b>3</b></a><p:a><b>ns</b>"
                  "</p:a><d xmlns=\"urn:d\"><b>default</b></d><a-b.c><_x>dash</_x></a-b.c>"
                  "<e><!--c--><f/>t<g/></e></r>")),
              1);
    // Contexts: the document node, the root, the second <a> and <e>, so relative paths are tried
    // from several starting points.
    const TXmlNode contexts[] = {document.DocumentNode(), document.RootElement(),
                                 document.GetElmNode("/r/a[2]"), document.GetElmNode("/r/e")};
    // Invalid XPath such as "9a" and "r/" is included as well. Whatever GetNodes returns for such
    // a path, GetElmNode must agree.
    const char* const paths[] = {"/r/a/b",   "r/a/b",  "a/b",      "b",   "/r/*", "*",
                                 "a/*",      "/r/a",   "/r/d/b",   "d/b", "d",    "a-b.c/_x",
                                 "/r/e/g",   "e/*",    "/r/a/b/c", "/r",  "/",    "r/",
                                 "a//b",     "a/b[2]", "../a",     ".",   "p:a",  "@x",
                                 "a/text()", "9a",     "/r/a/*/b"};
    for (const TXmlNode& context : contexts) {
        ASSERT_TRUE(context);
        for (const char* path : paths) {
            const TXmlNodeList all = document.GetNodes(path, context);
            const TXmlNode first = document.GetElmNode(path, context);
            // GetElmNode must return the first node of XPath's result, or a null node when XPath
            // finds none.
            EXPECT_EQ(first, all.empty() ? TXmlNode() : all.front())
                << path << " from " << context.Name();
        }
    }
}

TEST(TXmlEntities, DeclaresEntitiesOnlyWithAnInternalSubsetThatHasThem)
{
    // Only the last row declares an entity. A DOCTYPE without an internal subset, or with a subset
    // holding only an element declaration, must not count.
    const std::pair<std::string, bool> rows[] = {
        {"<r/>", false},
        {"<!DOCTYPE r><r/>", false},
        {"<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>", false},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true},
    };
    for (const auto& [text, declares] : rows) {
        TXml document;
        ASSERT_EQ(document.LoadXml(Bytes(text)), 1) << text;
        EXPECT_EQ(document.DeclaresEntities(), declares) << text;
    }
    // A TXml without a document declares nothing.
    EXPECT_FALSE(TXml().DeclaresEntities());
}

} // namespace

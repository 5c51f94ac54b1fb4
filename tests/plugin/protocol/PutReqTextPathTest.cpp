// The PutReq builder against the text path it replaces: each step saved as text and loaded again,
// each style sheet parsed from its text (TXml::TransformXsl), the steps in the order the builder
// has always taken them. The builder works on the documents themselves and compiles each style
// sheet once, yet its request and its intermediate result must be byte for byte those of the text
// path, for request-data files of every shape the form program or a hand could write.
#include "LogCapture.h"
#include "platform/Encoding.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/Stylesheets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace quendel;

namespace {

// Byte-for-byte copies between text and TXmlBytes; Text lets failing comparisons print readable
// text.
TXmlBytes ToBytes(const std::string& text)
{
    return TXmlBytes(text.begin(), text.end());
}

std::string Text(const TXmlBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The first step on the text path: the file saved to bytes, transformed by TransformXsl.
bool FirstStepAsText(const std::u16string& path, const std::string& language,
                     TXmlBytes& intermediate)
{
    TXml document;
    TXmlBytes source;
    // The chain stops at the first failed load, save or transform and gives false.
    return document.Load(path) && document.SaveToBuffer(source) &&
           document.TransformXsl(source, intermediate, ToBytes(PutReqFirstStylesheet(language))) !=
               0;
}

// The whole PutReq on the text path.
bool PutReqAsText(const std::u16string& path, bool force, const TPutReqSettings& settings,
                  std::string& identity, TXmlBytes& request)
{
    // Cleared first, so a run that fails, or finds no ApplicationIdentity, leaves identity empty.
    identity.clear();
    TXmlBytes intermediate;
    if (!FirstStepAsText(path, settings.language, intermediate))
        return false;
    TXml document;
    TXmlBytes source;
    bool state = document.LoadXml(intermediate) != 0;
    if (state) {
        // Without a Body, neither CertType nor ForceCreate is added and state stays true, so the
        // run goes on.
        if (const TXmlNode body = document.GetElmNode("/TIVRA/Request/Body")) {
            state = static_cast<bool>(document.AddElement("CertType", settings.certType, body));
            // ForceCreate is added only when force is set, and after CertType.
            if (state && force)
                state = static_cast<bool>(document.AddElement("ForceCreate", body));
        }
        const TXmlNode node = document.GetElmNode("/TIVRA/Request/Body/ApplicationIdentity");
        // Without an ApplicationIdentity no System is added and the run can still succeed with an
        // empty identity; with one, an AIID that is missing or empty fails the run.
        if (node && state) {
            state = static_cast<bool>(document.AddElement("System", settings.system, node));
            if (state)
                state = document.GetElmData("AIID", identity, node) != 0 && !identity.empty();
        }
        if (state)
            state = document.SaveToBuffer(source) != 0;
    }
    // The second style sheet depends on both language and force, and runs on the document as saved
    // after the additions.
    return state &&
           document.TransformXsl(source, request,
                                 ToBytes(PutReqSecondStylesheet(settings.language, force))) != 0;
}

// One request-data file under test, named for the test's name.
struct Shape
{
    const char* name;
    std::string content; // the whole request-data file
};

// Lets googletest print the parameter by its name rather than as raw bytes.
void PrintTo(const Shape& shape, std::ostream* os)
{
    *os << shape.name;
}

// Wraps body in the Ostrel, Kavisto and Body elements; head goes between the declaration and the
// root, where InternalEntity puts its DOCTYPE.
std::string File(const std::string& body, const std::string& head = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + head + "<Ostrel><Kavisto><Body>" +
           body + "</Body></Kavisto><AdditionalData/></Ostrel>";
}

const std::string kUserData = "<UserData><CountryName>CZ</CountryName><CommonName>Jan Novák"
                              "</CommonName></UserData>";

// Builds depth nested elements around an empty Leaf; depth 2 gives <L0><L1><Leaf/></L1></L0>, each
// close tag prepended so they end in reverse order.
std::string Nested(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<L" + std::to_string(i) + ">";
        close = "</L" + std::to_string(i) + ">" + close;
    }
    return open + "<Leaf/>" + close;
}

std::string Windows1250()
{
    // "Žluťoučký kůň" in windows-1250.
    const std::string name = "\x8Elu\x9Do\x75\xE8k\xFD k\xF9\xF2";
    // The declaration names windows-1250, so both paths must read the name's bytes in that
    // encoding and must come out alike.
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<Ostrel><Kavisto><Body><UserData>"
           "<CommonName>" +
           name +
           "</CommonName></UserData><ApplicationIdentity><AIID>1250</AIID>"
           "</ApplicationIdentity></Body></Kavisto></Ostrel>";
}

// The shapes compared, including files with no identity, an empty identity or an empty body, where
// both paths must fail together or give the same bytes.
const Shape kShapes[] = {
    {"AsTheFormProgramWritesIt",
     File(kUserData + "<ApplicationIdentity><AIID>123456</AIID></ApplicationIdentity>")},
    {"Indented",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Ostrel>\n  <Kavisto>\n    <Body>\n"
     "      <UserData>\n        <CountryName>CZ</CountryName>\n      </UserData>\n"
     "      <ApplicationIdentity>\n        <AIID>7</AIID>\n      </ApplicationIdentity>\n"
     "    </Body>\n  </Kavisto>\n</Ostrel>\n"},
    {"IdentityWithNestedElements",
     File(kUserData + "<ApplicationIdentity><AIID>1</AIID><Device><Model>X1</Model><Os v=\"14\"/>"
                      "</Device><Empty></Empty></ApplicationIdentity>")},
    {"IdentityWithText", File(kUserData + "<ApplicationIdentity>note<AIID>1</AIID><Device><Model>"
                                          "X</Model></Device></ApplicationIdentity>")},
    {"IdentityIndentedInside",
     File(kUserData + "<ApplicationIdentity>\n  <AIID>1</AIID>\n  <Device><Model>X</Model>"
                      "</Device>\n</ApplicationIdentity>")},
    {"BodyWithTextIdentityWithout",
     File("\n  " + kUserData +
          "\n  <ApplicationIdentity><AIID>1</AIID><Device><Model>X</Model>"
          "</Device></ApplicationIdentity>\n")},
    {"CommentAndInstructionInIdentity",
     File(kUserData + "<ApplicationIdentity><!-- from the device --><AIID>1</AIID><?app v2?>"
                      "<Device><!--x--><Model>X</Model></Device></ApplicationIdentity>")},
    {"CDataInIdentity", File(kUserData + "<ApplicationIdentity><![CDATA[raw <text>]]><AIID>1</AIID>"
                                         "<Key><![CDATA[a&b]]></Key></ApplicationIdentity>")},
    {"DeeperThanTheIndentationLimit", File(kUserData + "<ApplicationIdentity><AIID>1</AIID>" +
                                           Nested(34) + "</ApplicationIdentity>")},
    {"MarkupCharactersAndControls",
     File("<UserData a=\"&quot;x&apos; &amp; &lt;y&gt;&#10;&#9;\"><CommonName>A &amp; B &lt;C&gt; "
          "\"q\" 'a' &#13;\r\n\ttab ⌘ 😀</CommonName></UserData><ApplicationIdentity><AIID>&lt;1"
          "&gt;</AIID><Note a=\"&#13;\">x&#13;y</Note></ApplicationIdentity>")},
    {"Namespaces",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Ostrel xmlns:k=\"urn:k\"><Kavisto><Body>"
     "<UserData><k:Name>x</k:Name></UserData><ApplicationIdentity><AIID>1</AIID>"
     "<k:Device xmlns:d=\"urn:d\"><d:Model>X</d:Model></k:Device></ApplicationIdentity></Body>"
     "</Kavisto></Ostrel>"},
    {"DefaultNamespace",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Ostrel xmlns=\"urn:o\"><Kavisto><Body>" +
         kUserData +
         "<ApplicationIdentity><AIID>1</AIID></ApplicationIdentity></Body></Kavisto>"
         "</Ostrel>"},
    {"EmptyIdentity", File(kUserData + "<ApplicationIdentity/>")},
    {"NoIdentity", File(kUserData)},
    {"OnlyIdentity", File("<ApplicationIdentity><AIID>5</AIID></ApplicationIdentity>")},
    {"Windows1250", Windows1250()},
    {"InternalEntity",
     File(kUserData + "<ApplicationIdentity><AIID>&id;</AIID><Model>&id;-X</Model>"
                      "</ApplicationIdentity>",
          "<!DOCTYPE Ostrel [<!ENTITY id \"42\">]>\n")},
    {"EmptyBody", File("")},
};

class PutReqTextPathTest : public testing::TestWithParam<Shape>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        // Binary mode writes the content's CR, LF and non-ASCII bytes unchanged, without newline
        // translation.
        std::ofstream(m_temp / "request-data.xml", std::ios::binary) << GetParam().content;
    }

    // The builders take a UTF-16 path, so the temporary file's name is converted from multibyte.
    std::u16string Path() const { return MbToWide(m_temp.File("request-data.xml")); }

private:
    testsupport::TempDir m_temp{"putreq-text"};
};

TEST_P(PutReqTextPathTest, RequestIsThatOfTheTextPath)
{
    TLogCapture log; // keeps the builders' log lines out of the test output
    // Both values of force and both languages, four runs per shape, each compared with its own
    // text-path run.
    for (const bool force : {false, true}) {
        for (const std::string language : {"cs", "en"}) {
            // The cert type and system hold <, > and &, so both paths must escape them alike.
            const TPutReqSettings settings{language, "CT <1>", "S&S"};
            std::string expectedIdentity;
            TXmlBytes expected;
            const bool built = PutReqAsText(Path(), force, settings, expectedIdentity, expected);
            // Seeded with a value that a successful build must replace with the text path's
            // identity.
            std::string identity = "stale";
            TXmlBytes request;
            // Success must match even where both fail; the bytes are compared only when the text
            // path built a request.
            EXPECT_EQ(CreateCmdPutReq(Path(), force, settings, identity, request), built)
                << "force " << force << ", " << language;
            if (built) {
                EXPECT_EQ(Text(request), Text(expected)) << "force " << force << ", " << language;
                EXPECT_EQ(identity, expectedIdentity);
            }
        }
    }
}

TEST_P(PutReqTextPathTest, IntermediateIsThatOfTheTextPath)
{
    TLogCapture log;
    TXmlBytes expected;
    const bool built = FirstStepAsText(Path(), "en", expected);
    TXmlBytes intermediate;
    // The first step alone, so a difference shows whether it lies before or after the additions.
    EXPECT_EQ(TOstrel2CmdPutReq(Path(), "en", intermediate), built);
    if (built) {
        EXPECT_EQ(Text(intermediate), Text(expected));
    }
}

// The test names come from Shape::name, so each name must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, PutReqTextPathTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

} // namespace

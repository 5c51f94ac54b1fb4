// The documents the plug-in builds: the GetReq and CancelReq requests, the PutReq message from a
// request-data file, the RA certificate request and the reactivation's request-data file.
#include "LogCapture.h"
#include "TestPaths.h"
#include "XmlTree.h"
#include "platform/Encoding.h"
#include "plugin/protocol/AdditionalData.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/RaRequest.h"
#include "plugin/protocol/TXmlTivraReq.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace quendel;

namespace {

namespace fs = std::filesystem;

// Test data lives under QUENDEL_TEST_DATA_DIR/protocol; the path is converted to UTF-16 for the
// builders.
std::u16string DataFile(const std::string& name)
{
    return MbToWide(std::string(QUENDEL_TEST_DATA_DIR) + "/protocol/" + name);
}

using testsupport::TempDir;

// The declaration attributes of a UTF-8 document as XmlDeclarationOf returns them.
const char kDeclaration[] = R"(version="1.0" encoding="utf-8")";

// ---- request skeleton ----------------------------------------------------------------------

struct SkeletonCase
{
    const char* name;
    std::string language;
    std::string requestId;
};

void PrintTo(const SkeletonCase& row, std::ostream* os)
{
    *os << row.name;
}

class SkeletonTest : public testing::TestWithParam<SkeletonCase>
{
};

TEST_P(SkeletonTest, GetReqAndCancelReqCarryOnlyTheRequestId)
{
    const SkeletonCase& row = GetParam();
    // The expected tree in XmlTree's form: as the strings in this file show, [..] holds
    // attributes, '..' text and (..) children. Only SubType, Language and ReqId vary, and Header
    // has no Client.
    auto expected = [&](const std::string& subType) {
        return "TIVRA(Request[product_version=1.00,product_name=Kavisto](Header(Type[version=1]"
               "'MssRaCom',SubType'" +
               subType + "',AnswerFormat(Language'" + row.language + "')),Body(ReqId'" +
               row.requestId + "')))";
    };

    TXmlRaMssReqGetReq get;
    TXmlBytes getBytes;
    // CreateCmdGetReq reports success as 0, unlike the bool results of the other builders.
    ASSERT_EQ(get.CreateCmdGetReq(row.language, row.requestId), 0);
    ASSERT_TRUE(get.SaveToBuffer(getBytes));
    // Both requests must be UTF-8, whereas a plain request object keeps windows-1250.
    EXPECT_EQ(XmlDeclarationOf(getBytes), kDeclaration);
    EXPECT_EQ(XmlTree(getBytes), expected("GetReq"));

    TXmlRaMssReqCancelReq cancel;
    TXmlBytes cancelBytes;
    ASSERT_EQ(cancel.CreateCmdCancelReq(row.language, row.requestId), 0);
    ASSERT_TRUE(cancel.SaveToBuffer(cancelBytes));
    EXPECT_EQ(XmlDeclarationOf(cancelBytes), kDeclaration);
    EXPECT_EQ(XmlTree(cancelBytes), expected("CancelReq"));
}

INSTANTIATE_TEST_SUITE_P(Requests, SkeletonTest,
                         testing::Values(SkeletonCase{"Czech", "cs", "R-42"},
                                         SkeletonCase{"English", "en", "100200"},
                                         // Markup in the identifier stays text.
                                         SkeletonCase{"MarkupInId", "cs", "a<b>&c"},
                                         SkeletonCase{"NonAscii", "en", "Žádost-č.7"}),
                         [](const testing::TestParamInfo<SkeletonCase>& info) {
                             return info.param.name;
                         });

TEST(Skeleton, ClientIsCutTo32Characters)
{
    const std::string forty(40, 'x');
    // 40 ASCII characters keep the first 32.
    EXPECT_EQ(TXmlTivraReq("P", "T", "S", forty).Client(), std::string(32, 'x'));
    // Characters, not bytes: a multi-byte character is never split.
    std::string wide;
    for (int i = 0; i < 40; ++i) {
        wide += "č";
    }
    const std::string kept = TXmlTivraReq("P", "T", "S", wide).Client();
    // č is two bytes in UTF-8, so 32 characters are the first 64 bytes of the 80.
    EXPECT_EQ(kept, wide.substr(0, 64));
    // An empty Client, matching the skeleton trees, which have no Client element in Header.
    EXPECT_EQ(TXmlRaMssReqGetReq().Client(), "");
}

TEST(Skeleton, ClientGoesIntoTheHeaderWhenSet)
{
    TXmlTivraReq request("Certification Authority", "CertificateRequest", "Sub", "QUENDEL");
    // The parts go in order: root, then Request with its product version, then Header under that
    // Request node.
    ASSERT_TRUE(request.CreateElmRoot());
    const TXmlNode node = request.CreateElmRequest("7.08");
    ASSERT_TRUE(node);
    ASSERT_TRUE(request.CreateElmHeader(node, "3"));
    TXmlBytes bytes;
    ASSERT_TRUE(request.SaveToBuffer(bytes));
    // Client comes after SubType in Header.
    EXPECT_EQ(XmlTree(bytes), "TIVRA(Request[product_version=7.08,product_name=Certification "
                              "Authority](Header(Type[version=3]'CertificateRequest',SubType'Sub',"
                              "Client'QUENDEL')))");
}

TEST(Skeleton, NewDocumentKeepsTheDefaultDeclaration)
{
    // Only GetReq and CancelReq replace it; a plain request object keeps windows-1250.
    TXmlRaMssReq request("PutReq");
    // Like CreateCmdGetReq, CreateCmd reports success as 0.
    ASSERT_EQ(request.CreateCmd("1.00", "1", "cs"), 0);
    TXmlBytes bytes;
    ASSERT_TRUE(request.SaveToBuffer(bytes));
    EXPECT_EQ(XmlDeclarationOf(bytes), R"(version="1.0" encoding="windows-1250")");
}

// ---- PutReq --------------------------------------------------------------------------------

const std::string kUserData =
    "UserData(CountryName'CZ',CommonName'Ing. Jan Novák Ph.D.',GivenName'Jan',SurName'Novák',"
    "LocalityName'Brno, Dlouhá 5, 60200',Rfc822Name'jan.novak@example.cz',"
    "PhoneNumber'+420123456789',Language'cs')";

// The expected PutReq message; body is the text inside Body.
std::string PutReqTree(const std::string& language, const std::string& body)
{
    return "TIVRA(Request[product_name=Kavisto,product_version=1.00](Header(Type[version=1]"
           "'MssRaCom',SubType'PutReq',AnswerFormat(Language'" +
           language + "')),Body(" + body + ")))";
}

struct PutReqCase
{
    const char* name;
    const char* file;
    bool force;
    std::string language;
    std::string applicationIdentity;
    std::string body;
};

void PrintTo(const PutReqCase& row, std::ostream* os)
{
    *os << row.name;
}

class PutReqTest : public testing::TestWithParam<PutReqCase>
{
};

TEST_P(PutReqTest, BuildsTheMessage)
{
    const PutReqCase& row = GetParam();
    // Must be replaced by the AIID, or cleared when the file has no ApplicationIdentity.
    std::string identity = "stale";
    TXmlBytes request;
    // The settings are language, cert type and system, in that order, as the expected CertType and
    // System show.
    ASSERT_TRUE(CreateCmdPutReq(DataFile(row.file), row.force, {row.language, "CT-1", "SYS-A"},
                                identity, request));
    EXPECT_EQ(identity, row.applicationIdentity);
    EXPECT_EQ(XmlDeclarationOf(request), kDeclaration);
    EXPECT_EQ(XmlTree(request), PutReqTree(row.language, row.body));
}

// In each body CertType comes first, ForceCreate last, and System follows AIID inside
// ApplicationIdentity. ExtraChildrenDropped loses children that the first step still copies, as
// FirstStepCopiesTheWholeBody shows, so the second step drops them. NoApplicationIdentity still
// succeeds, with an empty identity and no ApplicationIdentity element.
INSTANTIATE_TEST_SUITE_P(
    Files, PutReqTest,
    testing::Values(
        PutReqCase{"First", "request-data.xml", false, "cs", "123456",
                   "CertType'CT-1'," + kUserData +
                       ",ApplicationIdentity(AIID'123456',System'SYS-A')"},
        PutReqCase{"ForceCreate", "request-data.xml", true, "en", "123456",
                   "CertType'CT-1'," + kUserData +
                       ",ApplicationIdentity(AIID'123456',System'SYS-A'),ForceCreate"},
        PutReqCase{"ExtraChildrenDropped", "request-data-extra-children.xml", false, "cs", "777",
                   "CertType'CT-1',UserData(CountryName'CZ',CommonName'Jan Novák',GivenName'Jan',"
                   "SurName'Novák'),ApplicationIdentity(AIID'777',System'SYS-A')"},
        PutReqCase{"NoApplicationIdentity", "request-data-no-application-identity.xml", true, "cs",
                   "",
                   "CertType'CT-1',UserData(CountryName'SK',CommonName'Eva Malá',GivenName'Eva',"
                   "SurName'Malá'),ForceCreate"}),
    [](const testing::TestParamInfo<PutReqCase>& info) { return info.param.name; });

TEST(PutReq, ForceCreateIsEmptyAndLast)
{
    std::string identity;
    TXmlBytes request;
    ASSERT_TRUE(
        CreateCmdPutReq(DataFile("request-data.xml"), true, {"cs", "CT", "S"}, identity, request));
    // Bare ForceCreate in the tree form means an element with no text, attributes or children.
    EXPECT_EQ(XmlSubtree(request, "/TIVRA/Request/Body/*[last()]"), "ForceCreate");
    ASSERT_TRUE(
        CreateCmdPutReq(DataFile("request-data.xml"), false, {"cs", "CT", "S"}, identity, request));
    // When force is false the element is absent altogether.
    EXPECT_EQ(XmlSubtree(request, "//ForceCreate"), "<none>");
}

TEST(PutReq, ConfiguredValuesStayText)
{
    std::string identity;
    TXmlBytes request;
    // Markup characters and quotes in the configured values come out as text, not as parsed markup
    // or broken attributes.
    ASSERT_TRUE(CreateCmdPutReq(DataFile("request-data.xml"), false, {"cs", "<A&B>", "x\"y'"},
                                identity, request));
    EXPECT_EQ(XmlSubtree(request, "/TIVRA/Request/Body/CertType"), "CertType'<A&B>'");
    EXPECT_EQ(XmlSubtree(request, "//System"), "System'x\"y''");
}

struct PutReqFailure
{
    const char* name;
    const char* file;
    const char* log;
};

void PrintTo(const PutReqFailure& row, std::ostream* os)
{
    *os << row.name;
}

class PutReqFailureTest : public testing::TestWithParam<PutReqFailure>
{
};

// No request for any of these files, and no row may log a transform failure.
TEST_P(PutReqFailureTest, GivesNoRequest)
{
    TLogCapture log;
    std::string identity;
    TXmlBytes request;
    EXPECT_FALSE(
        CreateCmdPutReq(DataFile(GetParam().file), false, {"cs", "CT", "S"}, identity, request));
    // An empty log entry skips the content check; only EmptyAiid names a line.
    if (*GetParam().log) {
        EXPECT_TRUE(log.Contains(GetParam().log));
    }
    EXPECT_FALSE(log.Contains("CreateCmdPutReq():TransformXsl()"));
}

// EmptyAiid fails as the text path does, which refuses an empty AIID; Malformed and Missing check
// only that no request is built.
INSTANTIATE_TEST_SUITE_P(
    Files, PutReqFailureTest,
    testing::Values(PutReqFailure{"EmptyAiid", "request-data-empty-aiid.xml",
                                  "CreateCmdPutReq(): failed 0x0"},
                    PutReqFailure{"Malformed", "request-data-truncated.xml", ""},
                    PutReqFailure{"Missing", "no-such-file.xml", ""}),
    [](const testing::TestParamInfo<PutReqFailure>& info) { return info.param.name; });

TEST(PutReq, FirstStepCopiesTheWholeBody)
{
    TXmlBytes intermediate;
    // The first step alone keeps every child of Body, attributes included, even those PutReq later
    // drops.
    ASSERT_TRUE(TOstrel2CmdPutReq(DataFile("request-data-extra-children.xml"), "en", intermediate));
    EXPECT_EQ(XmlSubtree(intermediate, "/TIVRA/Request/Body"),
              "Body(Note'not for the server',UserData(CountryName'CZ',CommonName'Jan Novák',"
              "GivenName'Jan',SurName'Novák'),Comment'dropped',ApplicationIdentity(AIID'777'),"
              "Extra[a=1](Inner))");
}

// ---- RA certificate request -------------------------------------------------------------------

const std::string kCsr = "-----BEGIN CERTIFICATE REQUEST-----\nMIIBszCCARwCAQAw\n"
                         "-----END CERTIFICATE REQUEST-----\n";

// The expected RA request up to the open Commercial element; it leaves TIVRA, Request, Body and
// Commercial open, so each expected tree closes four more parentheses after Commercial's last
// child.
std::string RaHead(const std::string& client)
{
    return "TIVRA(Request[product_name=Certification Authority,product_version=7.08](Header(Type["
           "version=3]'CertificateRequest',Client'" +
           client + "'),Body(Commercial(";
}

TEST(RaRequest, ActivationWithUserIdAndPayParent)
{
    TempDir dir;
    TXmlBytes document;
    // The client name given here becomes the Header's Client.
    ASSERT_TRUE(BuildRARequest(DataFile("request-data.xml"), "QUENDEL", document));
    const std::string out = dir.File("request.xml");
    // The plug-in data pairs are written into PluginData in the order given; the braced pair after
    // them holds the cert type and the pay-parent ID, written as CertType and BillingData's
    // PayParentID.
    ASSERT_TRUE(FillRARequest(document, kCsr, {{"ReqId", "R-42"}, {"ID", "U-17"}},
                              {"RA-CT", "PAY-9"}, out));
    const TXmlBytes written = ReadFileBytes(out);
    EXPECT_EQ(XmlDeclarationOf(written), kDeclaration);
    // As kUserData shows, the data file holds LocalityName 'Brno, Dlouhá 5, 60200', which comes
    // out split into Street, StreetNo, City and ZipCode. The CSR text goes into Pkcs10 unchanged,
    // newlines included.
    EXPECT_EQ(
        XmlTree(written),
        RaHead("QUENDEL") +
            "Request(SendCert[value=0](Email'jan.novak@example.cz'),RevocationPassword"
            "'aB3dE6gH',Profile'f',Pkcs10'" +
            kCsr +
            "',CertType'RA-CT'),User(Name(Firstname'Jan',Surname'Novák',TitleBefore'Ing.',"
            "TitleAfter'Ph.D.'),Location(Street'Dlouhá',StreetNo'5',City'Brno',ZipCode'60200',"
            "Country'CZ'),UserData(PhoneNumber'+420123456789',Language'cs'),"
            "ApplicationIdentity(AIID'123456')),PluginData(ReqId'R-42',ID'U-17'),"
            "BillingData(PayParentID'PAY-9')))))");
}

TEST(RaRequest, ReactivationFileWithoutUserIdOrPayParent)
{
    TempDir dir;
    const std::string data = dir.File("ra-data.xml");
    // The reactivation file is the one WriteAdditionalData writes, holding only the revocation
    // password and empty elements.
    ASSERT_TRUE(WriteAdditionalData(MbToWide(data), "Zx81Qa0b"));
    TXmlBytes document;
    ASSERT_TRUE(BuildRARequest(MbToWide(data), "QUENDEL_REACTIVATON", document));
    const std::string out = dir.File("request.xml");
    // With only ReqId and an empty pay-parent ID, PluginData holds ReqId alone and BillingData is
    // empty; the file's empty elements are carried over as empty elements, and there is no Profile
    // or Email.
    ASSERT_TRUE(FillRARequest(document, kCsr, {{"ReqId", "SR-5"}}, {"RA-CT", ""}, out));
    EXPECT_EQ(XmlTree(ReadFileBytes(out)),
              RaHead("QUENDEL_REACTIVATON") +
                  "Request(SendCert[value=0],RevocationPassword'Zx81Qa0b',Pkcs10'" + kCsr +
                  "',CertType'RA-CT'),User(Location(Country),UserData,ApplicationIdentity),"
                  "PluginData(ReqId'SR-5'),BillingData))))");
}

TEST(RaRequest, FileWithoutAdditionalRequestIsStillWritten)
{
    TempDir dir;
    TXmlBytes document;
    // This file gives no Request element inside Commercial, yet the request is still written.
    ASSERT_TRUE(
        BuildRARequest(DataFile("request-data-no-additional-request.xml"), "QUENDEL", document));
    const std::string out = dir.File("request.xml");
    ASSERT_TRUE(FillRARequest(document, kCsr, {{"ReqId", "R"}}, {"RA-CT", "P"}, out));
    EXPECT_EQ(XmlTree(ReadFileBytes(out)),
              RaHead("QUENDEL") + "User(Name(Firstname'Jan'),Location(Country'CZ')),"
                                  "PluginData(ReqId'R'),BillingData(PayParentID'P')))))");
}

TEST(RaRequest, NoPluginDataMeansNoPluginOrBillingData)
{
    TempDir dir;
    TXmlBytes document;
    ASSERT_TRUE(
        BuildRARequest(DataFile("request-data-no-additional-request.xml"), "QUENDEL", document));
    const std::string out = dir.File("request.xml");
    // With no plug-in data, neither PluginData nor BillingData is written, even though a
    // pay-parent ID is given.
    ASSERT_TRUE(FillRARequest(document, kCsr, {}, {"RA-CT", "P"}, out));
    EXPECT_EQ(XmlSubtree(ReadFileBytes(out), "//Commercial"),
              "Commercial(User(Name(Firstname'Jan'),Location(Country'CZ')))");
}

TEST(RaRequest, ReplacesTheOutputFileWhole)
{
    TempDir dir;
    const std::string out = dir.File("request.xml");
    // A long file already at the output path; a request written over it in place would leave its
    // tail behind.
    std::ofstream(out) << std::string(100000, 'x');
    TXmlBytes document;
    ASSERT_TRUE(BuildRARequest(DataFile("request-data.xml"), "QUENDEL", document));
    ASSERT_TRUE(FillRARequest(document, kCsr, {{"ReqId", "R"}}, {"RA-CT", ""}, out));
    const TXmlBytes written = ReadFileBytes(out);
    EXPECT_NE(XmlTree(written), "<unparsable>");
    EXPECT_EQ(std::string(written.begin(), written.end()).find("xxxx"), std::string::npos);
    // Nothing else is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Build fails for a truncated file, a file that does not exist and an empty path; Fill fails for a
// directory that does not exist, an empty path and a document that does not parse.
TEST(RaRequest, Failures)
{
    TempDir dir;
    TXmlBytes document;
    EXPECT_FALSE(BuildRARequest(DataFile("request-data-truncated.xml"), "QUENDEL", document));
    EXPECT_FALSE(BuildRARequest(DataFile("no-such-file.xml"), "QUENDEL", document));
    EXPECT_FALSE(BuildRARequest(u"", "QUENDEL", document));

    ASSERT_TRUE(BuildRARequest(DataFile("request-data.xml"), "QUENDEL", document));
    EXPECT_FALSE(FillRARequest(document, kCsr, {{"ReqId", "R"}}, {"RA-CT", ""},
                               dir.File("missing-dir/request.xml")));
    EXPECT_FALSE(FillRARequest(document, kCsr, {{"ReqId", "R"}}, {"RA-CT", ""}, ""));
    EXPECT_FALSE(FillRARequest(TXmlBytes{'<', 'x'}, kCsr, {{"ReqId", "R"}}, {"RA-CT", ""},
                               dir.File("request.xml")));
    // The failed fill from an unparsable document leaves no file at the output path.
    EXPECT_FALSE(fs::exists(dir.File("request.xml")));
}

TEST(RaRequest, ClientIsTextInTheStylesheet)
{
    TXmlBytes document;
    ASSERT_TRUE(BuildRARequest(DataFile("request-data.xml"), "A<B>&\"C", document));
    // Markup and quotes in the client name come out as text in the Client element.
    EXPECT_EQ(XmlSubtree(document, "//Client"), "Client'A<B>&\"C'");
}

// ---- reactivation request data ----------------------------------------------------------------

TEST(AdditionalData, ExactBytes)
{
    // Exact bytes: no newline after the declaration, and empty elements written as start and end
    // tag pairs rather than self-closing.
    EXPECT_EQ(AdditionalDataText("aB3dE6gH"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><Ostrel><AdditionalData><Request>"
              "<SendCert value=\"0\"></SendCert><RevocationPassword>aB3dE6gH</RevocationPassword>"
              "</Request><User><Location><Country></Country></Location><UserData></UserData>"
              "<ApplicationIdentity></ApplicationIdentity></User></AdditionalData></Ostrel>");
}

TEST(AdditionalData, FileHoldsTheTextAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.File("ra123.tmp");
    // 5000 newlines already in the file; the result has none, so writing replaces the file rather
    // than overwriting its start.
    std::ofstream(path) << std::string(5000, '\n');
    ASSERT_TRUE(WriteAdditionalData(MbToWide(path), "Q1w2E3r4"));
    const TXmlBytes written = ReadFileBytes(path);
    EXPECT_EQ(std::string(written.begin(), written.end()), AdditionalDataText("Q1w2E3r4"));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 0);
    EXPECT_EQ(XmlTree(written), "Ostrel(AdditionalData(Request(SendCert[value=0],"
                                "RevocationPassword'Q1w2E3r4'),User(Location(Country),UserData,"
                                "ApplicationIdentity)))");
}

// An empty password still writes RevocationPassword, only without text.
TEST(AdditionalData, EmptyPasswordGivesAnEmptyElement)
{
    const std::string text = AdditionalDataText("");
    EXPECT_EQ(XmlSubtree(std::vector<char>(text.begin(), text.end()), "//RevocationPassword"),
              "RevocationPassword");
}

TEST(AdditionalData, UnwritablePathFails)
{
    // A directory that does not exist and an empty path both fail.
    EXPECT_FALSE(WriteAdditionalData(u"/nonexistent-dir/ra.tmp", "x"));
    EXPECT_FALSE(WriteAdditionalData(u"", "x"));
}

} // namespace

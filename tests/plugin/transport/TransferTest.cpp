// HttpsConnect and TInetTransfer against the MSS simulator over real TLS on loopback.
#include "tests/plugin/transport/TransferTestSupport.h"

#include <gmock/gmock.h>

#include "platform/LastError.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TInetTransfer.h"

using ::testing::HasSubstr;

namespace {

TEST_F(TransferTest, PostsOverTlsTrustedThroughTheCaFile)
{
    TInetSettings settings = StartSimulator();
    std::vector<char> response;
    std::string error = "old";
    ASSERT_EQ(HttpsConnect(settings, "PutReq", PutReqRequest(), response, nullptr, error), 0)
        << error;
    EXPECT_EQ(error, "");
    EXPECT_THAT(Text(response), HasSubstr("<ReqId>"));

    auto requests = m_sim->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const msssim::HttpRequest& http = requests[0].http;
    EXPECT_EQ(http.method, "POST");
    EXPECT_EQ(http.target, "/mss");
    EXPECT_EQ(http.version, "HTTP/1.0");
    EXPECT_EQ(http.Header("Accept"), "*/*");
    EXPECT_EQ(http.Header("Content-Type"), "text/xml");
    EXPECT_EQ(http.Header("Content-Length"), std::to_string(PutReqRequest().size()));
    EXPECT_EQ(http.Header("User-Agent"), "Mozilla/4.0 (compatible; )");
    EXPECT_FALSE(http.HasHeader("Expect"));
    EXPECT_FALSE(http.HasHeader("Cookie"));
    EXPECT_EQ(http.body, Text(PutReqRequest()));
    EXPECT_TRUE(m_host.Logged("HttpsConnect() connect url: '" + settings.url + "'"));
}

} // namespace

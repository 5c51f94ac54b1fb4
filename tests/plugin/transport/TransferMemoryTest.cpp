// Memory that runs out while an answer arrives: the exchange ends as a failed read with the
// platform's out-of-memory error, and nothing escapes through libcurl (which used to end the
// process). Every allocation above 4 MiB fails here, while the server sends 1 GB.
#include "tests/plugin/transport/TransferTestSupport.h"

#include <gmock/gmock.h>

#include "plugin/transport/HttpsConnect.h"
#include "tests/support/AllocationLimit.h"

using msssim::Fault;
using ::testing::HasSubstr;

namespace {

TEST_F(TransferTest, MemoryRunningOutDuringAHugeAnswerFailsTheExchangeWithItsError)
{
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Endless(1024ull * 1024ull * 1024ull));
    std::vector<char> response;
    std::string error;
    int code = -1;
    {
        const testsupport::TAllocationLimit limit(4u * 1024u * 1024u);
        code = HttpsConnect(settings, "GetReq", GetReqRequest("1"), response, nullptr, error);
        EXPECT_GT(testsupport::TAllocationLimit::Refused(), 0u);
    }
    EXPECT_EQ(code, 136);
    EXPECT_TRUE(response.empty());
    EXPECT_THAT(error, HasSubstr("Kód zprávy: 136"));
    EXPECT_THAT(error, HasSubstr("0x00000008 (8)- "));
    EXPECT_THAT(error, HasSubstr("out of memory"));

    // The next exchange works as usual.
    response.clear();
    EXPECT_EQ(HttpsConnect(settings, "GetReq", GetReqRequest("1"), response, nullptr, error), 0);
    EXPECT_FALSE(response.empty());
}

} // namespace

// The exchanges of a run over one kept connection (TExchangeSession), and the trust store kept
// once per CA file for the process, against the MSS simulator over TLS on loopback.
#include "tests/plugin/transport/TransferTestSupport.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/transport/TTrustStores.h"
#include "tests/support/TempDir.h"

using namespace quendel;

using msssim::Fault;

namespace fs = std::filesystem;

namespace {

int Exchange(const TInetSettings& settings, TExchangeSession* session, std::string* error = nullptr)
{
    std::vector<char> response;
    std::string text;
    const int code =
        HttpsConnect(settings, "GetReq", GetReqRequest("1"), response, nullptr, text, session);
    if (error != nullptr)
        *error = text;
    return code;
}

/// Replaces `path` as a package update does: a new file renamed over the old one.
void ReplaceFile(const fs::path& path, const fs::path& source)
{
    const fs::path next = path.string() + ".new";
    fs::copy_file(source, next, fs::copy_options::overwrite_existing);
    fs::rename(next, path);
}

} // namespace

TEST_F(TransferTest, PollsOfARunShareOneConnection)
{
    TInetSettings settings = StartSimulator();
    TExchangeSession session;
    for (int poll = 0; poll < 3; ++poll) {
        std::string error;
        ASSERT_EQ(Exchange(settings, &session, &error), 0) << error;
    }
    EXPECT_EQ(m_sim->ConnectionCount(), 1);
    const auto requests = m_sim->Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const msssim::ReceivedRequest& request : requests) {
        // The request is the same HTTP/1.0 POST; only the wish to keep the connection is added.
        EXPECT_EQ(request.http.version, "HTTP/1.0");
        EXPECT_EQ(request.http.Header("Connection"), "Keep-Alive");
        EXPECT_EQ(request.http.body, Text(GetReqRequest("1")));
    }

    // Without a session every exchange still has a connection of its own and asks for nothing.
    m_sim->ClearRequests();
    ASSERT_EQ(Exchange(settings, nullptr), 0);
    ASSERT_EQ(Exchange(settings, nullptr), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 3);
    EXPECT_FALSE(m_sim->Requests().at(0).http.HasHeader("Connection"));
}

TEST_F(TransferTest, SessionStartsAfreshAfterAFailureOrAChangedSetting)
{
    TInetSettings settings = StartSimulator();
    TExchangeSession session;
    ASSERT_EQ(Exchange(settings, &session), 0);
    // The server keeps the connection after its 500, the session must not.
    m_sim->AddFault(Fault::Status(500));
    EXPECT_EQ(Exchange(settings, &session), 140);
    EXPECT_EQ(m_sim->ConnectionCount(), 1);
    ASSERT_EQ(Exchange(settings, &session), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 2);

    settings.timeout = 30;
    ASSERT_EQ(Exchange(settings, &session), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 3);
    ASSERT_EQ(Exchange(settings, &session), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 3);

    session.Reset();
    ASSERT_EQ(Exchange(settings, &session), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 4);
}

TEST_F(TransferTest, ServerThatClosesEachConnectionResumesTheTlsSession)
{
    msssim::MssSimulatorOptions options;
    options.resumeTlsSessions = true;
    options.closeEveryConnection = true;
    TInetSettings settings = StartSimulator(options);
    TExchangeSession session;
    for (int poll = 0; poll < 3; ++poll)
        ASSERT_EQ(Exchange(settings, &session), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 3);
    EXPECT_EQ(m_sim->ResumedHandshakes(), 2);

    // Without a session nothing is resumed.
    ASSERT_EQ(Exchange(settings, nullptr), 0);
    EXPECT_EQ(m_sim->ResumedHandshakes(), 2);
}

TEST_F(TransferTest, CertificateAcceptedByTheOperatorIsAskedForEachExchangeAsBefore)
{
    TInetSettings settings = StartSimulator();
    settings.caFile.clear();
    m_boxes.certificateAnswers = {IDOK, IDOK};
    TExchangeSession session;
    ASSERT_EQ(Exchange(settings, &session), 0);
    ASSERT_EQ(Exchange(settings, &session), 0);
    // Accepted for one exchange only (no run open): the kept connection must not skip the question.
    EXPECT_EQ(m_boxes.certificateWarnings.size(), 2u);
}

TEST_F(TransferTest, CaFileIsLoadedOncePerProcessAndAgainWhenItChanges)
{
    TInetSettings settings = StartSimulator();
    msssim::MssSimulator other;
    ASSERT_NE(other.Start(), 0) << other.LastError();
    testsupport::TempDir dir("trust-store");
    const fs::path caFile = dir.Path() / "ca.pem";
    fs::copy_file(m_sim->CaCertificateFile(), caFile);
    settings.caFile = caFile.string();

    const int builds = TTrustStores::Process().BuildCount();
    ASSERT_EQ(Exchange(settings, nullptr), 0);
    ASSERT_EQ(Exchange(settings, nullptr), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 2);
    EXPECT_EQ(TTrustStores::Process().BuildCount(), builds + 1);

    // The file now names another authority: the simulator's certificate is no longer trusted.
    ReplaceFile(caFile, other.CaCertificateFile());
    EXPECT_EQ(Exchange(settings, nullptr), 135);
    ASSERT_EQ(m_boxes.certificateWarnings.size(), 1u);
    EXPECT_EQ(TTrustStores::Process().BuildCount(), builds + 2);

    ReplaceFile(caFile, m_sim->CaCertificateFile());
    EXPECT_EQ(Exchange(settings, nullptr), 0);
    EXPECT_EQ(m_boxes.certificateWarnings.size(), 1u);

    // A file that is gone fails the exchange at once, naming the setting.
    fs::remove(caFile);
    EXPECT_EQ(Exchange(settings, nullptr), 133);
    EXPECT_TRUE(m_host.Logged("CAFILE '" + caFile.string() + "' does not exist"));
}

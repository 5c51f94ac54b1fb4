// Shared pieces of the transfer tests: a host window that keeps the log lines, a scripted
// answerer for the credentials and certificate dialogs, and a simulator fixture.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/quendel/ra_plugin.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/transport/TInetSettings.h"
#include "tests/support/SimulatorSettings.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel;

/// Keeps every log line the plug-in sends.
class TRecordingHost : public IHostWindow
{
public:
    // Records only WM_HOST_LOG messages with a non-zero lParam, reading lParam as a NUL-terminated
    // string and copying it into lines; every other message is ignored, and 0 is always returned.
    std::intptr_t SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        if (message == WM_HOST_LOG && lParam != 0)
            lines.emplace_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }

    // Substring search over every recorded line, returning true at the first line that contains
    // part.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Joins the lines with a newline after each, so the lines "a" and "b" give "a\nb\n"; useful as
    // a failure message.
    std::string All() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    std::vector<std::string> lines;
};

/// Answers the dialogs from a script and records what they were asked.
class TScriptedBoxes : public IMessageBoxes
{
public:
    struct Credentials
    {
        bool accept = true;
        std::string user;
        std::string password;
    };

    // Records the text and always answers IDOK, whatever style flags are passed.
    int Show(const std::string& text, unsigned) override
    {
        shown.push_back(text);
        return IDOK;
    }

    // Records the kind, the target and the user as passed in, before anything is filled in. Then
    // one scripted answer is consumed per call; an empty script or accept == false returns false
    // and leaves user and password unchanged.
    bool AskCredentials(TCredentialKind kind, const std::string& target, std::string& user,
                        std::string& password) override
    {
        credentialAsks.push_back({kind, target, user});
        if (credentials.empty())
            return false;
        Credentials answer = credentials.front();
        credentials.pop_front();
        if (!answer.accept)
            return false;
        user = answer.user;
        password = answer.password;
        return true;
    }

    // Records the warning text, then returns the next scripted answer; once the script runs out,
    // every further warning is answered with IDCANCEL.
    int AskCertificateWarning(const std::string& text) override
    {
        certificateWarnings.push_back(text);
        if (certificateAnswers.empty())
            return IDCANCEL;
        int answer = certificateAnswers.front();
        certificateAnswers.pop_front();
        return answer;
    }

    struct CredentialAsk
    {
        TCredentialKind kind;
        std::string target;
        std::string prefilledUser;
    };

    // Scripts are consumed from the front, one entry per dialog, so tests push answers in the
    // order the dialogs are expected.
    std::deque<Credentials> credentials;
    std::deque<int> certificateAnswers;
    std::vector<CredentialAsk> credentialAsks;
    std::vector<std::string> certificateWarnings;
    std::vector<std::string> shown;
};

/// Logger on a recording host, scripted dialogs, Czech language, a simulator made on demand.
class TransferTest : public ::testing::Test
{
protected:
    // Puts the logger on m_host and installs the scripted boxes, keeping the boxes that were
    // installed before so TearDown can put them back.
    void SetUp() override
    {
        SetPluginLanguage(PLUGIN_LANG_CZECH);
        TheLog().Configure(&m_host, WM_HOST_LOG, 1, 0);
        m_previousBoxes = SetMessageBoxes(&m_boxes);
    }

    // Undoes SetUp: restores the earlier boxes, deletes the log and resets the language so the
    // next test starts from the same state.
    void TearDown() override
    {
        SetMessageBoxes(m_previousBoxes);
        DeleteLog();
        SetPluginLanguage(PLUGIN_LANG_CZECH);
    }

    void EnableDebugLog() { TheLog().Configure(&m_host, WM_HOST_LOG, 1, 1); }

    /// Starts a simulator with `options` and returns settings that reach it over TLS, trusting
    /// its CA through the CA file, direct connection.
    TInetSettings StartSimulator(msssim::MssSimulatorOptions options = {})
    {
        // Replaces any earlier simulator. A zero from Start counts as failure and is reported with
        // LastError, but the test goes on because EXPECT does not abort.
        m_sim = std::make_unique<msssim::MssSimulator>(std::move(options));
        EXPECT_NE(m_sim->Start(), 0) << m_sim->LastError();
        return testsupport::DirectSettings(*m_sim, 20);
    }

    TRecordingHost m_host;
    TScriptedBoxes m_boxes;
    IMessageBoxes* m_previousBoxes = nullptr;
    // Owned by the fixture so the simulator stays alive for the whole test and the returned
    // settings keep reaching it.
    std::unique_ptr<msssim::MssSimulator> m_sim;
};

/// A MssRaCom request body.
inline std::vector<char> MssRequest(const std::string& command, const std::string& body)
{
    // Inserts command as SubType and body verbatim inside Body, with no escaping. The bytes are
    // returned without a terminating NUL.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Request product_version=\"1.00\" "
        "product_name=\"Kavisto\"><Header><Type version=\"1\">MssRaCom</Type><SubType>" +
        command + "</SubType><AnswerFormat><Language>cs</Language></AnswerFormat></Header><Body>" +
        body + "</Body></Request></TIVRA>";
    return std::vector<char>(text.begin(), text.end());
}

// A PutReq whose AIID is cif.
inline std::vector<char> PutReqRequest(const std::string& cif = "123456")
{
    return MssRequest("PutReq",
                      "<CertType>KAV</CertType><UserData><CountryName>CZ</CountryName>"
                      "<CommonName>Jan Novak</CommonName></UserData><ApplicationIdentity><AIID>" +
                          cif + "</AIID><System>SYS</System></ApplicationIdentity>");
}

// A GetReq asking for reqId.
inline std::vector<char> GetReqRequest(const std::string& reqId)
{
    return MssRequest("GetReq", "<ReqId>" + reqId + "</ReqId>");
}

// Turns request or response bytes back into a string for comparisons and messages.
inline std::string Text(const std::vector<char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

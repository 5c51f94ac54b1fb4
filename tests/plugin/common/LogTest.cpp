// The logger, the hex dump, the error texts and the error box.
#include "tests/plugin/common/RecordingHost.h"

#include "platform/LastError.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quendel;

namespace {

// A configured logger writing into a recording host; restores the process-wide state after.
class LogFixture : public ::testing::Test
{
protected:
    // DeleteLog comes first, so each test begins with a fresh, unconfigured logger. The language
    // is saved and then forced to Czech, the recording host becomes the plugin host window, and
    // the last error is cleared.
    void SetUp() override
    {
        DeleteLog();
        m_language = PluginLanguage();
        SetPluginLanguage(PLUGIN_LANG_CZECH);
        SetPluginHostWindow(&host);
        SetLastPlatformError(0);
    }
    // Undoes every setting from SetUp, since the logger, host window, language and last error are
    // all process-wide and shared with the other test files.
    void TearDown() override
    {
        DeleteLog();
        SetPluginHostWindow(nullptr);
        SetPluginLanguage(m_language);
        SetLastPlatformError(0);
    }
    // Sends the logger's lines to the recording host as WM_HOST_LOG messages, with the two
    // switches as given.
    void Configure(int logging, int debug)
    {
        TheLog().Configure(&host, WM_HOST_LOG, logging, debug);
    }

    TRecordingHost host;

private:
    int m_language = 0;
};

using LoggerTest = LogFixture;

TEST_F(LoggerTest, SwitchesDecideWhichLinesArrive)
{
    struct Row
    {
        int logging, debug;
        bool text, debugLine;
    };
    // Debug lines and hex dumps need both switches: with logging off, debug on writes nothing at
    // all.
    for (const Row row : {Row{0, 0, false, false}, Row{0, 1, false, false}, Row{1, 0, true, false},
                          Row{1, 1, true, true}}) {
        host.events.clear();
        Configure(row.logging, row.debug);
        LogText("text %d", 1);
        LogDebug("debug %s", "x");
        LogHexDump("AB", 2, "dump");
        std::vector<std::string> expected;
        if (row.text)
            expected.push_back("text 1");
        if (row.debugLine) {
            expected.push_back("debug x");
            expected.push_back("dump");
            // The hex column has a fixed width of 47 characters: 16 pairs of digits and 15
            // separating spaces. Two bytes fill "41 42", and 14 empty slots of three spaces pad
            // the rest. The character column uses three-character fields joined by single spaces
            // and is not padded.
            expected.push_back("00000000\t41 42" + std::string(14 * 3, ' ') + "\tA   B  \t");
        }
        EXPECT_EQ(host.LogLines(), expected) << row.logging << row.debug;
    }
}

TEST_F(LoggerTest, UnconfiguredOrWindowlessLoggerWritesNothing)
{
    LogText("before configure");
    // Configuring without a window leaves the logger silent, even with both switches on.
    TheLog().Configure(nullptr, WM_HOST_LOG, 1, 1);
    LogText("no window");
    EXPECT_TRUE(host.events.empty());
    // Configure's result here is 1 when it is given the host window and 0 when it is given none.
    EXPECT_EQ(TheLog().Configure(&host, WM_HOST_LOG, 1, 0), 1);
    EXPECT_EQ(TheLog().Configure(nullptr, WM_HOST_LOG, 1, 0), 0);
}

TEST_F(LoggerTest, LongLinesAreCutTo8192Bytes)
{
    Configure(1, 0);
    const std::string big(10000, 'q');
    LogText("%s", big.c_str());
    ASSERT_EQ(host.LogLines().size(), 1u);
    // The 8192-byte cut applies both to the line sent to the host and to the copy LastLine keeps.
    EXPECT_EQ(host.LogLines()[0], std::string(8192, 'q'));
    EXPECT_EQ(TheLog().LastLine(), std::string(8192, 'q'));
}

TEST_F(LoggerTest, WriteKeepsTheCallersLastError)
{
    Configure(1, 0);
    // The host overwrites the last error while handling the line. The logger must restore the
    // caller's error number and detail afterwards, so a failure can still be reported after it has
    // been logged.
    host.onMessage = [](unsigned) { SetLastPlatformError(ERROR_ACCESS_DENIED); };
    SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
    SetLastPlatformErrorDetail("Connection refused");
    LogText("between the failure and its report");
    EXPECT_EQ(LastPlatformError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(LastPlatformErrorDetail(), "Connection refused");
}

TEST_F(LoggerTest, HostMayLogWhileHandlingALine)
{
    Configure(1, 0);
    int depth = 0;
    // The handler logs once from inside a log call, and depth stops it there. Both lines must
    // arrive, the outer one first.
    host.onMessage = [&depth](unsigned) {
        if (depth++ == 0)
            LogText("nested");
    };
    LogText("outer");
    EXPECT_EQ(host.LogLines(), (std::vector<std::string>{"outer", "nested"}));
}

TEST_F(LoggerTest, DeletedLoggerIsRecreatedUnconfigured)
{
    Configure(1, 0);
    // After DeleteLog the next call makes a new logger without the earlier configuration, so
    // nothing reaches the host.
    DeleteLog();
    LogText("after delete");
    EXPECT_TRUE(host.events.empty());
}

using HexDumpTest = LogFixture;

TEST_F(HexDumpTest, SeventeenBytesGiveTwoLines)
{
    Configure(1, 1);
    const std::string data = "0123456789abcdef!";
    // 17 bytes give one full line and a second line holding only the 17th byte. Its offset reads
    // "00000016" because offsets are printed in decimal.
    LogHexDump(data.data(), data.size(), "PutReq");
    const std::vector<std::string> expected = {
        "PutReq",
        "00000000\t30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66\t"
        "0   1   2   3   4   5   6   7   8   9   a   b   c   d   e   f  \t",
        "00000016\t21" + std::string(15 * 3, ' ') + "\t!  \t",
    };
    EXPECT_EQ(host.LogLines(), expected);
}

TEST_F(HexDumpTest, CharacterColumnNamesControlsAndDotsTheRest)
{
    Configure(1, 1);
    struct Row
    {
        unsigned char byte;
        const char* column;
    };
    // Control bytes show a name from the table. 0x21 to 0x7E show the character and two blanks.
    // Space, 0x7F and every byte from 0x80 up show a dot and two blanks.
    const Row rows[] = {{0x00, "NUL"}, {0x08, "BS"},  {0x09, "HT."}, {0x0A, "LF."}, {0x0D, "CR."},
                        {0x1B, "ESC"}, {0x1F, "US."}, {0x20, ".  "}, {0x21, "!  "}, {0x41, "A  "},
                        {0x7E, "~  "}, {0x7F, ".  "}, {0x80, ".  "}, {0xFF, ".  "}};
    for (const Row& row : rows) {
        host.events.clear();
        // An empty title writes no title line, so each dump gives exactly one data line.
        LogHexDump(&row.byte, 1, "");
        ASSERT_EQ(host.LogLines().size(), 1u);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", row.byte);
        // A single byte leaves 15 empty hex slots of three spaces each.
        EXPECT_EQ(host.LogLines()[0], std::string("00000000\t") + hex + std::string(15 * 3, ' ') +
                                          "\t" + row.column + "\t")
            << int(row.byte);
    }
}

TEST_F(HexDumpTest, OffsetsRunOnAndRestartForEveryDump)
{
    Configure(1, 1);
    const std::string data(40, 'x');
    // 40 bytes give lines at offsets 0, 16 and 32, and a null title writes no title line. The next
    // dump starts again at offset 0.
    LogHexDump(data.data(), data.size(), nullptr);
    LogHexDump(data.data(), 1, "again");
    const std::vector<std::string> lines = host.LogLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 9), "00000000\t");
    EXPECT_EQ(lines[1].substr(0, 9), "00000016\t");
    EXPECT_EQ(lines[2].substr(0, 9), "00000032\t");
    EXPECT_EQ(lines[3], "again");
    EXPECT_EQ(lines[4].substr(0, 9), "00000000\t");
}

TEST_F(HexDumpTest, EmptyInputWritesOnlyTheTitle)
{
    Configure(1, 1);
    // Zero bytes write no data line, so only the non-empty title arrives; an empty title and a
    // null buffer of length zero write nothing.
    LogHexDump("", 0, "empty");
    LogHexDump(nullptr, 0, "");
    EXPECT_EQ(host.LogLines(), (std::vector<std::string>{"empty"}));
}

using ErrorTextTest = LogFixture;

TEST_F(ErrorTextTest, MessagePartOnlyForCodesOfTheBlock)
{
    struct Row
    {
        int code;
        bool codeLine;
        int language;
        std::string expected;
    };
    // A code's text is catalogue entry 32700 plus the code, so 123 gives 32823 and 119 gives
    // 32819, in the current language. Codes with no entry, such as 100, 111 and 199, and codes
    // such as 200 and -3, give an empty message. When asked for, the code line with the label from
    // entry 33003 is still appended after a blank line.
    const Row rows[] = {
        {123, false, 0, "Požadované vstupní data nejsou zadána"},
        {123, true, 0, "Požadované vstupní data nejsou zadána\n\nKód zprávy: 123"},
        {123, true, 1, "Required input data are not present\n\nError code: 123"},
        {119, true, 1, "Error while reading configuration\n\nError code: 119"},
        {100, false, 0, ""},
        {100, true, 1, "\n\nError code: 100"},
        {200, true, 1, "\n\nError code: 200"},
        {-3, false, 1, ""},
        {111, true, 0, "\n\nKód zprávy: 111"}, // no text in the catalogue
        {199, false, 0, ""},
    };
    for (const Row& row : rows) {
        SetPluginLanguage(row.language);
        EXPECT_EQ(ErrorMessageText(row.code, row.codeLine), row.expected) << row.code;
    }
}

TEST_F(ErrorTextTest, ArgumentsFillTheMessage)
{
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    // Trailing arguments fill the placeholders of entry 32700 plus the code in order, as in
    // FormatPrintf.
    EXPECT_EQ(ErrorMessageText(133, true, "mss.example", 8443),
              "Connection to server 'mss.example:8443' failed.\n\nError code: 133");
    EXPECT_EQ(ErrorMessageText(140, false, "h", 443, 404),
              "Connection to server 'h:443' failed with http status 404");
    EXPECT_EQ(ErrorMessageText(121, false, "164: already active"),
              "An error occurred while processing request.\n\nServer response:\n164: already "
              "active.");
    // Placeholders without arguments format as empty texts.
    EXPECT_EQ(ErrorMessageText(136, false),
              "Error occurred in data downloading from the server ''.");
}

TEST_F(ErrorTextTest, MessageIsCutTo1023Bytes)
{
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    const std::string detail(5000, 'd');
    // The message is cut to 1023 bytes before the code line is added, so the code line is never
    // cut.
    EXPECT_EQ(ErrorMessageText(122, false, detail).size(), 1023u);
    EXPECT_EQ(ErrorMessageText(122, true, detail).size(),
              1023u + std::string("\n\nError code: 122").size());
}

TEST_F(ErrorTextTest, LastSystemErrorText)
{
    // With no last error set, both forms are empty.
    EXPECT_EQ(LastSystemErrorText(true), "");
    EXPECT_EQ(LastSystemErrorText(false), "");

    SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
    const std::string description = PlatformErrorDescription(ERROR_INTERNET_CANNOT_CONNECT);
    ASSERT_FALSE(description.empty());
    const std::string plain = LastSystemErrorText(false);
    // The text opens with the error in eight hex digits and in decimal, then "- ", then the
    // platform's description, and it ends in a newline.
    EXPECT_EQ(plain.substr(0, 20), "0x00002EFD (12029)- ");
    EXPECT_EQ(plain.back(), '\n');
    EXPECT_NE(plain.find(description.substr(0, description.size() - 1)), std::string::npos);

    SetPluginLanguage(PLUGIN_LANG_CZECH);
    // With the flag, the text of entry 33002 in the current language and ": " go in front.
    EXPECT_EQ(LastSystemErrorText(true), "Pro odborníky: " + plain);
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    EXPECT_EQ(LastSystemErrorText(true), "For heldesk: " + plain);

    // A number the platform cannot describe gives the number alone.
    SetLastPlatformError(0xDEADBEEF);
    EXPECT_EQ(LastSystemErrorText(false), "0xDEADBEEF (3735928559)");
    // Reading the text leaves the last error unchanged.
    EXPECT_EQ(LastPlatformError(), 0xDEADBEEFu);
}

using ErrorBoxTest = LogFixture;

TEST_F(ErrorBoxTest, BoxForCode135AndItsLogText)
{
    Configure(1, 0);
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    TRecordingBoxes boxes(host.events);
    const std::string text = ErrorBox(135, true, false);

    const std::string message =
        "Data upload to the server '' failed.\nPossible causes:\n1. Wrong configuration of "
        "Internet connection.\n2. Validity of operator certificate expired.\n3. Private key for "
        "certificate is missing (for example, the smart card is removed from the reader).";
    EXPECT_EQ(text, message + "\n\nError code: 135");
    // Three events in order: the status is cleared, the box is shown with the returned text, and a
    // log line is written. In the log the message is framed by marker lines, and the blank line
    // before the code becomes a single newline.
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[0].kind, "clear"); // the host status goes before the box
    EXPECT_EQ(host.events[1].kind, "box");
    EXPECT_EQ(host.events[1].text, text);
    EXPECT_EQ(host.events[1].style, MB_ICONERROR | MB_OK);
    EXPECT_EQ(host.events[2].kind, "log");
    EXPECT_EQ(host.events[2].text,
              "============== ErrorBox ===============\n" + message +
                  "\nError code: 135\n=======================================");
}

TEST_F(ErrorBoxTest, LastErrorIsAppendedWithItsLabel)
{
    Configure(1, 0);
    SetPluginLanguage(PLUGIN_LANG_CZECH);
    TRecordingBoxes boxes(host.events);
    SetLastPlatformError(ERROR_FILE_NOT_FOUND);
    const std::string system = LastSystemErrorText(true);
    const std::string text = ErrorBox(109, true, false);
    // In the box the labelled system text follows the code after a blank line. In the log it
    // follows the code line directly, and the closing marker follows the system text's own final
    // newline.
    EXPECT_EQ(text, "Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109\n\n" + system);
    EXPECT_EQ(host.LogLines().back(),
              "============== ErrorBox ===============\nZvolenou žádost se nepodařilo načíst.\nKód "
              "zprávy: 109\n" +
                  system + "=======================================");
    // Without the flag the last error is left out.
    EXPECT_EQ(ErrorBox(109, false, false),
              "Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109");
}

TEST_F(ErrorBoxTest, QuietShowsNothingAndLogsWithoutMarkers)
{
    Configure(1, 0);
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    TRecordingBoxes boxes(host.events);
    // Quiet mode sends no status clear and no box, and the log line carries no marker lines.
    ErrorBox(113, false, true);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].kind, "log");
    EXPECT_EQ(host.events[0].text, "Error in configuration\nError code: 113");
}

TEST_F(ErrorBoxTest, CodeZeroShowsOnlyTheLastError)
{
    Configure(1, 0);
    TRecordingBoxes boxes(host.events);
    EXPECT_EQ(ErrorBox(0, false, false), "");
    SetLastPlatformError(ERROR_ACCESS_DENIED);
    // Code 0 gives no message; with the flag the result is just a blank line and the labelled
    // system error.
    EXPECT_EQ(ErrorBox(0, true, false), "\n\n" + LastSystemErrorText(true));
}

TEST_F(ErrorBoxTest, TheThreeBoxFormsClearTheStatusFirst)
{
    TRecordingBoxes boxes(host.events);
    // The answers are used by the boxes in the order they are shown, and AskQuestion returns the
    // third one.
    boxes.answers = {IDOK, IDOK, IDNO};
    ShowErrorBox("e");
    ShowInfoBox("i");
    EXPECT_EQ(AskQuestion("q"), IDNO);
    ASSERT_EQ(host.events.size(), 6u);
    // Each of the three box forms has its own fixed style value, and each box follows its own
    // status clear.
    const unsigned styles[] = {16, 64, 51};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.events[2 * i].kind, "clear");
        EXPECT_EQ(host.events[2 * i + 1].kind, "box");
        EXPECT_EQ(host.events[2 * i + 1].style, styles[i]);
    }
}

TEST_F(ErrorBoxTest, StatusTextsReachTheHost)
{
    // Each call sends one event, and the host records them in call order.
    ShowHostStatus("probíhá zpracování žádosti ...");
    ClearHostStatus();
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].kind, "status");
    EXPECT_EQ(host.events[0].text, "probíhá zpracování žádosti ...");
    EXPECT_EQ(host.events[1].kind, "clear");
}

} // namespace

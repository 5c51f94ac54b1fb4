/*
 * Implements the process-wide logger and the error box. Lines are formatted with vsnprintf, cut to
 * 8192 bytes and sent to the host window by TLogWnd::Write; hex dumps build their lines in TLog
 * and send them through the same Write. On a thread with a relay the line is copied and posted, so
 * the host and the switches are touched only on the plug-in's calling thread. ErrorBox builds its
 * text from the catalogue and the last platform error, shows it and logs it.
 */
#include "plugin/common/Log.h"

#include "platform/LastError.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/HostCallRelay.h"
#include "plugin/common/MessageBoxes.h"
#include "quendel/ra_plugin.h"

#include <cstdarg>
#include <cstdio>

namespace quendel {

namespace {

constexpr std::size_t MAX_LOG_LINE = 8192;
constexpr std::size_t MAX_MESSAGE = 1023;
constexpr int DUMP_BYTES_PER_LINE = 16;

// Names of the control characters 0..31 in the character column of a dump.
constexpr const char* CONTROL_NAMES[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT.", "LF.", "VT.", "FF.", "CR.", "SO.", "SI.",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM.", "SUB", "ESC", "FS.", "GS.", "RS.", "US."};

// Keeps the thread's last platform error (number and detail) across a call that may change it.
class TLastErrorKeeper
{
public:
    TLastErrorKeeper() : m_code(LastPlatformError()), m_detail(LastPlatformErrorDetail()) {}
    // Writes back only when the code or the detail changed, and sets the detail only when one was
    // saved.
    ~TLastErrorKeeper()
    {
        if (LastPlatformError() == m_code && LastPlatformErrorDetail() == m_detail)
            return;
        SetLastPlatformError(m_code);
        if (!m_detail.empty())
            SetLastPlatformErrorDetail(m_detail);
    }
    TLastErrorKeeper(const TLastErrorKeeper&) = delete;
    TLastErrorKeeper& operator=(const TLastErrorKeeper&) = delete;

private:
    std::uint32_t m_code;
    std::string m_detail;
};

std::string FormatV(const char* format, va_list args)
{
    // args is read twice, so the first attempt uses a copy and the second the original; a va_list
    // cannot be read twice without va_copy.
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof small)
        return CutUtf8(std::string(small, static_cast<std::size_t>(n)), MAX_LOG_LINE);
    // Output that filled the 512-byte buffer is formatted again at its full length n plus a
    // terminator, then cut to 8192 bytes on a UTF-8 boundary.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<std::size_t>(n));
    return CutUtf8(std::move(big), MAX_LOG_LINE);
}

std::string CollapseBlankLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Pairs are taken left to right: "a\n\n\nb" gives "a\n\nb", because the third break is
        // outside the first pair.
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::unique_ptr<TLogWnd>& LogInstance()
{
    // A function-local static pointer lets DeleteLog destroy the logger and TheLog create a fresh
    // one on next use.
    static std::unique_ptr<TLogWnd> instance;
    return instance;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TLog

TLog::TLog() : m_dumpLine(new unsigned char[DUMP_BYTES_PER_LINE]) {}

TLog::~TLog() = default;

void TLog::SetFlags(int enabled, int debug)
{
    m_enabled = enabled;
    m_debug = debug;
}

void TLog::HexDump(const void* data, std::size_t length, const char* title)
{
    // Gated on debug alone; LogHexDump also requires logging to be on.
    if (!m_debug)
        return;
    if (title && *title)
        Write(title);
    // Offset and count restart for each dump; null data writes only the title.
    m_dumpOffset = 0;
    m_dumpCount = 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes)
        return;
    for (std::size_t i = 0; i < length; ++i) {
        m_dumpLine[m_dumpCount++] = bytes[i];
        if (m_dumpCount == DUMP_BYTES_PER_LINE)
            FlushDumpLine();
    }
    if (m_dumpCount > 0)
        FlushDumpLine();
}

void TLog::FlushDumpLine()
{
    char cell[16];
    // The offset is the decimal count of bytes already dumped, so the third line of a dump starts
    // with 00000032.
    std::snprintf(cell, sizeof cell, "%08d\t", m_dumpOffset);
    std::string line = cell;
    for (int i = 0; i < DUMP_BYTES_PER_LINE; ++i) {
        if (i > 0)
            line += ' ';
        if (i < m_dumpCount) {
            std::snprintf(cell, sizeof cell, "%02x", m_dumpLine[i]);
            line += cell;
        } else {
            // Missing bytes on a short last line are padded so its character column lines up with
            // full lines.
            line += "  ";
        }
    }
    line += '\t';
    for (int i = 0; i < m_dumpCount; ++i) {
        if (i > 0)
            line += ' ';
        const unsigned char b = m_dumpLine[i];
        // Every character cell is three wide: a control name, a printable byte and two blanks, or
        // '.' and two blanks for a space and for bytes of 127 and above.
        if (b < 32) {
            line += CONTROL_NAMES[b];
        } else if (b >= 33 && b <= 126) {
            line += static_cast<char>(b);
            line += "  ";
        } else {
            line += ".  ";
        }
    }
    line += '\t';
    Write(line.c_str());
    m_dumpOffset += m_dumpCount;
    m_dumpCount = 0;
}

// ---------------------------------------------------------------------------------------------
// TLogWnd

TLogWnd::TLogWnd() = default;

TLogWnd::~TLogWnd() = default;

int TLogWnd::Configure(IHostWindow* window, unsigned message, int logging, int debug)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_window = window;
    m_message = message;
    // Logging is on only with a window; debug is stored as given, so LogDebug checks both
    // switches.
    SetFlags((window && logging) ? 1 : 0, debug);
    return window ? 1 : 0;
}

int TLogWnd::Write(const char* text)
{
    if (!text)
        return 0;
    // The host is called on the thread that called the plug-in only.
    if (IHostCallRelay* relay = HostCallRelay()) {
        // The line is copied into the posted call because the caller's buffer may be gone when it
        // runs; there the posted Write finds no relay and takes the path below.
        relay->Post([line = std::string(text)] { TheLog().Write(line.c_str()); });
        return 0;
    }
    // Recursive like the system mutex it replaces: a host that logs through the plug-in while
    // handling a line must not deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_window || !m_enabled)
        return 0;
    // Restores the caller's last platform error when Write returns, whatever SendMessage did to
    // it, so callers can still report their own failure.
    TLastErrorKeeper keep;
    m_lastLine = text;
    m_window->SendMessage(m_message, 0, reinterpret_cast<std::intptr_t>(text));
    return 0;
}

std::string TLogWnd::LastLine() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastLine;
}

TLogWnd& TheLog()
{
    std::unique_ptr<TLogWnd>& instance = LogInstance();
    if (!instance)
        instance = std::make_unique<TLogWnd>();
    return *instance;
}

void DeleteLog()
{
    LogInstance().reset();
}

// ---------------------------------------------------------------------------------------------
// Free functions

void LogText(const char* format, ...)
{
    if (!format)
        return;
    // On another thread (the exchange engine's) the logger is not touched there: the line is
    // handed over and the switches are looked at by the thread that called the plug-in.
    IHostCallRelay* relay = HostCallRelay();
    // Without a relay the switch is checked before formatting to skip the work; with one the line
    // is always formatted and posted, and Write checks the switch on the calling thread.
    if (relay == nullptr && !TheLog().IsEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::string line = FormatV(format, args);
    va_end(args);
    if (relay != nullptr)
        relay->Post([line = std::move(line)] { TheLog().Write(line.c_str()); });
    else
        TheLog().Write(line.c_str());
}

void LogDebug(const char* format, ...)
{
    if (!format)
        return;
    IHostCallRelay* relay = HostCallRelay();
    if (relay == nullptr && (!TheLog().IsEnabled() || !TheLog().IsDebug()))
        return;
    va_list args;
    va_start(args, format);
    std::string line = FormatV(format, args);
    va_end(args);
    if (relay != nullptr) {
        relay->Post([line = std::move(line)] {
            // The debug switch is read when the posted call runs, on the plug-in's thread.
            if (TheLog().IsDebug())
                TheLog().Write(line.c_str());
        });
    } else {
        TheLog().Write(line.c_str());
    }
}

void LogHexDump(const void* data, std::size_t length, const char* title)
{
    TLogWnd& log = TheLog();
    if (!log.IsEnabled())
        return;
    log.HexDump(data, length, title);
}

std::string ErrorMessageText(int code, bool withCodeLine, std::span<const TFormatArg> args)
{
    std::string text;
    // Only codes above 100 whose text id lies strictly inside the error range get a catalogue
    // text, and only when it loads non-empty; otherwise the text is empty or just the code line.
    if (code > 100) {
        const unsigned id = ResultCodeTextId(code);
        if (id > IDS_ERROR_FIRST && id < IDS_ERROR_LAST) {
            const std::string format = LoadPluginString(id);
            if (!format.empty())
                text = CutUtf8(FormatPrintf(format, args), MAX_MESSAGE);
        }
    }
    if (withCodeLine)
        text += "\n\n" + LoadPluginString(IDS_ERROR_CODE) + ": " + std::to_string(code);
    return text;
}

std::string LastSystemErrorText(bool withLabel)
{
    const std::uint32_t code = LastPlatformError();
    if (code == 0)
        return std::string();
    std::string text;
    if (withLabel)
        text = LoadPluginString(IDS_FOR_HELPDESK) + ": ";
    char number[48];
    // For example code 5 gives "0x00000005 (5)".
    std::snprintf(number, sizeof number, "0x%08X (%u)", code, code);
    text += number;
    std::string description = PlatformErrorDescription(code);
    if (!description.empty()) {
        if (description.back() != '\n')
            description += '\n';
        text += "- " + description;
    }
    return text;
}

std::string ErrorBox(int code, bool withLastError, bool quiet)
{
    std::string box;
    // Code 0 gives no error text, so the box may hold only the system error or be empty.
    if (code != 0)
        box = ErrorMessageText(code, true);
    if (withLastError) {
        const std::string system = LastSystemErrorText(true);
        if (!system.empty())
            box += "\n\n" + system;
    }
    if (!quiet)
        ShowErrorBox(box);
    const std::string logText =
        quiet ? box : std::string(ERROR_BOX_HEADER) + box + ERROR_BOX_FOOTER;
    // Passing the box through "%s" keeps any '%' in its text from being read as a conversion.
    LogText("%s", CollapseBlankLines(logText).c_str());
    return box;
}

} // namespace quendel

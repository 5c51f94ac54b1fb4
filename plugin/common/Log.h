// The plug-in's logger and error box.
//
// The plug-in writes no log file of its own: every line goes to the host's main window as
// WM_HOST_LOG and the host decides what to do with it. OPT_LOGGING switches lines on,
// OPT_LOG_DEBUG adds debug lines and hex dumps. The error box turns a result code into the text
// the operator sees and writes that text to the log between two marker lines.
#pragma once

#include "plugin/common/FormatArgs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class IHostWindow;

namespace quendel {

/// Logger base: the two switches and the state of a running hex dump.
class TLog
{
public:
    TLog();
    virtual ~TLog();

    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    virtual void SetFlags(int enabled, int debug);
    /// Writes one line; returns 0.
    virtual int Write(const char* text) = 0;

    int IsEnabled() const { return m_enabled; }
    int IsDebug() const { return m_debug; }

    /// Writes `title` (when not empty) and then the dump lines of `data`, 16 bytes a line:
    /// offset (8 decimal digits), tab, 16 hex columns, tab, character columns, tab.
    /// Only when debug is on.
    void HexDump(const void* data, std::size_t length, const char* title);

protected:
    int m_enabled = 0;
    int m_debug = 0;

private:
    void FlushDumpLine();

    int m_dumpOffset = 0;
    int m_dumpCount = 0;
    std::unique_ptr<unsigned char[]> m_dumpLine;
};

/// The logger in use: sends each line to the host window with SendMessage, under a mutex, keeping
/// the caller's last platform error unchanged.
class TLogWnd : public TLog
{
public:
    TLogWnd();
    ~TLogWnd() override;

    /// Stores window and message; enabled = (window and logging), debug = debug.
    /// Returns whether there is a window.
    int Configure(IHostWindow* window, unsigned message, int logging, int debug);
    int Write(const char* text) override;

    /// The last line sent (a copy).
    std::string LastLine() const;

private:
    mutable std::recursive_mutex m_mutex;
    IHostWindow* m_window = nullptr;
    unsigned m_message = 0;
    std::string m_lastLine;
};

/// The process-wide logger, created on first use (both switches off, no window).
TLogWnd& TheLog();
/// Deletes the process-wide logger (operation 101); the next use creates a fresh one.
void DeleteLog();

/// Formats printf-style (at most 8192 bytes) and writes one line when logging is on.
void LogText(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// As LogText, only when debug logging is on.
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Hex dump of `data` into the log, only when debug logging is on (see TLog::HexDump).
void LogHexDump(const void* data, std::size_t length, const char* title);

/// The operator's text for a plug-in result code: for 101 <= code <= 199 the catalogue message
/// 32700 + code in the plug-in language, formatted with `args` (at most 1023 bytes); with
/// `withCodeLine`, followed by "\n\n", message 33003 ("Error code"), ": " and the code.
std::string ErrorMessageText(int code, bool withCodeLine, std::span<const TFormatArg> args);

template <typename... Args>
std::string ErrorMessageText(int code, bool withCodeLine, const Args&... args)
{
    const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(0)};
    return ErrorMessageText(code, withCodeLine, std::span<const TFormatArg>(list, sizeof...(Args)));
}

/// The calling thread's last platform error as text: empty for 0; otherwise (with `withLabel`
/// message 33002 and ": ") "0x" + 8 upper-case hex digits + " (" + decimal + ")" and, when the
/// platform has a description, "- " + description ending in a line break.
std::string LastSystemErrorText(bool withLabel);

/// The error box: the text for `code` with a code line (nothing for code 0), then with
/// `withLastError` a blank line and LastSystemErrorText(true) when not empty. Unless `quiet`, shows
/// it in the error form of the message box. Logs it as one line, between the marker lines unless
/// quiet, with every pair of line breaks made one. Returns the box text.
std::string ErrorBox(int code, bool withLastError, bool quiet);

/// Marker lines of the error box in the log.
constexpr const char* ERROR_BOX_HEADER = "============== ErrorBox ===============\n";
constexpr const char* ERROR_BOX_FOOTER = "\n=======================================";

} // namespace quendel

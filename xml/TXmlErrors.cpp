// TXml: error capture, error texts and the logger of the narrow flavour.
#include "xml/TXmlInternal.h"

#include "platform/LastError.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>

using namespace txml_detail;

namespace {

// Logger of the narrow flavour.
std::mutex g_loggerMutex;
// Guarded by g_loggerMutex. An empty function, the default, discards every text.
std::function<void(const std::string&)> g_logger;

// Innermost ErrorCapture of the calling thread. Each capture's constructor pushes itself and its
// destructor pops, giving a per-thread stack that OnXslt reads because libxslt passes it no
// context.
thread_local ErrorCapture* t_capture = nullptr;

} // namespace

void SetXmlLogger(std::function<void(const std::string&)> logger)
{
    const std::lock_guard<std::mutex> lock(g_loggerMutex);
    g_logger = std::move(logger);
}

namespace txml_detail {

// Copies the logger under the lock and calls it outside. A logger that calls SetXmlLogger cannot
// deadlock, and a replacement made meanwhile does not affect the running call.
void LogText(const std::string& text)
{
    std::function<void(const std::string&)> logger;
    {
        const std::lock_guard<std::mutex> lock(g_loggerMutex);
        logger = g_logger;
    }
    if (logger) {
        logger(text);
    }
}

// The unsigned cast prints negative codes as their bit pattern: TXML_E_FAIL gives "80004005".
std::string Hex8(int32_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<uint32_t>(code));
    return buffer;
}

// Tries the fixed table first, then the system's text for 0x8007xxxx codes, then the IDispatch
// range, and otherwise falls back to "Unknown error".
std::string CodeMessage(int32_t code)
{
    const auto value = static_cast<uint32_t>(code);
    switch (value) {
    case 0x80004005u:
        return "Unspecified error";
    case 0x8000FFFFu:
        return "Catastrophic failure";
    case 0x80004001u:
        return "Not implemented";
    case 0x80070057u:
        return "The parameter is incorrect.";
    case 0x8007000Eu:
        return "Not enough memory resources are available to complete this operation.";
    case 0x80090020u:
        return "An internal error occurred.";
    default:
        break;
    }
    // Example: TXmlCodeFromSystemError(2) is 0x80070002, whose low 16 bits, 2, go to
    // PlatformErrorDescription. An empty description falls through to the generic texts.
    if ((value & 0xFFFF0000u) == 0x80070000u) {
        std::string text = PlatformErrorDescription(value & 0xFFFFu);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (!text.empty()) {
            return text;
        }
    }
    char buffer[64];
    // Covers 0x80040201 through 0x8004FFFF. For example, 0x80040205 gives "IDispatch error #5".
    if (value > 0x80040200u && value <= 0x80040200u + 65023u) {
        std::snprintf(buffer, sizeof buffer, "IDispatch error #%d",
                      static_cast<int>(value - 0x80040200u));
    } else {
        std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX",
                      static_cast<unsigned long>(value));
    }
    return buffer;
}

// Saves the thread's current handlers and capture before installing its own, so the destructor can
// restore them. Captures must therefore end in reverse order of creation, as scoped objects do.
ErrorCapture::ErrorCapture()
    : m_previous(t_capture), m_oldStructured(xmlStructuredError),
      m_oldStructuredContext(xmlStructuredErrorContext), m_oldGeneric(xmlGenericError),
      m_oldGenericContext(xmlGenericErrorContext)
{
    t_capture = this;
    xmlSetStructuredErrorFunc(this, &ErrorCapture::OnStructured);
    xmlSetGenericErrorFunc(this, &ErrorCapture::OnGeneric);
}

ErrorCapture::~ErrorCapture()
{
    xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
    xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
    t_capture = m_previous;
}

// Only trailing line breaks and blanks are trimmed; the separators between messages stay.
std::string ErrorCapture::AllMessages() const
{
    std::string text = m_messages;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The callbacks below run inside libxml2 and libxslt: no exception may cross them. A message
// that cannot be kept (memory ran out) is dropped; the failing call still reports its error.
void ErrorCapture::OnStructured(void* context, xmlErrorPtr error)
{
    try {
        Keep(static_cast<ErrorCapture*>(context), error);
    } catch (...) {
    }
}

// Warnings fall below XML_ERR_ERROR and are dropped. The first error's code, line and message are
// kept for the report, while every error message is appended to the full list.
void ErrorCapture::Keep(ErrorCapture* self, xmlErrorPtr error)
{
    if (self == nullptr || error == nullptr || error->level < XML_ERR_ERROR) {
        return;
    }
    std::string message = FromXmlChar(reinterpret_cast<const xmlChar*>(error->message));
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    if (!self->m_hasError) {
        self->m_hasError = true;
        self->m_code = error->code;
        self->m_line = error->line;
        self->m_firstMessage = message;
    }
    self->Append(message);
}

void ErrorCapture::OnGeneric(void* context, const char* format, ...)
{
    // va_end runs even when appending throws, because the catch sits inside the va_start/va_end
    // pair.
    va_list args;
    va_start(args, format);
    try {
        AppendGeneric(static_cast<ErrorCapture*>(context), format, args);
    } catch (...) {
    }
    va_end(args);
}

// The context argument is ignored: libxslt's handler is process-wide, so the calling thread's
// capture is taken from t_capture. With no capture on the thread, the message is dropped.
void ErrorCapture::OnXslt(void*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        AppendGeneric(t_capture, format, args);
    } catch (...) {
    }
    va_end(args);
}

void ErrorCapture::AppendGeneric(ErrorCapture* self, const char* format, va_list args)
{
    if (self == nullptr || format == nullptr) {
        return;
    }
    // vsnprintf truncates a longer message to 1023 bytes. The text is appended as formatted, with
    // no line break added.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    self->m_messages += buffer;
    self->m_hasGeneric = true;
}

void ErrorCapture::Append(const std::string& message)
{
    m_messages += message;
    m_messages += '\n';
}

} // namespace txml_detail

template <class Flavour> void TXmlBasic<Flavour>::ClearError()
{
    LastErrorText.clear();
    LastErrorCode = 0;
}

template <class Flavour> void TXmlBasic<Flavour>::SetError(int32_t code, const String& text)
{
    LastErrorCode = code;
    LastErrorText = text;
}

// Both flavours store the error; only the narrow flavour hands the text to the logger.
template <class Flavour> void TXmlBasic<Flavour>::Report(const String& text, int32_t code)
{
    LastErrorText = text;
    LastErrorCode = code;
    if constexpr (Flavour::kFullReports) {
        LogText(ToUtf8(text));
    }
}

template <class Flavour>
void TXmlBasic<Flavour>::ReportComError(int32_t code, const String& context,
                                        const std::string& description, const std::string& source)
{
    // Example: code TXML_E_FAIL, context "Save()" and no description or source give
    // "TXml::Save()error: code = 0x80004005, Unspecified error\n\nsource = null\ndescription =
    // null\n". No blank is put before "error".
    std::string text = "TXml::" + ToUtf8(context) + "error: code = 0x" + Hex8(code) + ", " +
                       CodeMessage(code) + "\n\nsource = " + (source.empty() ? "null" : source) +
                       "\ndescription = " + (description.empty() ? "null" : description) + "\n";
    Report(FromUtf8<String>(text), code);
}

template <class Flavour>
void TXmlBasic<Flavour>::ReportParseError(const ParseFailure* failure, const String& context)
{
    // Unlike ReportComError, a blank separates the context from "error".
    std::string text = "TXml::" + ToUtf8(context) + " error: ";
    int32_t code = TXML_E_FAIL;
    // Without a failure object, the code stays TXML_E_FAIL. With one, the code is the failure's
    // own code and the text names its line.
    if (failure != nullptr) {
        text += "code = 0x" + Hex8(failure->code) + ", at line " + std::to_string(failure->line) +
                "\n" + failure->reason + "\n";
        code = failure->code;
    } else {
        text += "error object is null";
    }
    Report(FromUtf8<String>(text), code);
}

// Each source file of TXml instantiates the members it defines.
template void TXmlBasic<TXmlNarrow>::ClearError();
template void TXmlBasic<TXmlWide>::ClearError();
template void TXmlBasic<TXmlNarrow>::SetError(int32_t, const std::string&);
template void TXmlBasic<TXmlWide>::SetError(int32_t, const std::u16string&);
template void TXmlBasic<TXmlNarrow>::Report(const std::string&, int32_t);
template void TXmlBasic<TXmlWide>::Report(const std::u16string&, int32_t);
template void TXmlBasic<TXmlNarrow>::ReportComError(int32_t, const std::string&, const std::string&,
                                                    const std::string&);
template void TXmlBasic<TXmlWide>::ReportComError(int32_t, const std::u16string&,
                                                  const std::string&, const std::string&);
template void TXmlBasic<TXmlNarrow>::ReportParseError(const ParseFailure*, const std::string&);
template void TXmlBasic<TXmlWide>::ReportParseError(const ParseFailure*, const std::u16string&);

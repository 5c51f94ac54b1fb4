// What the source files of TXml share: string conversions, error capture and reporting helpers,
// the one-time library set-up. Private to xml/.
#pragma once

#include "platform/Encoding.h"
#include "xml/TXml.h"
#include "xml/XmlHandles.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace txml_detail {

// ---------------------------------------------------------------------------------------------
// Strings: the narrow flavour is UTF-8 already (invalid sequences are replaced so that libxml2
// never sees malformed text); the wide flavour converts.

inline std::string ToUtf8(const std::string& text)
{
    // ASCII, as names and paths mostly are, is UTF-8 as it is.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    return WideToMb(MbToWide(text, CP_UTF8));
}

inline std::string ToUtf8(const std::u16string& text)
{
    return WideToMb(text);
}

// By value, so that a text made for the result is moved, not copied, in the narrow flavour.
template <class String> String FromUtf8(std::string text);

template <> inline std::string FromUtf8<std::string>(std::string text)
{
    return text;
}

template <> inline std::u16string FromUtf8<std::u16string>(std::string text)
{
    return MbToWide(text, CP_UTF8);
}

inline const xmlChar* X(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

inline std::string FromXmlChar(const xmlChar* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// ---------------------------------------------------------------------------------------------
// Errors and the library set-up (TXmlErrors.cpp, TXmlXslt.cpp).

/// The code as 8 upper-case hexadecimal digits.
std::string Hex8(int32_t code);

/// Message of a failure code, as the system's message table gives it.
std::string CodeMessage(int32_t code);

/// Hands a text to the logger of the narrow flavour (see SetXmlLogger).
void LogText(const std::string& text);

/// Initialises libxml2 and libxslt once per process: the parser, libxslt's error handler and
/// the style-sheet security defaults that also govern xsl:import and xsl:include while a style
/// sheet is compiled.
void InitialiseLibraries();

/// Security preferences that forbid style sheets to read or write files, create directories
/// or use the network. The caller owns them.
xsltSecurityPrefs* ForbiddingPrefs();

/// Collects the errors libxml2 and libxslt report while it lives. libxml2 keeps its error
/// handlers per thread, so each operation installs its own for its duration; libxslt's
/// compile-time handler is process-wide and forwards to the capture of the calling thread.
class ErrorCapture
{
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    bool HasError() const { return m_hasError; }
    bool HasAnyMessage() const { return m_hasError || m_hasGeneric; }
    int Code() const { return m_code; }
    int Line() const { return m_line; }
    const std::string& FirstMessage() const { return m_firstMessage; }
    /// Every message, one per line, for descriptions of failures.
    std::string AllMessages() const;

    /// libxml2's and libxslt's error callbacks; they let no exception through.
    static void OnStructured(void* context, xmlErrorPtr error);
    static void OnGeneric(void* context, const char* format, ...);
    static void OnXslt(void* context, const char* format, ...);

private:
    void Append(const std::string& message);
    // A structured error, for the capture self (none: dropped).
    static void Keep(ErrorCapture* self, xmlErrorPtr error);
    // A message of the generic handlers, formatted, for the capture self (none: dropped).
    static void AppendGeneric(ErrorCapture* self, const char* format, va_list args);

    ErrorCapture* m_previous;
    xmlStructuredErrorFunc m_oldStructured;
    void* m_oldStructuredContext;
    xmlGenericErrorFunc m_oldGeneric;
    void* m_oldGenericContext;
    bool m_hasError = false;
    bool m_hasGeneric = false;
    int m_code = 0;
    int m_line = 0;
    std::string m_firstMessage;
    std::string m_messages;
};

} // namespace txml_detail

/// A parse failure as ReportParseError writes it.
template <class Flavour> struct TXmlBasic<Flavour>::ParseFailure
{
    int32_t code = 0;
    int line = 0;
    std::string reason;
};

// printf-style formatting of catalogue texts with checked arguments.
//
// Catalogue texts are formats chosen at run time, so the compiler cannot match them against the
// arguments. FormatPrintf walks the format itself and takes one argument per conversion; a
// missing argument or one of the wrong kind formats as the empty text (numbers: nothing), so a
// text with more placeholders than arguments never reads past them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace quendel {

// Spelled with the type traits rather than the <concepts> header, which moc cannot read: every
// Q_OBJECT source that includes this header would otherwise need to hide it from moc.
template <typename T>
concept FormatSignedInteger = std::is_integral_v<T> && std::is_signed_v<T>;
template <typename T>
concept FormatUnsignedInteger = std::is_integral_v<T> && std::is_unsigned_v<T>;

/// One argument of FormatPrintf: an integer, a floating-point number or a text.
class TFormatArg
{
public:
    enum class Kind
    {
        Signed,
        Unsigned,
        Double,
        Text
    };

    template <FormatSignedInteger T> TFormatArg(T v) : m_kind(Kind::Signed), m_signed(v) {}
    template <FormatUnsignedInteger T> TFormatArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v) {}
    TFormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    TFormatArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "") {}
    TFormatArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}
    TFormatArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}

    Kind GetKind() const { return m_kind; }
    std::int64_t Signed() const { return m_signed; }
    std::uint64_t Unsigned() const { return m_unsigned; }
    double Double() const { return m_double; }
    std::string_view Text() const { return m_text; }

private:
    Kind m_kind;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_double = 0;
    std::string_view m_text; // refers to the caller's text for the duration of the call
};

/// Formats `format` printf-style (flags, width, precision and length modifiers of the usual
/// conversions d i u x X o c s f e g p %). Integers convert between signed and unsigned as printf
/// would; a text given for a number or a number given for %s formats as the empty text.
std::string FormatPrintf(std::string_view format, std::span<const TFormatArg> args);

inline std::string FormatPrintf(std::string_view format, std::initializer_list<TFormatArg> args)
{
    return FormatPrintf(format, std::span<const TFormatArg>(args.begin(), args.size()));
}

/// Cuts `text` to at most `maxBytes` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t maxBytes);

} // namespace quendel

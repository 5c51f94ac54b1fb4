/*
 * Formats a format chosen at run time against a checked argument list. FormatPrintf walks the
 * format and rebuilds each conversion's flags, width and precision into a spec. It takes one
 * argument per conversion and per '*', and passes the spec with a value of one fixed C type to
 * AppendFormatted, which runs snprintf. Integer length modifiers never reach snprintf: SignedValue
 * and UnsignedValue apply them by cutting the 64-bit value, and the spec always ends in ll.
 */
#include "plugin/common/FormatArgs.h"

#include <cstdio>

namespace quendel {

namespace {

// Only Char, Short and None change a value; the others keep all 64 bits, and LongDouble is dropped
// because floats are passed as double.
enum class Length
{
    None,
    Char,
    Short,
    Long,
    LongLong,
    Size,
    Max,
    Ptrdiff,
    LongDouble
};

// snprintf of one conversion into `out`; `spec` is a complete printf conversion.
template <typename T> void AppendFormatted(std::string& out, const std::string& spec, T value)
{
    // n is the full length snprintf wanted, so n of 128 or more means the text was cut; it is
    // formatted again into n + 1 bytes, the extra one for the terminator, and trimmed to n. For
    // example a width of 200 gives a 201-byte buffer and 200 appended bytes.
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

// The value of a signed conversion after the length modifier, as printf would take it.
long long SignedValue(const TFormatArg& arg, Length length)
{
    // Either kind is read as 64 bits and cut to the modifier's width by wrapping: %d given the
    // unsigned 4294967295 casts to int and prints -1, and %hhd given 300 prints 44.
    long long v = arg.GetKind() == TFormatArg::Kind::Signed
                      ? static_cast<long long>(arg.Signed())
                      : static_cast<long long>(arg.Unsigned());
    switch (length) {
    case Length::Char:
        return static_cast<signed char>(v);
    case Length::Short:
        return static_cast<short>(v);
    case Length::None:
        return static_cast<int>(v);
    default:
        return v;
    }
}

unsigned long long UnsignedValue(const TFormatArg& arg, Length length)
{
    // Signed values wrap to unsigned before the cut, so %u given -1 prints 4294967295 and %hhu
    // given -1 prints 255.
    unsigned long long v = arg.GetKind() == TFormatArg::Kind::Signed
                               ? static_cast<unsigned long long>(arg.Signed())
                               : static_cast<unsigned long long>(arg.Unsigned());
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(v);
    case Length::Short:
        return static_cast<unsigned short>(v);
    case Length::None:
        return static_cast<unsigned int>(v);
    default:
        return v;
    }
}

bool IsInteger(const TFormatArg& arg)
{
    return arg.GetKind() == TFormatArg::Kind::Signed || arg.GetKind() == TFormatArg::Kind::Unsigned;
}

} // namespace

std::string FormatPrintf(std::string_view format, std::span<const TFormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0; // next argument
    // Hands out arguments in order and null once they run out, so a format with more conversions
    // than arguments never indexes past the span.
    const auto take = [&]() -> const TFormatArg* {
        return next < args.size() ? &args[next++] : nullptr;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string spec = "%";
        while (i < format.size() &&
               std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            spec += format[i++];
        // Width and precision; '*' takes an integer argument.
        for (int part = 0; part < 2; ++part) {
            // Pass 0 reads the width and pass 1 the precision, which exists only after a '.'. A
            // '*' consumes an argument and writes its value into the spec, or 0 when it is missing
            // or not an integer. A negative precision becomes 0, while a negative width stays and
            // snprintf reads its '-' as the left-justify flag.
            if (part == 1) {
                if (i >= format.size() || format[i] != '.')
                    break;
                spec += format[i++];
            }
            if (i < format.size() && format[i] == '*') {
                ++i;
                const TFormatArg* a = take();
                long long v = (a && IsInteger(*a)) ? SignedValue(*a, Length::None) : 0;
                if (part == 1 && v < 0)
                    v = 0;
                spec += std::to_string(v);
            } else {
                while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                    spec += format[i++];
            }
        }
        // Modifiers are consumed but kept out of the spec; integer conversions below always append
        // ll.
        Length length = Length::None;
        if (i < format.size()) {
            switch (format[i]) {
            case 'h':
                ++i;
                length = Length::Short;
                if (i < format.size() && format[i] == 'h') {
                    ++i;
                    length = Length::Char;
                }
                break;
            case 'l':
                ++i;
                length = Length::Long;
                if (i < format.size() && format[i] == 'l') {
                    ++i;
                    length = Length::LongLong;
                }
                break;
            case 'z':
                ++i;
                length = Length::Size;
                break;
            case 'j':
                ++i;
                length = Length::Max;
                break;
            case 't':
                ++i;
                length = Length::Ptrdiff;
                break;
            case 'L':
                ++i;
                length = Length::LongDouble;
                break;
            default:
                break;
            }
        }
        // A format ending inside a conversion, such as "abc%-5", is copied from start; any '*'
        // arguments already taken stay taken.
        if (i >= format.size()) {
            out.append(format.substr(start)); // an unfinished conversion stays as written
            break;
        }
        const char conv = format[i++];
        switch (conv) {
        case 'd':
        case 'i': {
            const TFormatArg* a = take();
            if (a && IsInteger(*a))
                AppendFormatted(out, spec + "lld", SignedValue(*a, length));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const TFormatArg* a = take();
            if (a && IsInteger(*a))
                AppendFormatted(out, spec + "ll" + conv, UnsignedValue(*a, length));
            break;
        }
        case 'c': {
            const TFormatArg* a = take();
            // The character is the low byte of the value, widened to int as %c expects.
            if (a && IsInteger(*a))
                AppendFormatted(out, spec + 'c', static_cast<int>(SignedValue(*a, Length::Char)));
            break;
        }
        case 's': {
            const TFormatArg* a = take();
            if (a && a->GetKind() == TFormatArg::Kind::Text) {
                // Copied because the argument's view need not be terminated, and snprintf reads up
                // to a terminator.
                const std::string text(a->Text());
                AppendFormatted(out, spec + 's', text.c_str());
            } else {
                // An empty text still honours the width, so "%3s" without a text argument gives
                // three spaces.
                AppendFormatted(out, spec + 's', "");
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const TFormatArg* a = take();
            if (!a || a->GetKind() == TFormatArg::Kind::Text)
                break;
            double v = a->GetKind() == TFormatArg::Kind::Double ? a->Double()
                       : a->GetKind() == TFormatArg::Kind::Signed
                           ? static_cast<double>(a->Signed())
                           : static_cast<double>(a->Unsigned());
            AppendFormatted(out, spec + conv, v);
            break;
        }
        default:
            // %n, %p and unknown conversions are not honoured: they stay as written.
            out.append(format.substr(start, i - start));
            break;
        }
    }
    return out;
}

std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // For example "aé" is the bytes 61 C3 A9; with maxBytes 2, text[2] is the continuation byte
    // A9, so cut backs up to 1 and the result is "a".
    std::size_t cut = maxBytes;
    // Back up to the start of the sequence that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

} // namespace quendel

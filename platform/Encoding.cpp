/*
 * Converts between UTF-8 and UTF-16 one code point at a time. DecodeUtf8 reads one UTF-8 sequence,
 * and MbToWide splits values above U+FFFF into surrogate pairs. WideToMb joins surrogate pairs
 * back together, and AppendUtf8 encodes each value. Both directions turn malformed input into
 * U+FFFD, so their output is always well formed.
 */
#include "platform/Encoding.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input (overlong forms, surrogates,
// values above U+10FFFF, truncated sequences) yields U+FFFD for the longest invalid prefix.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; 0xF5 to
    // 0xFF would lead past U+10FFFF. A stray continuation byte (0x80 to 0xBF) falls to the else
    // branch and gives one U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    std::size_t k = 1;
    for (; k < length; ++k) {
        // The first byte that is not a continuation byte is not consumed, so it is decoded next:
        // E2 82 41 gives U+FFFD for two bytes, then 'A'.
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
            break;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (k < length) {
        i += k;
        return kReplacement;
    }
    // A complete sequence is consumed even when its value is rejected. ED A0 80 builds 0xD800, a
    // surrogate, and gives one U+FFFD for all three bytes; E0 80 80 builds 0, below the minimum
    // 0x800.
    i += length;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

// Its callers pass at most 0x10FFFF, so four bytes are enough.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string MbToWide(std::string_view text, unsigned codePage)
{
    std::u16string out;
    // Any other code page gives an empty text rather than a guessed decoding.
    if (codePage != CP_ACP && codePage != CP_UTF8) {
        return out;
    }
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence yields two), so this
    // reserve covers the whole output.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = DecodeUtf8(text, i);
        // For example, U+1F600: v = 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low
        // unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string WideToMb(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600, and the low unit is skipped.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

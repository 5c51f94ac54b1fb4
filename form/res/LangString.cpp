/*
 * Resolves string-table identifiers and expands printf-style formats. FindEntry binary-searches
 * StringTableEntries, so the table must be sorted by ascending id. LoadLangString offsets the
 * Czech id by 100 per language, and the language is kept in one process-wide variable. FormatText
 * copies the format text; for each recognised % conversion it parses flags, width and length
 * letters, takes the next argument and appends Convert's padded result.
 */
#include "form/res/LangString.h"

#include "form/res/StringTable.h"

#include <algorithm>

namespace ostrel {

namespace {

int g_guiLanguage = kGuiCzech;

// lower_bound finds the first entry whose id is not below the key; a different id there means the
// key is absent.
const StringEntry* FindEntry(int id)
{
    const auto entries = StringTableEntries();
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const StringEntry& e, int key) { return e.id < key; });
    if (it == entries.end() || it->id != id) {
        return nullptr;
    }
    return &*it;
}

// One conversion of a printf format: flags, width and the conversion letter.
struct Spec
{
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    int width = 0;
    QChar conversion;
};

// Width only pads and never cuts. Left alignment wins over zero padding, and the zeros go after a
// sign: "-5" with %04d gives "-005".
QString Pad(QString text, const Spec& spec, bool numeric)
{
    if (text.size() >= spec.width) {
        return text;
    }
    const qsizetype missing = spec.width - text.size();
    if (spec.leftAlign) {
        return text + QString(missing, u' ');
    }
    if (spec.zeroPad && numeric) {
        const bool signed_ = text.startsWith(u'-') || text.startsWith(u'+');
        text.insert(signed_ ? 1 : 0, QString(missing, u'0'));
        return text;
    }
    return QString(missing, u' ') + text;
}

QString Convert(const Spec& spec, const LangArg* arg)
{
    const QChar c = spec.conversion;
    if (c == u's') {
        QString text;
        if (arg) {
            text = arg->IsText() ? arg->Text() : QString::number(arg->Number());
        }
        return Pad(text, spec, false);
    }
    long long number = 0;
    if (arg) {
        number = arg->IsText() ? arg->Text().trimmed().toLongLong() : arg->Number();
    }
    QString text;
    if (c == u'u') {
        // The value is narrowed to unsigned for %u, so -1 prints UINT_MAX, and to int for %d and
        // %i.
        text = QString::number(static_cast<unsigned long long>(static_cast<unsigned>(number)));
    } else {
        text = QString::number(static_cast<int>(number));
        if (spec.plusSign && number >= 0) {
            text.prepend(u'+');
        }
    }
    return Pad(text, spec, true);
}

} // namespace

int GuiLanguage()
{
    return g_guiLanguage;
}

void SetGuiLanguage(int language)
{
    // An out-of-range value leaves the previous language in place.
    if (language >= kGuiCzech && language <= kGuiSlovak) {
        g_guiLanguage = language;
    }
}

QString LoadResString(int id)
{
    const StringEntry* entry = FindEntry(id);
    return entry ? QString::fromUtf16(entry->text) : QString();
}

bool HasResString(int id)
{
    return FindEntry(id) != nullptr;
}

QString LoadLangString(int id)
{
    // Identifier 1000 in Slovak loads entry 1200.
    return LoadResString(id + 100 * GuiLanguage());
}

QString FormatText(const QString& format, std::initializer_list<LangArg> args)
{
    QString out;
    auto next = args.begin();
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = format.at(i);
        if (ch != u'%') {
            out += ch;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Spec spec;
        qsizetype j = i + 1;
        for (; j < n; ++j) {
            const QChar f = format.at(j);
            if (f == u'-') {
                spec.leftAlign = true;
            } else if (f == u'0') {
                spec.zeroPad = true;
            } else if (f == u'+') {
                spec.plusSign = true;
            } else if (f != u' ' && f != u'#') {
                break;
            }
        }
        for (; j < n && format.at(j).isDigit(); ++j) {
            // The width is capped so that a long run of digits cannot overflow int.
            spec.width = std::min(spec.width * 10 + format.at(j).digitValue(), kMaxFormattedLength);
        }
        // Length letters are skipped, so %ls and %ld act as %s and %d.
        while (j < n && (format.at(j) == u'l' || format.at(j) == u'h')) {
            ++j;
        }
        // Only the '%' is copied here. The loop then resumes after it, so "%x" comes out as "%x"
        // and no argument is used.
        if (j >= n || QStringView(u"sdiu").indexOf(format.at(j)) < 0) {
            // Not a conversion this formatter knows: keep the text as written.
            out += ch;
            continue;
        }
        spec.conversion = format.at(j);
        // Arguments are taken in order. Extras are ignored, and a missing one reaches Convert as
        // null, giving empty text or 0.
        const LangArg* arg = next != args.end() ? next++ : nullptr;
        out += Convert(spec, arg);
        // Jumps to the conversion letter; the loop's increment then steps past it.
        i = j;
        if (out.size() >= kMaxFormattedLength) {
            break;
        }
    }
    // The loop can overshoot by one conversion, so the result is cut back to the limit.
    if (out.size() > kMaxFormattedLength) {
        out.truncate(kMaxFormattedLength);
        if (out.back().isHighSurrogate()) {
            out.chop(1); // never leave half of a surrogate pair
        }
    }
    return out;
}

QString FormatLangString(int id, std::initializer_list<LangArg> args)
{
    return FormatText(LoadLangString(id), args);
}

} // namespace ostrel

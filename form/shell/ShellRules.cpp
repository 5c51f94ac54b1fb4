#include "form/shell/ShellRules.h"

#include "version.h"

#include <QFileInfo>
#include <QStringList>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <iterator>

namespace ostrel {

namespace {

// The decimal number at the start of `text` (digits only; 0 when there are none).
int LeadingNumber(QStringView text)
{
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 100000)
            break;
    }
    return value;
}

// The zoom scale of the page, the steps a browser offers.
constexpr double kZoomFactors[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25,
                                   1.5,  1.75, 2.0, 2.5,  3.0,  4.0, 5.0};

} // namespace

QRect MainFrameGeometry(const QSize& desktop)
{
    const int w = desktop.width();
    const int h = desktop.height();
    return QRect(w / 10, h / 10, w - 2 * (w / 10), h - 2 * (h / 10));
}

bool BrowserVersionTooOld(const QString& version)
{
    if (version.size() <= 2)
        return false;
    const qsizetype dot = version.indexOf(u'.');
    if (dot < 0)
        return false;
    const int major = LeadingNumber(QStringView(version).left(dot));
    const int minor = LeadingNumber(QStringView(version).mid(dot + 1));
    return major < 5 || (major == 5 && minor < 5);
}

QString BrowserVersionText()
{
    return QString::fromLatin1(qWebEngineChromiumVersion());
}

QString TitleWithVersion(const QString& title)
{
    return title + QStringLiteral(" v") + QStringLiteral(OSTREL_VERSION_STRING);
}

QString ProposedRequestFileName(const QDateTime& localTime)
{
    return localTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_req.xml");
}

QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Qt reads the patterns from the parentheses: keep the description's words and put the
        // pair's own pattern list there.
        QString description = parts[i];
        const qsizetype paren = description.indexOf(u'(');
        if (paren >= 0)
            description.truncate(paren);
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        filters << description.trimmed() + QStringLiteral(" (") + patterns + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

QString ProgramCaption(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString TextWithShortcut(const QString& text, const QString& key)
{
    return key.isEmpty() ? text : text + QStringLiteral(" (") + key + u')';
}

double NextZoomFactor(double current, int steps)
{
    // The factor stands between two steps or on one (within rounding); a step goes to the next
    // one beyond it.
    constexpr double kSame = 0.001;
    if (steps > 0) {
        for (const double factor : kZoomFactors) {
            if (factor > current + kSame)
                return factor;
        }
    } else if (steps < 0) {
        for (auto it = std::rbegin(kZoomFactors); it != std::rend(kZoomFactors); ++it) {
            if (*it < current - kSame)
                return *it;
        }
    }
    return current;
}

} // namespace ostrel

/*
 * Converts page names between their language-neutral and localised forms and cuts the last segment
 * off URL text. For one language the two conversions undo each other: localising puts "_" + code +
 * "." in place of the last dot, and neutralising puts a dot back in place of the last such marker.
 * The one-argument forms use the process's GUI language.
 */
#include "form/shell/PageNames.h"

#include "form/res/LangString.h"

namespace ostrel {

QString PageLanguageCode(int guiLanguage)
{
    switch (guiLanguage) {
    case kGuiEnglish:
        return QStringLiteral("en");
    case kGuiSlovak:
        return QStringLiteral("sk");
    default:
        // Any language other than English or Slovak, including unknown values, gives the Czech
        // pages.
        return QStringLiteral("cs");
    }
}

QString LocalisePageName(const QString& name, int guiLanguage)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return name;
    QString result = name;
    result.replace(dot, 1, u'_' + PageLanguageCode(guiLanguage) + u'.');
    return result;
}

QString LocalisePageName(const QString& name)
{
    return LocalisePageName(name, GuiLanguage());
}

QString NeutralPageName(const QString& name, int guiLanguage)
{
    // Only the marker of the given language is removed: "data_en.htm" under Czech looks for "_cs."
    // and stays unchanged.
    const QString marker = u'_' + PageLanguageCode(guiLanguage) + u'.';
    const qsizetype at = name.lastIndexOf(marker);
    if (at < 0)
        return name;
    QString result = name;
    result.replace(at, marker.size(), QStringLiteral("."));
    return result;
}

QString NeutralPageName(const QString& name)
{
    return NeutralPageName(name, GuiLanguage());
}

QString PageUrlText(const QString& programPath, const QString& localisedName)
{
    return QStringLiteral("res://") + programPath + u'/' + localisedName;
}

QString LastSegmentWithSlash(const QString& url)
{
    const qsizetype slash = url.lastIndexOf(u'/');
    return slash < 0 ? QString() : url.mid(slash);
}

QString LastSegment(const QString& url)
{
    const qsizetype slash = url.lastIndexOf(u'/');
    return slash < 0 ? url : url.mid(slash + 1);
}

} // namespace ostrel

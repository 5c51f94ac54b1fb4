#include "form/shell/ClassWords.h"

namespace ostrel {

namespace {

const QString kMandatory = QStringLiteral("mandatory");
const QString kOptional = QStringLiteral("optional");
const QString kHiddenItem = QStringLiteral("hidden_item");

// Makes the class say `wanted`: nothing when it already contains it, else every `other`
// replaced by `wanted`, or `wanted` appended after a blank.
std::optional<QString> SwitchWord(const QString& className, const QString& wanted,
                                  const QString& other)
{
    if (className.contains(wanted))
        return std::nullopt;
    QString result = className;
    if (result.contains(other))
        result.replace(other, wanted);
    else
        result += u' ' + wanted;
    return result;
}

} // namespace

std::optional<QString> HiddenItemClass(const QString& className, bool hide)
{
    const bool has = className.contains(kHiddenItem);
    if (hide == has)
        return std::nullopt;
    if (hide)
        return className + u' ' + kHiddenItem;
    QString result = className;
    result.remove(kHiddenItem);
    return result;
}

std::optional<QString> OptionalClass(const QString& className)
{
    return SwitchWord(className, kOptional, kMandatory);
}

std::optional<QString> MandatoryClass(const QString& className)
{
    return SwitchWord(className, kMandatory, kOptional);
}

} // namespace ostrel

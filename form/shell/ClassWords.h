// The class words that make a page element mandatory, optional or hidden. The page's style
// sheet and scripts give them their meaning; here they are plain, case-sensitive substrings of
// the element's class name. Each function returns the new class name, or nothing when the class
// name already says what was asked and no write is needed.
#pragma once

#include <QString>

#include <optional>

namespace ostrel {

/// Adds " hidden_item" (hide) or removes every "hidden_item" (show; the blank before it stays).
std::optional<QString> HiddenItemClass(const QString& className, bool hide);
/// Replaces every "mandatory" with "optional", or appends " optional".
std::optional<QString> OptionalClass(const QString& className);
/// Replaces every "optional" with "mandatory", or appends " mandatory".
std::optional<QString> MandatoryClass(const QString& className);

} // namespace ostrel

// Checks of entered values: one routine driven by check flags, telling the operator through a
// message box why a value was refused.
#pragma once

#include <QString>

#include <cstdint>

namespace ostrel {

// Check flags (bits; several may be combined).
inline constexpr uint32_t CHECK_MANDATORY = 0x2;
inline constexpr uint32_t CHECK_NUMBER = 0x4;
inline constexpr uint32_t CHECK_BIRTH_NUMBER_OR_DATE = 0x10;
inline constexpr uint32_t CHECK_FILE_EXISTS = 0x20;
inline constexpr uint32_t CHECK_COUNTRY_CODE = 0x40;
inline constexpr uint32_t CHECK_NUMBER_FORMAT = 0x80;
inline constexpr uint32_t CHECK_DATE = 0x100;
inline constexpr uint32_t CHECK_BIRTH_NUMBER = 0x200;
inline constexpr uint32_t CHECK_EXACT_LENGTH = 0x400;
inline constexpr uint32_t CHECK_WARN_ONLY = 0x800;
inline constexpr uint32_t CHECK_UNSIGNED_NUMBER = 0x1000;
inline constexpr uint32_t CHECK_DATE_TIME = 0x2000;
inline constexpr uint32_t CHECK_MAX_LENGTH = 0x4000;
inline constexpr uint32_t CHECK_LENGTH_RANGE = 0x8000;
inline constexpr uint32_t CHECK_PHONE = 0x10000;
inline constexpr uint32_t CHECK_PRINTABLE = 0x20000;
inline constexpr uint32_t CHECK_REVOCATION_PASSWORD = 0x40000;
inline constexpr uint32_t CHECK_ALPHANUMERIC = 0x80000;

/// Checks `value` (trimmed of white space first) with the checks that `flags` select, in a
/// fixed order, stopping at the first failure. A failure is shown with ShowWarning, naming the
/// field by the label loaded from `labelId` (Czech identifier); with CHECK_WARN_ONLY the
/// operator is asked whether to continue instead. `limit` is the length limit, or for
/// CHECK_LENGTH_RANGE the minimum in its low and the maximum in its high 16 bits.
/// Returns 1 when the value passes (or the operator chose to continue), 0 otherwise.
int CheckValue(QString value, int labelId, uint32_t flags, uint32_t limit);

/// A Czech or Slovak birth number: 9 or 10 digits (no "/" or blanks) with a valid month
/// (1-12, or 51-62 for women) and day; 10 digits also pass the modulo-11 rule.
bool IsValidBirthNumber(const QString& digits);

/// A date day.month.year (two-digit years 0-20 are 2000-2020, 21-99 are 1921-1999; otherwise
/// 1900-2200). When valid and `normalised` is given, it receives "dd.mm.yyyy".
bool IsValidDate(const QString& text, QString* normalised = nullptr);

/// A time hours:minutes[:seconds] with hours 0-23 and minutes and seconds 0-59. When valid and
/// `normalised` is given, it receives "hh:mm:ss".
bool IsValidTime(const QString& text, QString* normalised = nullptr);

} // namespace ostrel

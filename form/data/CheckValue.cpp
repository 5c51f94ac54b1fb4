/*
 * Validates one form value against a set of CHECK_ flags and tells the operator about the first
 * refusal. CheckValue trims the value and handles the empty case itself. Otherwise it runs
 * FirstFailure, whose checks run in a fixed order and stop at the first failure. Refuse then
 * either shows a warning or, with CHECK_WARN_ONLY, asks whether to continue. The public date, time
 * and birth-number tests can also return normalised text, and all parsing here accepts only ASCII
 * digits.
 */
#include "form/data/CheckValue.h"

#include "form/data/MessageBoxes.h"
#include "form/res/LangString.h"
#include "form/res/StringTable.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace ostrel {

namespace {

// February has 28 days here; IsValidDay raises it to 29 in leap years.
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Number parts are capped so that an absurdly long run of digits cannot overflow; every cap
// lies far beyond the largest value any rule accepts.
constexpr long long kNumberCap = 1000000000000LL;

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsAllDigits(QStringView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar ch : text) {
        if (!IsAsciiDigit(ch)) {
            return false;
        }
    }
    return true;
}

// Decimal value of a run of digits, saturating at `cap`.
long long DigitsValue(QStringView digits, long long cap = kNumberCap)
{
    long long value = 0;
    for (const QChar ch : digits) {
        value = value * 10 + (ch.unicode() - u'0');
        // Checked after every digit, so the value stops growing at once: with cap 100, "12345"
        // returns 100 after its third digit.
        if (value >= cap) {
            return cap;
        }
    }
    return value;
}

bool IsLeapYear(int year)
{
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValidDay(int day, int month, int year)
{
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    int days = kDaysInMonth[month - 1];
    if (month == 2 && IsLeapYear(year)) {
        days = 29;
    }
    return day <= days;
}

QString WithoutSlashesAndBlanks(QString text)
{
    text.remove(u'/');
    text.remove(u' ');
    return text;
}

// Accepts plain decimal digits, or a hexadecimal form whose only X is the second character after a
// leading 0: "0X1F" passes, "1F" and "X0" fail, and an empty string passes.
bool IsNumberFormat(const QString& upper)
{
    for (const QChar ch : upper) {
        if (!IsAsciiDigit(ch) && !(ch >= u'A' && ch <= u'F') && ch != u'X') {
            return false;
        }
    }
    const qsizetype xCount = upper.count(u'X');
    if (xCount > 0) {
        return xCount == 1 && upper.startsWith(u"0X");
    }
    for (const QChar ch : upper) {
        if (ch >= u'A' && ch <= u'F') {
            return false;
        }
    }
    return true;
}

bool IsUnsignedNumber(const QString& upper)
{
    if (!IsNumberFormat(upper)) {
        return false;
    }
    // The hexadecimal form may have at most 10 characters, i.e. "0X" and eight digits.
    if (upper.contains(u'X')) {
        return upper.size() <= 10;
    }
    // Converted to a signed 32-bit number (saturating) and written back, the text must come
    // out the same: no leading zeros and nothing above 2147483647.
    const long long value = DigitsValue(upper, 2147483647LL);
    // "007" comes back as "7" and fails; "3000000000" saturates to 2147483647 and fails; an empty
    // string gives "0" and fails.
    return QString::number(value) == upper;
}

bool IsPhoneNumber(const QString& value, bool* czechOrSlovak)
{
    *czechOrSlovak = value.startsWith(u"+420") || value.startsWith(u"+421");
    const qsizetype length = value.size();
    // Czech and Slovak numbers need "+" and exactly 12 digits, e.g. "+420123456789"; any other
    // number needs "+" and 1 to 15 digits.
    if (*czechOrSlovak) {
        return length == 13 && IsAllDigits(QStringView(value).mid(1));
    }
    return length >= 2 && length <= 16 && value.startsWith(u'+') &&
           IsAllDigits(QStringView(value).mid(1));
}

bool IsPrintable(const QString& value)
{
    static const QString kAllowed = QStringLiteral(" '()+,-./:?");
    for (const QChar ch : value) {
        // Only ASCII letters pass here, whereas IsAlphanumeric uses QChar::isLetterOrNumber and so
        // accepts accented and other Unicode letters and digits.
        const bool letter = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
        if (!letter && !IsAsciiDigit(ch) && !kAllowed.contains(ch)) {
            return false;
        }
    }
    return true;
}

bool IsAlphanumeric(const QString& value)
{
    for (const QChar ch : value) {
        if (!ch.isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

// The checks for a non-empty value, in their fixed order; the message of the first failure.
std::optional<QString> FirstFailure(const QString& value, const QString& label, uint32_t flags,
                                    uint32_t limit)
{
    const qsizetype length = value.size();
    // The limit packs two 16-bit bounds for CHECK_LENGTH_RANGE: 0x00400004 means minimum 4,
    // maximum 64. CHECK_EXACT_LENGTH and CHECK_MAX_LENGTH use the whole value.
    const int minimum = static_cast<int>(limit & 0xFFFF);
    const int maximum = static_cast<int>(limit >> 16);

    if (flags & CHECK_BIRTH_NUMBER_OR_DATE) {
        // Slashes and blanks are stripped, so "900101/1234" is tested as "9001011234"; the date
        // test receives the same stripped text.
        const QString copy = WithoutSlashesAndBlanks(value);
        if (!IsValidBirthNumber(copy) && !IsValidDate(copy)) {
            return FormatLangString(IDS_BIRTH_NUMBER_OR_DATE, {label});
        }
    }
    if ((flags & CHECK_BIRTH_NUMBER) && !IsValidBirthNumber(WithoutSlashesAndBlanks(value))) {
        return FormatLangString(IDS_BAD_ITEM, {label});
    }
    if (flags & CHECK_NUMBER) {
        QString copy = value;
        copy.remove(u' ');
        // Blanks inside a number are allowed: "12 345" passes.
        if (!copy.isEmpty() && !IsAllDigits(copy)) {
            return FormatLangString(IDS_NOT_A_NUMBER, {label});
        }
    }
    if ((flags & CHECK_NUMBER_FORMAT) && !IsNumberFormat(value.toUpper())) {
        return FormatLangString(IDS_BAD_NUMBER_FORMAT, {label});
    }
    if ((flags & CHECK_UNSIGNED_NUMBER) && !IsUnsignedNumber(value.toUpper())) {
        return FormatLangString(IDS_BAD_UNSIGNED_NUMBER, {label});
    }
    if ((flags & CHECK_FILE_EXISTS) && !QFileInfo::exists(value)) {
        return FormatLangString(IDS_FILE_NOT_FOUND, {label});
    }
    if ((flags & CHECK_COUNTRY_CODE) && length != 2) {
        return FormatLangString(IDS_BAD_COUNTRY_CODE, {label});
    }
    if ((flags & CHECK_DATE) && !IsValidDate(value)) {
        return FormatLangString(IDS_BAD_DATE, {label});
    }
    if (flags & CHECK_DATE_TIME) {
        const qsizetype blank = value.indexOf(u' ');
        // Date and time are split at the first blank, e.g. "1.1.1990 12:30".
        if (blank < 0 || !IsValidDate(value.left(blank)) || !IsValidTime(value.mid(blank + 1))) {
            return FormatLangString(IDS_BAD_DATE_TIME, {label});
        }
    }
    if ((flags & CHECK_EXACT_LENGTH) && length != static_cast<qsizetype>(limit)) {
        return FormatLangString(IDS_BAD_EXACT_LENGTH, {label, limit});
    }
    if ((flags & CHECK_MAX_LENGTH) && length > static_cast<qsizetype>(limit)) {
        return FormatLangString(IDS_BAD_MAX_LENGTH, {label, limit});
    }
    if ((flags & CHECK_LENGTH_RANGE) && (length < minimum || length > maximum)) {
        return FormatLangString(IDS_BAD_LENGTH_RANGE, {label, minimum, maximum});
    }
    if (flags & CHECK_PHONE) {
        bool czechOrSlovak = false;
        if (!IsPhoneNumber(value, &czechOrSlovak)) {
            // This message quotes the value itself rather than the field's label.
            return FormatLangString(czechOrSlovak ? IDS_BAD_PHONE_CZ_SK : IDS_BAD_PHONE, {value});
        }
    }
    if ((flags & CHECK_PRINTABLE) && !IsPrintable(value)) {
        return FormatLangString(IDS_BAD_CHARACTERS, {label});
    }
    if ((flags & CHECK_REVOCATION_PASSWORD) &&
        (length < 4 || length > 64 || !IsAlphanumeric(value))) {
        // A revocation password needs 4 to 64 letters or digits; its message names no field.
        return FormatLangString(IDS_BAD_REVOKE_PASSWD);
    }
    if ((flags & CHECK_ALPHANUMERIC) && !IsAlphanumeric(value)) {
        return FormatLangString(IDS_NOT_ALPHANUMERIC, {label});
    }
    return std::nullopt;
}

// A refused value: with CHECK_WARN_ONLY the operator decides, otherwise the value fails.
int Refuse(const QString& message, uint32_t flags)
{
    // Returns 1 only when the operator answers yes; cancel and no both refuse the value.
    if (flags & CHECK_WARN_ONLY) {
        const QString question = message + u'\n' + LoadLangString(IDS_CONTINUE_ANYWAY);
        return AskYesNoCancel(question) == kAnswerYes ? 1 : 0;
    }
    ShowWarning(message);
    return 0;
}

} // namespace

bool IsValidBirthNumber(const QString& digits)
{
    // Nine or ten digits: year, month and day in pairs, then a serial. A month of 51 to 62 has had
    // 50 added and is mapped back to 1 to 12.
    if (!IsAllDigits(digits) || (digits.size() != 9 && digits.size() != 10)) {
        return false;
    }
    int month = static_cast<int>(DigitsValue(QStringView(digits).mid(2, 2)));
    if (month >= 51 && month <= 62) {
        month -= 50;
    }
    if (month < 1 || month > 12) {
        return false;
    }
    const int shortYear = static_cast<int>(DigitsValue(QStringView(digits).left(2)));
    // Two-digit years up to 20 count as 2000s: 05 means 2005, 21 means 1921.
    const int year = shortYear <= 20 ? 2000 + shortYear : 1900 + shortYear;
    const int day = static_cast<int>(DigitsValue(QStringView(digits).mid(4, 2)));
    if (!IsValidDay(day, month, year)) {
        return false;
    }
    if (digits.size() == 9) {
        return true;
    }
    // A ten-digit number must divide by 11, or else its first nine digits leave remainder 10 and
    // the last digit is 0.
    const long long number = DigitsValue(digits);
    const long long firstNine = DigitsValue(QStringView(digits).left(9));
    return number % 11 == 0 || (firstNine % 11 == 10 && digits.at(9) == u'0');
}

bool IsValidDate(const QString& text, QString* normalised)
{
    const qsizetype first = text.indexOf(u'.');
    const qsizetype last = text.lastIndexOf(u'.');
    // Needs two dots, with text before the first and between them: "1.1.1990" gives first 1 and
    // last 3. One dot fails, since then first equals last.
    if (first < 1 || last < 3 || last < first + 2) {
        return false;
    }
    // Each part must be a number, blanks around it allowed ("1. 1. 1990"); text such as "1x"
    // is not taken as 1.
    const QStringView dayText = QStringView(text).left(first).trimmed();
    const QStringView monthText = QStringView(text).mid(first + 1, last - first - 1).trimmed();
    const QStringView yearText = QStringView(text).mid(last + 1).trimmed();
    if (!IsAllDigits(dayText) || !IsAllDigits(monthText) || !IsAllDigits(yearText)) {
        return false;
    }
    // The caps keep long digit runs from overflowing; a day or month capped at 100 then fails
    // IsValidDay.
    const int day = static_cast<int>(DigitsValue(dayText, 100));
    const int month = static_cast<int>(DigitsValue(monthText, 100));
    long long year = DigitsValue(yearText, 100000);
    if (year > 2200) {
        return false;
    }
    // Years 0 to 20 become 2000 to 2020 and 21 to 99 become 1921 to 1999; 100 to 1899 and anything
    // above 2200 fail. "1.2.85" normalises to "01.02.1985".
    if (year <= 20) {
        year += 2000;
    } else if (year <= 99) {
        year += 1900;
    } else if (year < 1900) {
        return false;
    }
    if (!IsValidDay(day, month, static_cast<int>(year))) {
        return false;
    }
    if (normalised) {
        *normalised = QStringLiteral("%1.%2.%3")
                          .arg(day, 2, 10, QChar(u'0'))
                          .arg(month, 2, 10, QChar(u'0'))
                          .arg(static_cast<int>(year), 4, 10, QChar(u'0'));
    }
    return true;
}

bool IsValidTime(const QString& text, QString* normalised)
{
    const QStringList pieces = text.split(u':');
    // Two to four colon-separated parts are allowed; a fourth part is only checked for digits and
    // otherwise ignored.
    if (pieces.size() < 2 || pieces.size() > 4) {
        return false;
    }
    std::vector<QStringView> numbers;
    for (const QString& piece : pieces) {
        numbers.push_back(QStringView(piece).trimmed());
        if (!IsAllDigits(numbers.back())) {
            return false;
        }
    }
    const int hours = static_cast<int>(DigitsValue(numbers.at(0), 100));
    const int minutes = static_cast<int>(DigitsValue(numbers.at(1), 100));
    // Without a seconds part the time counts as :00, so "9:5" normalises to "09:05:00".
    const int seconds = numbers.size() > 2 ? static_cast<int>(DigitsValue(numbers.at(2), 100)) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59) {
        return false;
    }
    if (normalised) {
        *normalised = QStringLiteral("%1:%2:%3")
                          .arg(hours, 2, 10, QChar(u'0'))
                          .arg(minutes, 2, 10, QChar(u'0'))
                          .arg(seconds, 2, 10, QChar(u'0'));
    }
    return true;
}

int CheckValue(QString value, int labelId, uint32_t flags, uint32_t limit)
{
    // Trimming first means a value of blanks only is handled as empty, and every later length
    // check counts the trimmed text.
    value = value.trimmed();
    const QString label = LoadLangString(labelId);

    if (value.isEmpty()) {
        if (flags & CHECK_MANDATORY) {
            ShowWarning(FormatLangString(IDS_NOT_FILLED, {label}));
            // With CHECK_WARN_ONLY the warning is followed by Refuse with an empty message, so
            // that prompt holds only the continue question.
            return (flags & CHECK_WARN_ONLY) ? Refuse(QString(), flags) : 0;
        }
        // An optional empty value is only held to a minimum length.
        const int minimum = static_cast<int>(limit & 0xFFFF);
        const int maximum = static_cast<int>(limit >> 16);
        // Example: limit 0x00400004 refuses an empty optional value because the minimum 4 is above
        // zero.
        if ((flags & CHECK_LENGTH_RANGE) && minimum > 0) {
            return Refuse(FormatLangString(IDS_BAD_LENGTH_RANGE, {label, minimum, maximum}), flags);
        }
        return 1;
    }

    const std::optional<QString> failure = FirstFailure(value, label, flags, limit);
    // Returns 1 when every requested check passes, otherwise Refuse's verdict.
    return failure ? Refuse(*failure, flags) : 1;
}

} // namespace ostrel

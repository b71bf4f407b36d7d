/*
 * Formats numbers, percentages and dates with ICU for a language tag, and fills the placeholders
 * of localised patterns. Whole numbers go through a shared, locked cache of formatters, while
 * percentages and dates make a new one per call. When ICU refuses a tag, numbers fall back to
 * plain digits and a date may come back empty.
 */
#include "model/TextFormat.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>

#include <QHash>
#include <QMutex>

#include <cmath>
#include <memory>

namespace tessera {

namespace {

using WholeNumbers = std::shared_ptr<const icu::number::LocalizedNumberFormatter>;

// Making a formatter costs some 20 µs, and a row of page dots asks for one per page. Formatters
// are immutable and safe on any thread, so one is kept per locale; none for a malformed tag.
WholeNumbers wholeNumbers(const QString& localeIdentifier)
{
    constexpr qsizetype kMostLocales = 64;
    static QMutex mutex;
    static QHash<QString, WholeNumbers> formatters;
    // Held while a formatter is made too, so two threads asking for one locale do not both make
    // it.
    const QMutexLocker lock(&mutex);
    if (const auto found = formatters.constFind(localeIdentifier); found != formatters.constEnd())
        return *found;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    WholeNumbers made;
    if (U_SUCCESS(status))
        made = std::make_shared<const icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(locale).grouping(UNUM_GROUPING_OFF));
    // A full cache is emptied at once; formatters still in use live on through their callers'
    // shared pointers.
    if (formatters.size() >= kMostLocales)
        formatters.clear();
    // A null result is kept as well, so a malformed tag is parsed once and not at each call.
    formatters.insert(localeIdentifier, made);
    return made;
}

}

QString TextFormat::wholeNumber(qint64 value, const QString& localeIdentifier)
{
    const WholeNumbers format = wholeNumbers(localeIdentifier);
    if (!format)
        return QString::number(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = format->formatInt(value, status).toString(status);
    if (U_FAILURE(status))
        return QString::number(value);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

void TextFormat::prepareWholeNumbers(const QString& localeIdentifier)
{
    // ICU makes a formatter fast on its third use.
    for (int number = 1; number <= 3; ++number)
        (void)wholeNumber(number, localeIdentifier);
}

QString TextFormat::percent(double fraction, const QString& localeIdentifier)
{
    // NaN and infinity are shown as zero.
    const double value = std::isfinite(fraction) ? fraction : 0.0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    std::unique_ptr<icu::NumberFormat> format;
    if (U_SUCCESS(status))
        format.reset(icu::NumberFormat::createPercentInstance(locale, status));
    if (U_FAILURE(status) || !format)
        return QString::number(std::lround(value * 100)) + u'%';
    format->setMaximumFractionDigits(0);
    // 0.125 is 12.5 percent and gives 12, while 0.375 is 37.5 and gives 38.
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString text;
    format->format(value, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString TextFormat::relativeDateTime(double seconds, const QString& localeIdentifier)
{
    // ICU dates count milliseconds since 1970, so seconds are scaled; a value that is not finite
    // becomes the epoch itself.
    const double milliseconds = std::isfinite(seconds) ? seconds * 1000.0 : 0.0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    std::unique_ptr<icu::DateFormat> format;
    if (U_SUCCESS(status))
        format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShortRelative, icu::DateFormat::kShort, locale));
    if (!format)
        return QString();
    icu::UnicodeString text;
    format->format(milliseconds, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Reads the pattern once, left to right, and never rescans inserted text. Positional placeholders
// leave the running argument alone: "%2$@ of %@" with "a" and "b" gives "b of a".
QString TextFormat::substitute(const QString& pattern, const QStringList& texts)
{
    QString result;
    result.reserve(pattern.size() + 16 * texts.size());
    qsizetype next = 0; // the argument that the next plain "%@" takes
    const qsizetype length = pattern.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 == length) {
            result.append(c);
            continue;
        }
        const QChar following = pattern.at(i + 1);
        if (following == u'%') {
            result.append(u'%');
            ++i;
            continue;
        }
        if (following == u'@') {
            if (next < texts.size())
                result.append(texts.at(next));
            // Advances even when no text was left, so each plain placeholder uses up one place.
            ++next;
            ++i;
            continue;
        }
        // Positional form: "%" digits "$@".
        qsizetype j = i + 1;
        qint64 position = 0;
        // Only ASCII digits count, because the value comes from subtracting "0". The limit stops
        // reading once the position reaches 1000, which keeps a long digit string from
        // overflowing; any digit left then fails the "$" test.
        while (j < length && pattern.at(j).isDigit() && pattern.at(j).unicode() < 128 && position < 1000) {
            position = position * 10 + (pattern.at(j).unicode() - u'0');
            ++j;
        }
        if (j > i + 1 && j + 1 < length && pattern.at(j) == u'$' && pattern.at(j + 1) == u'@') {
            if (position >= 1 && position <= texts.size())
                result.append(texts.at(position - 1));
            // Leaves `i` on the "@", which the loop's own step then passes.
            i = j + 1;
            continue;
        }
        // Only the "%" is copied here. The characters after it go through the loop as usual, so in
        // "%5%@" the "%@" is still filled.
        result.append(c);
    }
    return result;
}

}

#pragma once

#include <QString>
#include <QStringList>

namespace tessera {

// The two steps of finishing a localised text.
struct TextFormat {
    // A whole number in the locale's own digits, without grouping separators.
    static QString wholeNumber(qint64 value, const QString& localeIdentifier);
    // Makes the locale's whole numbers ready ahead of their first use, on any thread.
    static void prepareWholeNumbers(const QString& localeIdentifier);

    // A fraction (0.5) as a whole percentage in the locale's own form ("50 %", "٥٠٪"), rounded
    // half to even.
    static QString percent(double fraction, const QString& localeIdentifier);

    // A moment (seconds since 1970) as the locale's short date, relative where it can be
    // ("Today", "Yesterday"), and short time, in the system's time zone.
    static QString relativeDateTime(double seconds, const QString& localeIdentifier);

    // Puts the texts into the pattern's "%@" and "%n$@" placeholders and turns "%%" into "%".
    // The texts are inserted as they are, never read as a pattern; a placeholder without a text
    // gives nothing, and any other "%" sequence stands for itself.
    static QString substitute(const QString& pattern, const QStringList& texts);
};

}

/*
 * Lets gtest find these printers by argument-dependent lookup, in the global namespace.
 */
#pragma once

// Readable gtest messages for Qt values.
#include <QDebug>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Items stay unquoted: a and b print as [a, b], an empty list as [].
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}

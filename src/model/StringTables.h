#pragma once

#include <QHash>
#include <QString>

namespace tessera {

// The interface texts of every language, keyed by localisation identifier and message key.
class StringTables {
public:
    using Table = QHash<QString, QString>;

    StringTables() = default;
    explicit StringTables(QHash<QString, Table> tables) : m_tables(std::move(tables)) {}

    // Reads "<identifier>.lproj/Localizable.strings" below a resources folder for every language.
    static StringTables load(const QString& resourcesFolder);
    // The tables of the main bundle, read once on first use.
    static const StringTables& main();

    // The text of a key in one language; a key that language lacks is taken from English,
    // and a key no table holds comes back as itself.
    QString lookup(const QString& identifier, const QString& key) const;

    const QHash<QString, Table>& tables() const { return m_tables; }

private:
    QHash<QString, Table> m_tables;
};

}

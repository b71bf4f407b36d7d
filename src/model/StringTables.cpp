/*
 * Loads one table of translated texts per supported language and answers lookups by language
 * identifier and key. A lookup falls back from the requested language to English and then to the
 * key itself, so a missing file or entry is not an error.
 */
#include "model/StringTables.h"

#include "model/Language.h"
#include "platform/Bundle.h"
#include "platform/StringsFile.h"

#include <QDir>

namespace tessera {

StringTables StringTables::load(const QString& resourcesFolder)
{
    QHash<QString, Table> tables;
    for (Language language : Language::supported()) {
        const QString identifier = language.identifier();
        const QString path = QDir(resourcesFolder).filePath(identifier + QStringLiteral(".lproj/Localizable.strings"));
        // A table that cannot be read leaves its language to the English texts and the keys.
        auto table = StringsFile::read(path);
        if (auto* entries = std::get_if<StringsTable>(&table))
            tables.insert(identifier, std::move(*entries));
    }
    return StringTables(std::move(tables));
}

const StringTables& StringTables::main()
{
    // Built on the first call and then kept, so later changes to the files are not picked up.
    static const StringTables tables = load(Bundle::main().resourcesPath());
    return tables;
}

QString StringTables::lookup(const QString& identifier, const QString& key) const
{
    for (const QString& name : {identifier, Language(Language::english).identifier()}) {
        const auto table = m_tables.constFind(name);
        if (table == m_tables.constEnd())
            continue;
        const auto text = table->constFind(key);
        // An entry that exists but is empty counts as found and ends the search.
        if (text != table->constEnd())
            return *text;
    }
    return key;
}

}

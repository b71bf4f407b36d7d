#include "model/StringTables.h"

#include "model/Language.h"

namespace tessera {

StringTables StringTables::load(const QString& resourcesFolder)
{
    Q_UNUSED(resourcesFolder);
    return {};
}

const StringTables& StringTables::main()
{
    static const StringTables tables = load(QString());
    return tables;
}

QString StringTables::lookup(const QString& identifier, const QString& key) const
{
    for (const QString& name : {identifier, Language(Language::english).identifier()}) {
        const auto table = m_tables.constFind(name);
        if (table == m_tables.constEnd())
            continue;
        const auto text = table->constFind(key);
        if (text != table->constEnd())
            return *text;
    }
    return key;
}

}

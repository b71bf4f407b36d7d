/*
 * Writes a path as text by recursing to the outermost parent first, so segments appear in reading
 * order.
 */
#include "model/JsonPath.h"

namespace tessera {

QString JsonPath::text() const
{
    if (m_kind == Kind::root)
        return QStringLiteral("document");
    QString text;
    append(text);
    return text;
}

void JsonPath::append(QString& text) const
{
    if (m_parent)
        m_parent->append(text);
    switch (m_kind) {
    case Kind::root:
        break;
    case Kind::member:
        // The first name gets no dot: "layout", then "layout.grid".
        if (!text.isEmpty())
            text += u'.';
        text += QString::fromLatin1(m_name);
        break;
    case Kind::element:
        text += u'[' + QString::number(m_index) + u']';
        break;
    case Kind::entry: {
        QString key = QString::fromUtf8(m_key->data(), static_cast<qsizetype>(m_key->size()));
        // Backslashes are doubled first; the other way round, those added before quotes would be
        // doubled too.
        key.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        text += QStringLiteral("[\"") + key + QStringLiteral("\"]");
        break;
    }
    }
}

}

#include "XmlProlog.h"

#include <QXmlStreamReader>

namespace tessera {

bool XmlProlog::declaresEntities(QByteArrayView document)
{
    QXmlStreamReader xml(QByteArray::fromRawData(document.data(), document.size()));
    // Declarations come only in document types, before the first element (Qt takes a second
    // document type too); a document that fails before that is refused by its own reader.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                return true;
            break;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

}

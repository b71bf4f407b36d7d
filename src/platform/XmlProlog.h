#pragma once

#include <QByteArrayView>

namespace tessera {

// What the prolog of an XML document from outside holds, read before the document itself.
namespace XmlProlog {

// Whether the document declares entities of its own in its document type. Readers of outside XML
// refuse such documents: a few declarations, nested or referenced many times, expand a file of a
// few hundred kilobytes into gigabytes of text, and none of the formats read here needs them.
[[nodiscard]] bool declaresEntities(QByteArrayView document);

}

}

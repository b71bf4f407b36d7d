#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include "model/AppEntry.h"

#include <utility>

namespace tessera::test {

// A square image of one colour, PNG-encoded.
QByteArray pngBytes(int pixels, const QColor& colour);

// An ICNS container of the given elements (four-character type, payload), in that order.
QByteArray icnsBytes(const QList<std::pair<QByteArray, QByteArray>>& elements);

// An ICNS container of one legacy 128-pixel element: run-length coded channels and a mask.
QByteArray legacyIcnsBytes(const QColor& colour);

// Writes a bundle "<name>.app" into the folder, with an Info.plist of the given text values and
// the given files in Contents/Resources. Returns the bundle's path.
QString makeBundle(const QString& folder, const QString& name, const QMap<QString, QString>& info,
                   const QMap<QString, QByteArray>& resources = {});

// An entry whose one copy is the bundle at the path.
AppEntry entryFor(const QString& bundlePath, double modified = 1700000000, const QString& version = "1.0");

// The colour at the centre of an image, as plain (not premultiplied) RGBA.
QColor centreColour(const QImage& image);

}

#pragma once

#include "library/AppCatalog.h"
#include "samples/SampleBundle.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <ostream>

// Readable gtest messages for sets of folders.
inline void PrintTo(const QSet<QUrl>& urls, std::ostream* out)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    std::sort(paths.begin(), paths.end());
    *out << '{' << paths.join(", ").toStdString() << '}';
}

namespace tessera::test {

// A temporary folder of fixture bundles with its own system, Applications and home folders.
class Fixtures {
public:
    Fixtures();

    // The path of something below the fixture folder; the folder itself for an empty text.
    QString path(const QString& relative = {}) const;
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    // Writes a launchable bundle at `relative` ("Applications/Tool.app"): identifier
    // "com.example.<name in lower case>", executable "<name>", version "1.0", and then `info`
    // over these keys (an invalid QVariant removes a key). `adjust` changes the rest.
    QUrl app(const QString& relative, const QVariantMap& info = {},
             const std::function<void(samples::SampleBundle&)>& adjust = {}) const;

    // Folders, files and links for the odd cases; each returns the path it made.
    QString folder(const QString& relative) const;
    QString file(const QString& relative, const QByteArray& bytes) const;
    QString link(const QString& relative, const QString& target) const;
    QString pipe(const QString& relative) const;

    // "System", "Applications" and "home/Applications" below the fixture folder.
    AppCatalog::Places places() const;

private:
    QTemporaryDir m_folder;
    QString m_root;
};

}

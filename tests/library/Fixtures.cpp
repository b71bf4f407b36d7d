/*
 * Builds files, links, pipes and app bundles below one temporary folder for the library tests.
 * Every helper turns its relative path into an absolute one through `path`, creates what is needed
 * and returns the location. A failed write, link or pipe ends the whole test run through `qFatal`,
 * so callers need not check for it.
 */
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tessera::test {

// `m_root` is computed from `m_folder`, so `m_folder` has to stay declared before it in the class.
Fixtures::Fixtures()
    // Resolved once, so that paths the reader resolves compare equal to the ones made here.
    : m_root(QFileInfo(m_folder.path()).canonicalFilePath())
{
}

QString Fixtures::path(const QString& relative) const
{
    return relative.isEmpty() ? m_root : m_root + u'/' + relative;
}

QUrl Fixtures::app(const QString& relative, const QVariantMap& info,
                   const std::function<void(samples::SampleBundle&)>& adjust) const
{
    const QFileInfo location(path(relative));
    // Only the last extension is cut off: "My.Tool.app" gives the name "My.Tool" and the
    // identifier "com.example.my.tool".
    const QString name = location.completeBaseName();
    samples::SampleBundle bundle;
    bundle.fileName = location.fileName();
    bundle.info = {
        {"CFBundleIdentifier", QStringLiteral("com.example.") + name.toLower()},
        {"CFBundleExecutable", name},
        {"CFBundleName", name},
        {"CFBundleShortVersionString", QStringLiteral("1.0")},
    };
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        if (it->isValid())
            bundle.info.insert(it.key(), it.value());
        else
            bundle.info.remove(it.key());
    }
    // Runs after the keys are merged, so it sees the final values and can override them.
    if (adjust)
        adjust(bundle);
    if (!samples::write(bundle, location.absolutePath()))
        qFatal("cannot write the fixture bundle %s", qPrintable(relative));
    return QUrl::fromLocalFile(location.absoluteFilePath());
}

QString Fixtures::folder(const QString& relative) const
{
    QDir().mkpath(path(relative));
    return path(relative);
}

QString Fixtures::file(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    // An existing file is emptied first, and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(relative));
    return path(relative);
}

QString Fixtures::link(const QString& relative, const QString& target) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    // Making a link fails when the name is taken, so an earlier file or link goes first. The
    // target is used as given and is not placed below the fixture folder.
    QFile::remove(path(relative));
    if (!QFile::link(target, path(relative)))
        qFatal("cannot link %s", qPrintable(relative));
    return path(relative);
}

QString Fixtures::pipe(const QString& relative) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    // As with links, `mkfifo` refuses a name that already exists.
    QFile::remove(path(relative));
    if (::mkfifo(QFile::encodeName(path(relative)).constData(), 0644) != 0)
        qFatal("cannot make the pipe %s", qPrintable(relative));
    return path(relative);
}

AppCatalog::Places Fixtures::places() const
{
    // Only names the places; the folders exist once a test has put something into them.
    return AppCatalog::Places{
        path("System"),
        path("Applications"),
        path("home/Applications"),
        url("System/Library/CoreServices/Applications/Keychain Access.app"),
    };
}

}

#pragma once

#include "updater/PackageContext.h"
#include "updater/UpdateRelease.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct archive;
struct archive_entry;

namespace tessera::test {

// A tar payload written entry by entry, for images of any content.
class TarWriter {
public:
    TarWriter();
    ~TarWriter();
    TarWriter(const TarWriter&) = delete;
    TarWriter& operator=(const TarWriter&) = delete;

    // Every entry of the folder `root` under the name `name`, as the release tool writes them.
    TarWriter& tree(const QString& root, const QString& name);
    TarWriter& folder(const QString& path, int mode = 0755);
    TarWriter& file(const QString& path, const QByteArray& content, int mode = 0644);
    TarWriter& link(const QString& path, const QString& target);
    TarWriter& hardLink(const QString& path, const QString& target);
    TarWriter& fifo(const QString& path);
    TarWriter& device(const QString& path);
    // A file of `size` bytes that holds one byte of data at its start, the rest a hole.
    TarWriter& sparse(const QString& path, qint64 size);
    // Any entry with an owner that is not the caller's.
    TarWriter& owner(int user, int group);

    QByteArray finish();

private:
    void header(const QString& path, unsigned type, int mode, qint64 size, const std::function<void(archive_entry*)>& more = {});

    std::unique_ptr<archive, void (*)(archive*)> m_archive;
    QByteArray m_bytes;
    int m_user = -1;
    int m_group = -1;
};

// Signed releases in a temporary folder: a release signer below a throwaway anchor, an assessment
// tool that trusts that anchor, application bundles and disk images. The tool paths come from
// the build (TESSERA_RELEASE_TOOL, TESSERA_SPCTL_TOOL, TESSERA_HDIUTIL_TOOL).
class ReleaseFixture {
public:
    static const QString kTeam;
    static const QString kOtherTeam;

    // What a bundle's information list says.
    struct Bundle {
        QString version = QStringLiteral("1.1.0");
        QString identifier = QStringLiteral("com.brenvale.tessera");
        QString executable = QStringLiteral("Tessera");
        QString team = kTeam;
        QByteArray program = "#!/bin/sh\nexit 0\n";
        // More content, added before signing.
        std::function<void(const QString& bundle)> extra;
    };

    // Who signs: the release signer, one of the same team below another anchor, or one below the
    // release anchor for another team.
    enum class Signer { release, foreignAnchor, otherTeam };

    ReleaseFixture();
    // Removes the folder, read-only parts included.
    ~ReleaseFixture();

    QString path(const QString& relative) const;
    // The running application's context: its team, the fixture's anchor, the tools, and the
    // temporary and cache folders "tmp" and "cache" of the fixture.
    PackageContext context() const;

    // Writes and signs an application bundle at `bundle`: its information list, the program,
    // string tables, an inward link and a read-only folder.
    bool makeBundle(const QString& bundle, const Bundle& values, Signer signer = Signer::release) const;
    bool sign(const QString& bundle, Signer signer = Signer::release) const;
    // The disk image of a signed bundle, made by the release tool.
    bool makeImage(const QString& bundle, const QString& image, Signer signer = Signer::release) const;
    // A disk image of any payload, signed by the release signer.
    bool signPayload(const QByteArray& payload, const QString& image) const;
    // The release an image belongs to: its digest and size.
    static UpdateRelease releaseOf(const QString& image, const UpdateVersion& version);

    // The folders and files below a folder, without following links.
    static QStringList listing(const QString& folder);

    // `total` bytes of random content in `folders` × `files` files below the bundle's Resources,
    // for releases of a realistic size.
    static void writeRandomFiles(const QString& bundle, qint64 total, int folders, int files);

    static int run(const QString& program, const QStringList& arguments, int timeout = 60000);
    static void write(const QString& path, const QByteArray& content, int mode = 0644);

private:
    // The release tool's arguments that name the signer.
    QStringList identity(Signer signer) const;

    QTemporaryDir m_folder;
    QByteArray m_anchors;
};

}

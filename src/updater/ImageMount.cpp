#include "updater/ImageMount.h"

#include "updater/FileTree.h"
#include "updater/UpdatePackage.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace tessera {

UpdateResult<std::shared_ptr<ImageMount>> ImageMount::attach(const QString& image, const QString& folder, const PackageContext& context)
{
    const QByteArray name = QFile::encodeName(folder);
    if (mkdir(name.constData(), S_IRWXU) != 0)
        return UpdateFailure::file(errno);
    chmod(name.constData(), S_IRWXU); // Exactly 0700, whatever the umask.
    // Owned from here on, so that a failed attach removes the folder with whatever the tool left
    // in it; that failure is the one to report, not a removal that failed after it.
    auto mount = std::make_shared<ImageMount>(folder, context.imageTool);
    if (auto attached = UpdatePackage::attach(image, folder, context); !attached) {
        mount->m_tool.clear();
        return attached.error();
    }
    return mount;
}

UpdateResult<std::shared_ptr<ImageMount>> ImageMount::attachInside(const QString& image, const QString& parent,
                                                                   const PackageContext& context)
{
    if (parent.isEmpty() || !parent.startsWith(u'/'))
        return UpdateFailure::file(ENOENT);
    QString base = QFileInfo(image).fileName();
    if (base.endsWith(QStringLiteral(".dmg")))
        base.chop(4);
    for (int number = 1; number <= kMostNames; ++number) {
        const QString folder = parent + u'/' + (number == 1 ? base : base + u' ' + QString::number(number));
        auto mount = attach(image, folder, context);
        if (mount || mount.error() != UpdateFailure::file(EEXIST))
            return mount;
    }
    return UpdateFailure::file(EEXIST);
}

ImageMount::ImageMount(QString folder, QString tool) : m_folder(std::move(folder)), m_tool(std::move(tool)) {}

ImageMount::~ImageMount()
{
    if (m_kept)
        return;
    // Only our own private folder can stay behind when either step fails.
    if (!m_tool.isEmpty())
        UpdatePackage::detach(m_folder, m_tool);
    static_cast<void>(FileTree::remove(m_folder));
}

QString ImageMount::bundle() const
{
    return m_folder + u'/' + QLatin1String(UpdatePackage::kBundleName);
}

}

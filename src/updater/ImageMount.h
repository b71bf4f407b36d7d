#pragma once

#include "updater/PackageContext.h"
#include "updater/UpdateFailure.h"

#include <QString>

#include <memory>

namespace tessera {

// A disk image attached to a folder of its own. The mount owns the folder: letting go of it
// detaches the image by force and removes the folder with whatever is left in it, unless the
// folder was handed over to the user with `keep()`.
class ImageMount {
public:
    // The most folders tried for one image inside a parent folder.
    static constexpr int kMostNames = 100;

    // Makes `folder`, which must not exist yet, with permissions 0700, and attaches the image
    // read-only there. When the attach fails the folder is removed again and the attach's
    // failure given; a folder that cannot be made gives the file error.
    [[nodiscard]] static UpdateResult<std::shared_ptr<ImageMount>> attach(const QString& image, const QString& folder,
                                                                          const PackageContext& context);
    // The same in a fresh folder inside `parent`, named after the image without its extension,
    // with " 2", " 3"… appended while a name is taken.
    [[nodiscard]] static UpdateResult<std::shared_ptr<ImageMount>> attachInside(const QString& image, const QString& parent,
                                                                                const PackageContext& context);

    ImageMount(QString folder, QString tool);
    ~ImageMount();
    ImageMount(const ImageMount&) = delete;
    ImageMount& operator=(const ImageMount&) = delete;

    const QString& folder() const { return m_folder; }
    // The application bundle "Tessera.app" inside.
    QString bundle() const;
    // Leaves the image attached and the folder in place for good.
    void keep() { m_kept = true; }

private:
    QString m_folder;
    QString m_tool;
    bool m_kept = false;
};

}

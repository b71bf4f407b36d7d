/*
 * Gathers what the package checks need from the running bundle and the system's folders into one
 * plain value. Missing information or anchors become empty values, not errors.
 */
#include "updater/PackageContext.h"

#include "platform/Bundle.h"
#include "platform/DataFolders.h"
#include "updater/ConfinedPath.h"

#include <QDir>

namespace tessera {

namespace {

constexpr qint64 kLargestAnchors = 1 << 20;

}

PackageContext PackageContext::running()
{
    const Bundle& bundle = Bundle::main();
    PackageContext context;
    context.information = bundle.info().value_or(QVariantMap());
    // Without a bundle path the anchors and both tool paths stay empty; the two folders below are
    // set regardless.
    if (!bundle.path().isEmpty()) {
        context.anchors = bundleAnchors(bundle.path());
        context.assessmentTool = bundle.contentsPath() + QStringLiteral("/MacOS/tessera-spctl");
        context.imageTool = bundle.contentsPath() + QStringLiteral("/MacOS/tessera-hdiutil");
    }
    context.temporary = QDir::tempPath();
    context.cache = cacheFolder();
    return context;
}

QByteArray PackageContext::bundleAnchors(const QString& bundle)
{
    const auto folder = ConfinedPath::openFolder(bundle);
    if (!folder)
        return {};
    const auto text = ConfinedPath::read(folder.value(), QStringLiteral("Contents/Resources/release-anchors.pem"), kLargestAnchors);
    // A failed read looks the same to the caller as a folder that did not open.
    return text ? text.value() : QByteArray();
}

}

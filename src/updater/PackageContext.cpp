#include "updater/PackageContext.h"

#include "platform/Bundle.h"
#include "platform/DataFolders.h"
#include "updater/CodeSignature.h"

#include <QDir>

namespace tessera {

PackageContext PackageContext::running()
{
    const Bundle& bundle = Bundle::main();
    PackageContext context;
    context.information = bundle.info().value_or(QVariantMap());
    if (!bundle.path().isEmpty()) {
        context.anchors = CodeSignature::bundleAnchors(bundle.path());
        context.assessmentTool = bundle.contentsPath() + QStringLiteral("/MacOS/tessera-spctl");
        context.imageTool = bundle.contentsPath() + QStringLiteral("/MacOS/tessera-hdiutil");
    }
    context.temporary = QDir::tempPath();
    context.cache = cacheFolder();
    return context;
}

}

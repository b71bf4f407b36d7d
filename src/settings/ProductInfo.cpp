/*
 * Reads each text through field, which substitutes a fallback, and keeps the main bundle's result
 * in a function-local static that all later calls of main share.
 */
#include "ProductInfo.h"

#include "platform/Bundle.h"

namespace tessera {

const ProductInfo& ProductInfo::main()
{
    static const ProductInfo info = of(Bundle::main());
    return info;
}

ProductInfo ProductInfo::of(const Bundle& bundle)
{
    const QString unknown = QStringLiteral("–");
    ProductInfo info;
    info.name = field(bundle, QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tessera"));
    info.version = field(bundle, QStringLiteral("CFBundleShortVersionString"), unknown);
    info.build = field(bundle, QStringLiteral("CFBundleVersion"), unknown);
    info.copyright = field(bundle, QStringLiteral("NSHumanReadableCopyright"), QStringLiteral(TESSERA_COPYRIGHT));
    // This address comes from the build alone: no key in the bundle's information list can
    // override it.
    info.suite = QUrl(QStringLiteral(TESSERA_SUITE_ROOT));
    return info;
}

QString ProductInfo::field(const Bundle& bundle, const QString& key, const QString& fallback)
{
    return bundle.infoString(key).value_or(fallback);
}

}

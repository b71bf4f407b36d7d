#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tessera {

// An application bundle: a folder "<Name>.app" with Contents/Info.plist and Contents/Resources.
// The information dictionary is read once, when the Bundle is made.
class Bundle {
public:
    // A bundle at this folder (the "<Name>.app" folder itself). A folder that is not a bundle, or
    // whose Info.plist cannot be read, gives a Bundle whose info() is nothing.
    explicit Bundle(QString bundlePath);

    // The bundle of the running program, found once from the executable's path.
    static const Bundle& main();

    // Where the main bundle is for an executable at this path: the bundle that holds it in
    // "<Name>.app/Contents/MacOS/", or else a "Tessera.app" beside the executable's folder or
    // beside one of its nearest ancestors (programs of the build tree). Nothing when neither exists.
    [[nodiscard]] static std::optional<QString> locateMain(const QString& executablePath);

    // Empty when no bundle was found.
    const QString& path() const { return m_path; }
    QString contentsPath() const;
    QString resourcesPath() const;

    // The path of a resource in Contents/Resources. Nothing for a name that is empty, absolute or
    // would leave the folder. The file itself is not checked.
    [[nodiscard]] std::optional<QString> resourcePath(QStringView name) const;

    // Contents/Resources/<identifier>.lproj for a localisation identifier such as "de" or "zh-Hans".
    [[nodiscard]] std::optional<QString> localizationPath(QStringView identifier) const;

    // The information dictionary; nothing when Info.plist is missing, too large or malformed.
    const std::optional<QVariantMap>& info() const { return m_info; }

    // One information value; invalid when absent.
    QVariant infoValue(const QString& key) const;

    // A text information value; nothing when absent or not a text.
    [[nodiscard]] std::optional<QString> infoString(const QString& key) const;

private:
    Bundle() = default;

    QString m_path;
    std::optional<QVariantMap> m_info;
};

}

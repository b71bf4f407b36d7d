#include "LaunchContext.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace tessera {
namespace {

// The options QGuiApplication and QApplication read from the command line that take the next
// argument as their value; QApplication removes them only once it exists, which is after this.
bool takesValue(const QString& option)
{
    static const char* const kOptions[] = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
        "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-geometry", "-name", "-title",
        "-visual", "-qmljsdebugger", "-widgetcount",
    };
    // Qt accepts its options with one dash or two.
    const QString name = option.startsWith(QStringLiteral("--")) ? option.mid(1) : option;
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [&](const char* known) { return name == QLatin1String(known); });
}

// The absolute path an argument names, or nothing for an address that is no local file.
QString pathOf(const QString& argument, const QDir& working)
{
    if (argument.startsWith(QStringLiteral("file:"))) {
        const QUrl url(argument);
        return url.isValid() && url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    }
    // "scheme://..." names no file here.
    if (const qsizetype colon = argument.indexOf(QStringLiteral("://")); colon > 0 && !argument.left(colon).contains(u'/'))
        return {};
    return QDir::cleanPath(working.absoluteFilePath(argument));
}

}

LaunchContext LaunchContext::parse(const QStringList& arguments, const QString& workingFolder)
{
    LaunchContext context;
    const QDir working(workingFolder);
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (options && argument == u"--") {
            options = false;
            continue;
        }
        if (options && argument.startsWith(u'-')) {
            if (argument == QLatin1String(kChinese))
                context.chinese = true;
            else if (argument == QLatin1String(kBackground))
                context.background = true;
            else if (argument == QLatin1String(kLoginItem))
                context.loginItem = true;
            else if (takesValue(argument))
                ++i;
            continue;
        }
        if (argument.isEmpty())
            continue;
        if (const QString path = pathOf(argument, working); !path.isEmpty())
            context.paths.append(path);
    }
    return context;
}

}

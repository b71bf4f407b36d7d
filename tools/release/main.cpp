// tessera-release: signs releases and writes their feed document. Not part of the application.
//
//     tessera-release sign-bundle --key KEY --chain CHAIN --identifier ID BUNDLE
//     tessera-release image --key KEY --chain CHAIN BUNDLE IMAGE
//     tessera-release sign-payload --key KEY --chain CHAIN PAYLOAD IMAGE
//     tessera-release feed IMAGE VERSION
//
// KEY is an unencrypted PEM private key, CHAIN the PEM certificates from its leaf up (the anchor
// may be left out). sign-bundle writes Contents/_CodeSignature/CodeResources and its signature;
// image packs a signed bundle as the tar payload of a signed disk image; sign-payload signs any tar
// payload as a disk image; feed prints "latest-macos.json" for an image.
#include "Payload.h"
#include "Signer.h"
#include "platform/RegularFile.h"

#include "updater/BundleScan.h"
#include "updater/CodeResourcesCodec.h"
#include "updater/Sha256.h"
#include "updater/SignedImage.h"
#include "updater/UpdateRelease.h"
#include "updater/UpdateVersion.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;
using namespace tessera::release;

namespace {

// Exit codes other than 0: work that failed, and a command line that does not fit.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const QString& problem)
{
    std::fprintf(stderr, "tessera-release: %s\n", problem.toLocal8Bit().constData());
    return kFailed;
}

int usage()
{
    std::fputs("usage: tessera-release sign-bundle --key KEY --chain CHAIN --identifier ID BUNDLE\n"
               "       tessera-release image --key KEY --chain CHAIN BUNDLE IMAGE\n"
               "       tessera-release sign-payload --key KEY --chain CHAIN PAYLOAD IMAGE\n"
               "       tessera-release feed IMAGE VERSION\n",
               stderr);
    return kUsage;
}

// "--name value" options followed by exactly `positionals` plain arguments.
struct Arguments {
    QMap<QString, QString> options;
    QStringList plain;

    // Plain arguments may stand before, between or after the options. With the names key and chain
    // and two positionals, "--key K B --chain C I" gives both options and the plain list B, I. An
    // unknown, repeated, missing or valueless option gives nothing, and so does a wrong number of
    // plain arguments.
    static std::optional<Arguments> read(const QStringList& list, const QStringList& names, qsizetype positionals)
    {
        Arguments result;
        for (qsizetype index = 0; index < list.size(); ++index) {
            const QString& item = list[index];
            if (!item.startsWith(u"--")) {
                result.plain.append(item);
                continue;
            }
            const QString name = item.mid(2);
            if (!names.contains(name) || result.options.contains(name) || index + 1 >= list.size())
                return std::nullopt;
            // Steps over the value as well, so a value that itself begins with "--" is not taken
            // for an option.
            result.options.insert(name, list[++index]);
        }
        // Names are known and unrepeated by now, so equal counts mean that none is missing. The
        // commands can therefore look up their options without a check.
        if (result.options.size() != names.size() || result.plain.size() != positionals)
            return std::nullopt;
        return result;
    }
};

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// existing file at `path` as it was.
bool write(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

// Lists the bundle's entries in a document, signs that document and stores both inside the bundle.
// The order matters: remove the old pair, make the folder, scan, sign, write.
int signBundle(const Arguments& arguments)
{
    QString problem;
    const auto signer = Signer::load(arguments.options["key"], arguments.options["chain"], problem);
    if (!signer)
        return fail(problem);
    const QString bundle = QDir::cleanPath(arguments.plain[0]);
    const QString folder = bundle + u'/' + QLatin1String(CodeResources::kFolder);
    // The files of an earlier run go before the scan, so that the new document does not list them.
    // The results are not looked at, as a bundle signed for the first time has neither file.
    QFile::remove(bundle + u'/' + QLatin1String(CodeResources::kPath));
    QFile::remove(bundle + u'/' + QLatin1String(CodeResources::kSignaturePath));
    // Made before the scan, so the scan meets the same folders as the finished bundle has; only
    // the two files are added later.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create ") + folder);
    const auto scan = BundleScan::of(bundle);
    if (!scan)
        return fail(QStringLiteral("cannot read the bundle (a name that is not UTF-8, too many entries, or a read error)"));
    if (scan.value().special)
        return fail(QStringLiteral("the bundle holds a FIFO, socket or device"));
    // The team comes from the signer's own certificate and not from the command line; it is empty
    // when that certificate names none.
    const CodeResources resources{arguments.options["identifier"], signer->team(), scan.value().entries};
    const QByteArray document = CodeResourcesCodec::encode(resources);
    // The signature covers exactly these bytes, so the same array is written below and not encoded
    // a second time.
    const auto signature = signer->sign(document);
    if (!signature)
        return fail(QStringLiteral("signing failed"));
    if (!write(bundle + u'/' + QLatin1String(CodeResources::kPath), document)
        || !write(bundle + u'/' + QLatin1String(CodeResources::kSignaturePath), *signature))
        return fail(QStringLiteral("cannot write the signature"));
    return 0;
}

// Shared by both image commands. The image is the payload, its signature and a footer, joined in
// this order and written in one go.
int signPayload(const QString& keyPath, const QString& chainPath, const QByteArray& payload, const QString& image)
{
    QString problem;
    const auto signer = Signer::load(keyPath, chainPath, problem);
    if (!signer)
        return fail(problem);
    if (payload.isEmpty())
        return fail(QStringLiteral("the payload is empty"));
    const auto signature = signer->sign(payload);
    if (!signature)
        return fail(QStringLiteral("signing failed"));
    // The footer is made from the two lengths: a payload of 10240 bytes and a signature of 2000
    // put the signature at offset 10240 and the footer at 12240.
    const SignedImage layout{payload.size(), signature->size()};
    if (!write(image, payload + *signature + layout.footer()))
        return fail(QStringLiteral("cannot write ") + image);
    return 0;
}

// Packs the folder as it stands, so sign-bundle has to run before it for the image to carry the
// bundle's signature. The payload is built before the key is loaded, so a bundle problem is
// reported first.
int makeImage(const Arguments& arguments)
{
    QString problem;
    const auto payload = Payload::ofBundle(arguments.plain[0], problem);
    if (!payload)
        return fail(problem);
    return signPayload(arguments.options["key"], arguments.options["chain"], *payload, arguments.plain[1]);
}

int signExistingPayload(const Arguments& arguments)
{
    QFile file(arguments.plain[0]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + file.fileName());
    return signPayload(arguments.options["key"], arguments.options["chain"], file.readAll(), arguments.plain[1]);
}

// Reads its two arguments by position, without Arguments, since it needs no key.
int feed(const QStringList& list)
{
    if (list.size() != 2)
        return usage();
    const auto version = UpdateVersion::parse(list[1]);
    if (!version)
        return fail(QStringLiteral("not a version: ") + list[1]);
    const auto opened = RegularFile::open(list[0], RegularFile::Links::follow);
    struct stat status {};
    // Points into `opened`, which has to stay alive while the descriptor is used; it is null when
    // opening gave an error.
    const auto* file = std::get_if<FileDescriptor>(&opened);
    if (!file || fstat(file->get(), &status) != 0)
        return fail(QStringLiteral("cannot read ") + list[0]);
    // Size and digest come from the same open descriptor, so both describe one file even if the
    // path is replaced meanwhile.
    const auto digest = Sha256::ofFile(file->get(), status.st_size);
    if (!digest)
        return fail(QStringLiteral("cannot read ") + list[0]);
    if (status.st_size < 1 || status.st_size > UpdateRelease::kLargestImage)
        return fail(QStringLiteral("the image must hold 1 to 268435456 bytes"));
    // The JSON object keeps its keys sorted, so the line printed has sha256, size and version in
    // that order. The version is the parsed one, not the text as typed.
    const nlohmann::json document{{"version", version->description().toStdString()},
                                  {"sha256", Sha256::text(digest.value()).toStdString()},
                                  {"size", qint64(status.st_size)}};
    std::printf("%s\n", document.dump().c_str());
    return 0;
}

}

int main(int argc, char** argv)
{
    QStringList list;
    for (int index = 1; index < argc; ++index)
        list.append(QString::fromLocal8Bit(argv[index]));
    if (list.isEmpty())
        return usage();
    // Takes the command off the list, so that the readers below see only what follows it.
    const QString command = list.takeFirst();
    if (command == u"feed")
        return feed(list);
    const QStringList identity{QStringLiteral("key"), QStringLiteral("chain")};
    if (command == u"sign-bundle") {
        const auto arguments = Arguments::read(list, identity + QStringList{QStringLiteral("identifier")}, 1);
        return arguments ? signBundle(*arguments) : usage();
    }
    if (command == u"image" || command == u"sign-payload") {
        const auto arguments = Arguments::read(list, identity, 2);
        if (!arguments)
            return usage();
        return command == u"image" ? makeImage(*arguments) : signExistingPayload(*arguments);
    }
    return usage();
}

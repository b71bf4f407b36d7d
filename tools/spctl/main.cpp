// tessera-spctl: the assessment policy that decides whether a disk image may be opened.
//
//     tessera-spctl -a -t open --context context:primary-signature IMAGE
//
// Exits 0 only when the image's signature is valid, its chain ends in the release anchors of the
// bundle this tool lives in (Contents/MacOS/), and its leaf carries the release marker; 3 when the
// image is rejected and 2 for any other arguments.
#include "updater/CodeRequirement.h"
#include "updater/CodeSignature.h"
#include "updater/PackageContext.h"
#include "updater/StaticCode.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <string_view>

using namespace tessera;

namespace {

constexpr int kAccepted = 0;
constexpr int kUsage = 2;
constexpr int kRejected = 3;

bool assess(const QString& image)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return false;
    const QString bundle = QString::fromStdString(executable.parent_path().parent_path().parent_path().string());
    const CodeSignature signature(PackageContext::bundleAnchors(bundle));
    const auto policy = CodeRequirement::compile(
        u"anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.13] exists");
    const auto code = StaticCode::open(image);
    return policy && code && code->kind == StaticCode::Kind::image && signature.checkValidity(*code, 0, *policy);
}

}

int main(int argc, char** argv)
{
    constexpr std::string_view kArguments[] = {"-a", "-t", "open", "--context", "context:primary-signature"};
    constexpr int kCount = int(std::size(kArguments));
    bool usage = argc != kCount + 2;
    for (int index = 0; !usage && index < kCount; ++index)
        usage = kArguments[index] != argv[index + 1];
    if (usage) {
        std::fputs("usage: tessera-spctl -a -t open --context context:primary-signature IMAGE\n", stderr);
        return kUsage;
    }
    const char* image = argv[kCount + 1];
    const bool accepted = assess(QString::fromLocal8Bit(image));
    std::fprintf(stderr, "%s: %s\n", image, accepted ? "accepted" : "rejected");
    return accepted ? kAccepted : kRejected;
}

// tessera-hdiutil: the disk-image tool. Mounting needs privileges on Linux, so attaching extracts
// the image's payload into the mount point and detaching removes it again.
//
//     tessera-hdiutil attach -nobrowse -readonly -noautoopen -mountpoint MOUNT IMAGE
//     tessera-hdiutil detach MOUNT -force
//
// MOUNT must be an empty folder for attach. Exits 0 on success, 1 when the image is refused or the
// work fails (attach then leaves MOUNT empty), 2 for any other arguments.
#include "hdiutil/Extraction.h"

#include <QString>

#include <cstdio>
#include <string_view>

using namespace tessera::hdiutil;

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage()
{
    std::fputs("usage: tessera-hdiutil attach -nobrowse -readonly -noautoopen -mountpoint MOUNT IMAGE\n"
               "       tessera-hdiutil detach MOUNT -force\n",
               stderr);
    return kUsage;
}

int finish(const QString& problem)
{
    if (problem.isEmpty())
        return kDone;
    std::fprintf(stderr, "tessera-hdiutil: %s\n", problem.toLocal8Bit().constData());
    return kFailed;
}

}

int main(int argc, char** argv)
{
    if (argc == 8 && std::string_view(argv[1]) == "attach") {
        constexpr std::string_view kOptions[] = {"-nobrowse", "-readonly", "-noautoopen", "-mountpoint"};
        for (int index = 0; index < int(std::size(kOptions)); ++index) {
            if (kOptions[index] != argv[index + 2])
                return usage();
        }
        return finish(Extraction::attach(QString::fromLocal8Bit(argv[7]), QString::fromLocal8Bit(argv[6])));
    }
    if (argc == 4 && std::string_view(argv[1]) == "detach" && std::string_view(argv[3]) == "-force")
        return finish(Extraction::detach(QString::fromLocal8Bit(argv[2])));
    return usage();
}

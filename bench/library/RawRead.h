#pragma once

// What a plain read of files costs: the measure the scans are held against.
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace tessera::bench {

// Opens and reads every file whole; the number of bytes read.
inline std::size_t readEveryFile(const QStringList& files)
{
    std::size_t total = 0;
    char buffer[64 * 1024];
    for (const QString& path : files) {
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            qFatal("cannot open %s", qPrintable(path));
        ssize_t count = 0;
        while ((count = ::read(file, buffer, sizeof buffer)) > 0)
            total += static_cast<std::size_t>(count);
        ::close(file);
    }
    return total;
}

}

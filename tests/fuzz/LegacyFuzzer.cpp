// Writes arbitrary bytes as the system launcher's database and imports the layout from it: SQLite's
// own checks, the fixed statements and the walk of the tree. A small step budget keeps each input
// short. Any crash, hang or sanitizer report is a fault.
#include "model/Legacy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tessera;

namespace {

// Enough for the seed databases, a thousandth of the import's own.
constexpr qint64 kStepBudget = 20'000;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder for the run; each input replaces the file in it.
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tessera-fuzz-legacy-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("db"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();
    (void)Legacy::read(path, QStringLiteral("Other"), kStepBudget);
    return 0;
}

// Reads arbitrary bytes as a library document and as an exported layout, validates what decodes,
// and checks that it writes back to text that reads as the same value. Any crash, hang, sanitizer
// report or broken round trip is a fault.
#include "model/LayoutBackup.h"
#include "model/LayoutBackupCodec.h"
#include "model/LibraryFileCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace tessera;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void libraryDocument(QByteArrayView bytes)
{
    const FileResult<LibraryFile> file = LibraryFileCodec::decode(bytes);
    if (!file)
        return;
    (void)LayoutBackup{LayoutBackup::kFormat, file->layout}.validated();
    // Every number read is finite, so whatever decodes can be written.
    const FileResult<QByteArray> written = LibraryFileCodec::encode(*file);
    check(written.ok());
    const FileResult<LibraryFile> again = LibraryFileCodec::decode(*written);
    check(again.ok() && *again == *file);
    check(*LibraryFileCodec::encode(*again) == *written);
}

void exportDocument(QByteArrayView bytes)
{
    const FileResult<LayoutBackup> backup = LayoutBackupCodec::decode(bytes);
    if (!backup)
        return;
    const FileResult<ArrangementState> layout = backup->validated();
    check(!layout.ok() || *layout == backup->layout);
    const FileResult<QByteArray> written = LayoutBackupCodec::encode(*backup);
    check(written.ok());
    const FileResult<LayoutBackup> again = LayoutBackupCodec::decode(*written);
    check(again.ok() && again->format == backup->format && again->layout == backup->layout);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    libraryDocument(bytes);
    exportDocument(bytes);
    return 0;
}

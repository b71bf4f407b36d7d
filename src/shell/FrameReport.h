#pragma once

#include "platform/FileDescriptor.h"

#include <QtGlobal>

namespace tessera {

// Tells a benchmark or a test when each presentation of the launcher first reached the screen.
// With TESSERA_FRAME_REPORT_FD naming an open descriptor at start, every report writes the
// CLOCK_MONOTONIC time in nanoseconds on it as one line of decimal digits. Without one, reports
// do nothing.
class FrameReport {
public:
    static constexpr char kVariable[] = "TESSERA_FRAME_REPORT_FD";

    // Reports nothing.
    FrameReport() = default;
    // Reports on this descriptor, which must be open for writing.
    explicit FrameReport(FileDescriptor descriptor);

    // Takes the descriptor the variable names, once, before anything else opens files: it stops
    // being inherited by programs started later, and the variable is removed for them too.
    static FrameReport fromEnvironment();

    bool enabled() const { return m_descriptor.valid(); }
    // Writes the time now. A reader that falls behind loses lines; the launcher never waits.
    void report() const;

    // CLOCK_MONOTONIC, in nanoseconds.
    static qint64 now();

private:
    FileDescriptor m_descriptor;
};

}

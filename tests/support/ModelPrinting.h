/*
 * Feeds gtest's failure messages through PrintTo overloads, which argument-dependent lookup finds
 * because they sit in the model types' namespace.
 */
#pragma once

// Readable gtest messages for the hot-key issues and styled texts.
#include "model/HotKeyIssue.h"
#include "model/StyledText.h"

#include "support/QtPrinting.h"

#include <optional>
#include <ostream>

namespace tessera {

inline void PrintTo(const HotKeyIssue& issue, std::ostream* out)
{
    switch (issue.kind) {
    case HotKeyIssue::Kind::registration: *out << "registration(" << issue.status << ')'; return;
    case HotKeyIssue::Kind::system: *out << "system"; return;
    case HotKeyIssue::Kind::occupied: *out << "occupied"; return;
    }
}

// A bold run Hi followed by a plain x prints as [B"Hi" "x" ], so the borders between runs stay
// visible.
inline void PrintTo(const StyledText& text, std::ostream* out)
{
    *out << '[';
    for (const TextRun& run : text.runs) {
        *out << (run.bold ? "B" : "") << (run.italic ? "I" : "") << '"' << run.text.toStdString() << "\" ";
    }
    *out << ']';
}

}

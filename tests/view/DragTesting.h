#pragma once

#include "StageTesting.h"

#include "model/Grid.h"
#include "model/Landing.h"

#include <QString>

#include <optional>

namespace tessera::test {

// A stage over one 7 × 5 layout of three pages:
// page 0: "Tools" (App 1 to 3), "Games" (App 4 to 36, two folder pages), App 37 to 69;
// page 1: App 70 to 104; page 2: App 105 alone.
class DragStageTest : public StageTest {
protected:
    void startDragLayout(Language language = Language::english);

    static QString id(int n) { return QStringLiteral("com.example.app%1").arg(n); }
    static QString tools() { return QStringLiteral("group:tools"); }
    static QString games() { return QStringLiteral("group:games"); }
    const Grid& grid() const { return library->file().layout.grid; }
    void type(const QString& text);
};

}

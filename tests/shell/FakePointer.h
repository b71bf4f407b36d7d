/*
 * Answers pointer and screen queries from public fields, read afresh on each call.
 */
#pragma once

#include "platform/Pointer.h"
#include "platform/ScreenFrames.h"

#include <QList>
#include <QRect>

#include <optional>

namespace tessera::test {

// A pointer that stays where the test puts it.
class FakePointer final : public Pointer {
public:
    // Empty until a test sets it, so state() reports nothing by default.
    std::optional<State> pointer;

    std::optional<State> state() const override { return pointer; }
};

class FakeScreenFrames final : public ScreenFrames {
public:
    QList<QRect> screens{QRect(0, 0, 1280, 800)};

    QList<QRect> frames() const override { return screens; }
};

}

#pragma once

#include "platform/ManualClock.h"
#include "platform/System.h"
#include "view/Animator.h"
#include "view/Flipped.h"
#include "view/Motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsScene>

#include <gtest/gtest.h>

namespace tessera::test {

// Views on a manual clock, with motion on and the desktop's reduce-motion setting pinned off.
class AnimatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::overrideReduceMotion(false);
        Motion::setAllowed(true);
    }
    void TearDown() override
    {
        System::overrideReduceMotion(std::nullopt);
        Motion::setAllowed(true);
    }

    ManualClock clock{100.0};
    Animator animator{clock};
};

// The two ways motion is off: the preference, and the desktop asking for less motion.
struct MotionOff {
    const char* name;
    bool allowed;
    bool reduce;

    void apply() const
    {
        Motion::setAllowed(allowed);
        System::overrideReduceMotion(reduce);
    }
};
inline constexpr MotionOff kMotionOff[] = {{"preference off", false, false}, {"reduce motion", true, true}};

// A scene that behaves as if its window were active, so that items can take the keyboard focus.
inline void activate(QGraphicsScene& scene)
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&scene, &event);
}

}

#pragma once

#include "platform/Clock.h"
#include "view/TimingCurve.h"

#include <functional>
#include <memory>
#include <vector>

namespace tessera {

class Flipped;

// Drives the animations and the pending layouts of the views of one scene. Whoever owns a scene
// owns its animator and hands it to the views it builds; a subview joins its parent's.
//
// Animations (Flipped::addAnimation and the animator proxies) are modelled on layers: code sets
// and reads model values, painting shows presentation values computed from the running
// animations. A precise 16 ms ticker on the clock runs only while some view has an animation;
// each tick shows the presentation values and ends finished animations. Completions run once,
// from the tick that saw the end or, for a removal, from a zero-delay timer afterwards.
//
// Layouts (Flipped::setNeedsLayout) run once before the next paint of any window, from the event
// loop or at that paint, parents before children. Offscreen renders call `layoutMarked()` first.
//
// Main thread only; an animator outlives the views attached to it.
class Animator {
public:
    static constexpr double kFrameInterval = 0.016;

    explicit Animator(Clock& clock);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    Clock& clock() const { return m_clock; }
    double now() const { return m_clock.now(); }

    // Brings every view to the present: shows presentation values, ends finished animations and
    // runs their completions. Called by the ticker.
    void tick();
    bool isTicking() const { return m_ticker.isActive(); }
    // Views that have at least one animation.
    int animatedViews() const { return int(m_views.size()); }

    // An animation group (Motion::animate): changes made through animator proxies until `endGroup`
    // animate over `duration` with `curve`; `completion` runs once all of them have ended or been
    // removed, and also when there were none.
    void beginGroup(double duration, TimingCurve curve, std::function<void()> completion);
    void endGroup();

    // Runs every pending layout of this animator's views now.
    void layoutMarked();

    // One open or closing group, shared by its animations.
    struct Group {
        std::function<void()> completion;
        int pending = 0;
        bool closed = false;
    };
    // What a finished animation hands on.
    struct Finished {
        std::function<void()> completion;
        std::shared_ptr<Group> group;
    };

private:
    friend class Flipped;

    struct Open {
        double duration;
        TimingCurve curve;
        std::shared_ptr<Group> group;
    };

    const Open* currentGroup() const { return m_groups.empty() ? nullptr : &m_groups.back(); }
    void attach(Flipped* view);
    void detach(Flipped* view);
    // Runs completions soon, from a zero-delay timer, never inside the caller.
    void defer(Finished finished);
    void run(std::vector<Finished>& finished);
    void flush();
    void markForLayout(Flipped* view);
    void forgetLayout(Flipped* view);
    // Lays out the marked views inside `root` (all of them without one).
    void layOutMarked(const Flipped* root);
    void postLayoutPass();

    class LayoutPass;

    Clock& m_clock;
    std::vector<Flipped*> m_views;
    std::vector<Open> m_groups;
    std::vector<Finished> m_deferred;
    Clock::Timer m_ticker;
    Clock::Timer m_flush;
    int m_liveViews = 0;
    std::vector<Flipped*> m_layouts;
    // Posts the layout pass and runs it before a paint; its queued calls die with it.
    std::unique_ptr<LayoutPass> m_layoutPass;
    bool m_layoutPosted = false;
};

}

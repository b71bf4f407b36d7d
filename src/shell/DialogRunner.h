#pragma once

#include "shell/Alert.h"

#include <QString>

class QWidget;

namespace tessera {

// Runs alerts to their answer. The launcher asks through this seam, so that tests of its
// dialogs answer them without a window or a nested event loop.
class DialogRunner {
public:
    struct Answer {
        int response = 0; // the button chosen: Alert::kFirstButton and on
        QString text;     // the field's text at that moment; empty without a field

        bool operator==(const Answer&) const = default;
    };

    virtual ~DialogRunner() = default;

    // Shows the alert above `above` (the launcher panel, or nothing) and waits for its answer.
    virtual Answer run(const Alert::Content& content, QWidget* above) = 0;

    // Real alerts, each answered in a nested event loop.
    static DialogRunner& modal();
};

}

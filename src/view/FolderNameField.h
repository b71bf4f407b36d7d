#pragma once

#include <QLineEdit>

#include <functional>

namespace tessera {

// The editable name above an open folder: white, centred, without frame or background, in the
// system font at 30 points, medium. `startEdit` is what a click on it starts while it is not
// being edited.
class FolderNameField final : public QLineEdit {
public:
    FolderNameField();

    std::function<void()> startEdit;
};

}

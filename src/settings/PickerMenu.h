#pragma once

#include "model/Arrangement.h"
#include "settings/GlassButton.h"

class QMenu;

namespace tessera {

class Language;
class Library;

// The one-shot arrangement: a menu button whose menu holds the five orders; choosing one
// arranges the whole layout once by it.
class PickerMenu : public GlassButton {
    Q_OBJECT

public:
    PickerMenu(Library& library, const Language& language, QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();

    Library& m_library;
    QMenu* m_menu;
};

}

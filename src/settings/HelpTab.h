#pragma once

#include "model/Message.h"
#include "settings/GroupedForm.h"


namespace tessera {

class Language;
class GlassButton;
class SettingsView;

// The Help tab: a few illustrated hints on the launcher's basic operations, and the way to the
// About tab.
class HelpTab : public GroupedForm {
    Q_OBJECT

public:
    HelpTab(SettingsView& view, QWidget* parent = nullptr);

    GlassButton* aboutButton() const { return m_about; }

    // One hint: the symbol in the accent colour in a column of its own, and the text beside it,
    // wrapped over as many lines as it needs.
    static QWidget* hint(const QString& symbol, const QString& text);

private:
    SettingsView& m_view;
    GlassButton* m_about;
};

}

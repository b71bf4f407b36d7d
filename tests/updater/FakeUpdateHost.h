#pragma once

#include "library/Library.h"
#include "updater/UpdateController.h"
#include "updater/UpdateHost.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace tessera::test {

// The application controller as the updater sees it, with a library of its own in a folder of
// the test's home; it records every call the controller makes on it.
class FakeUpdateHost final : public QObject, public UpdateHost {
public:
    explicit FakeUpdateHost(const QString& storage, Clock& clock)
    {
        Library::Setup setup;
        setup.storage = storage;
        setup.roots = {};
        setup.keychain = AppCatalog::Keychain::skip;
        setup.clock = &clock;
        setup.calendar = [] { return 1.7e9; };
        setup.legacyDatabase = std::nullopt;
        m_library = std::make_unique<Library>(std::move(setup));
    }

    QObject* hostObject() override { return this; }
    bool visible() const override { return launcherVisible; }
    bool panelVisible() const override { return panelShown; }
    bool editingLayout() const override { return editing; }
    Library& library() override { return *m_library; }

    void setDialog(bool raised) override
    {
        dialog = raised;
        calls.append(raised ? QStringLiteral("dialog raised") : QStringLiteral("dialog cleared"));
    }
    void dismiss(Dismissal dismissal) override
    {
        QString call = dismissal == Dismissal::immediate ? QStringLiteral("dismiss at once") : QStringLiteral("dismiss");
        if (dialog)
            call += QStringLiteral(" under the dialog flag");
        calls.append(call);
        launcherVisible = false;
    }
    bool hidden() const override { return applicationHidden; }
    void unhideWithoutActivating() override
    {
        calls.append(QStringLiteral("unhide"));
        applicationHidden = false;
    }
    void activate() override { calls.append(QStringLiteral("activate")); }

    void setLanguage(Language language)
    {
        m_library->configure([language](Preferences& preferences) { preferences.language = language; });
    }

    bool launcherVisible = false;
    bool panelShown = false;
    bool editing = false;
    bool dialog = false;
    bool applicationHidden = false;
    QStringList calls;

private:
    std::unique_ptr<Library> m_library;
};

// The controller with the setters its roads use, for tests that need a stage, a version on offer
// or a pending update without a road.
class TestableUpdateController : public UpdateController {
public:
    using UpdateController::UpdateController;
    using UpdateController::setAvailableVersion;
    using UpdateController::setPending;
    using UpdateController::setStage;
};

}

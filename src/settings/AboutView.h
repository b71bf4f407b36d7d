#pragma once

#include "model/Language.h"
#include "platform/Clock.h"
#include "platform/LinkOpener.h"
#include "settings/Credit.h"
#include "settings/GroupedForm.h"
#include "settings/ProductInfo.h"
#include "updater/UpdateController.h"

#include <list>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessera {

class FormSection;
class GlassButton;
class ReleaseNotesLink;
class Switch;
class SymbolButton;
class TextBlock;

// The About tab: what is installed (the icon, name, version and build with a copy button, the
// copyright), the links to the product site, the release notes and the maker's suite, the
// software-update section bound to the update controller, and the credits of the components the
// build ships, each with its licence text on demand.
class AboutView : public GroupedForm {
    Q_OBJECT

public:
    static constexpr int kIconSide = 90;
    static constexpr double kCopiedFor = 1.5;

    AboutView(UpdateController& updater, Language language, Clock& clock, const ProductInfo& product = ProductInfo::main(),
              LinkOpener links = {}, QWidget* parent = nullptr);
    ~AboutView() override;

    // The status line of the update section for a stage.
    static QString summary(const UpdateController::Stage& stage, double lastCheck,
                           const std::optional<UpdateVersion>& available, Language language);
    // The product site's page for the language: its root in Chinese, else "en.html".
    static QUrl website(Language language);
    // What the copy button puts on the clipboard: "<name> <version> (<build>)".
    static QString versionText(const ProductInfo& product);

    const std::optional<Credit>& expanded() const { return m_expanded; }
    void setExpanded(std::optional<Credit> credit);
    bool copied() const { return m_copied; }
    // The copy button's action.
    void copyVersion();

    // What is on screen now, for tests.
    SymbolButton* copyButton() const { return m_copy; }
    TextBlock* summaryLine() const { return m_summary; }
    GlassButton* checkButton() const { return m_check; }
    Switch* automaticSwitch() const { return m_automatic; }
    Switch* onQuitSwitch() const { return m_onQuit; }
    ReleaseNotesLink* releaseNotes() const { return m_releaseNotes; }
    SymbolButton* disclosure(Credit credit) const;
    // The shown licence text of a credit; none while it is collapsed.
    QLabel* notice(Credit credit) const;

signals:
    void copiedChanged();
    void expandedChanged();

private:
    struct Entry {
        SymbolButton* disclosure = nullptr;
        QLabel* notice = nullptr;
    };

    QWidget* header();
    QWidget* linkRow();
    QWidget* updateRow();
    QWidget* creditEntry(Credit credit, int linkWidth);
    void refresh();
    void refreshReleaseNotes();
    void refreshCredits();
    void setCopied(bool copied);

    UpdateController& m_updater;
    Language m_language;
    Clock& m_clock;
    ProductInfo m_product;
    LinkOpener m_links;

    std::optional<Credit> m_expanded;
    bool m_copied = false;
    // One reset per click, none cancelled.
    std::list<Clock::Timer> m_resets;

    SymbolButton* m_copy = nullptr;
    QHBoxLayout* m_linkRow = nullptr;
    ReleaseNotesLink* m_releaseNotes = nullptr;
    TextBlock* m_summary = nullptr;
    GlassButton* m_check = nullptr;
    Switch* m_automatic = nullptr;
    QWidget* m_onQuitRow = nullptr;
    Switch* m_onQuit = nullptr;
    QList<Entry> m_entries;
};

}

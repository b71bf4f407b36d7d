/*
 * Builds the General form and keeps its controls in step with the stored preferences and the login
 * status. A user's action goes out through a binding of the settings view or a call to the login
 * item, and refresh copies the current state back into the controls. refresh runs once at the end
 * of construction, then whenever the library reports a file change or the view a login change, and
 * after each login call.
 */
#include "GeneralTab.h"

#include "library/Library.h"
#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/Switch.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <array>

namespace tessera {

namespace {

// The display picker's options, by the value they store.
constexpr std::array<Message, 3> kDisplays = {Message::displayAtPointer, Message::primaryDisplay,
                                              Message::activeDisplay};

bool showsOn(LoginItem::Status status)
{
    // An item that waits for approval counts as on, because it is already registered; the approval
    // row tells the user what is left to do.
    return status == LoginItem::Status::enabled || status == LoginItem::Status::requiresApproval;
}

QComboBox* picker(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

Switch* toggle(const QString& name, QWidget* parent)
{
    auto* button = new Switch(parent);
    button->setObjectName(name);
    return button;
}

}

// The controls begin as children of the tab and move into their rows when addRow reparents them.
GeneralTab::GeneralTab(SettingsView& view, QWidget* parent)
    : GroupedForm(parent)
    , m_view(view)
    , m_language(picker(QStringLiteral("language"), this))
    , m_login(toggle(QStringLiteral("openAtLogin"), this))
    , m_approval(new GlassButton({}, this))
    , m_menuBar(toggle(QStringLiteral("showMenuIcon"), this))
    , m_display(picker(QStringLiteral("display"), this))
    , m_firstPage(toggle(QStringLiteral("openFirstPage"), this))
{
    const Language language = view.language();

    FormSection* first = addSection();
    // Only the first option is in the interface language; each language is named in its own.
    m_language->addItem(language(Message::followSystem), QVariant::fromValue(int(Language::system)));
    for (const Language option : Language::supported())
        m_language->addItem(option.nativeName(), QVariant::fromValue(int(option)));
    first->addRow(language(Message::language), m_language);
    first->addRow(language(Message::openAtLogin), m_login);
    m_approval->setObjectName(QStringLiteral("allowLogin"));
    m_approval->setText(language(Message::allowLogin));
    // The whole row is kept, not just the button, so that hiding it also removes its margins and
    // hairline.
    m_approvalRow = first->addRow(m_approval);
    // addRow would stretch the button across the row; the alignment keeps it at its own size on
    // the trailing side.
    m_approvalRow->layout()->setAlignment(m_approval, Qt::AlignTrailing | Qt::AlignVCenter);
    first->addRow(language(Message::showMenuIcon), m_menuBar);

    FormSection* second = addSection({}, language(Message::rememberPage));
    // These items carry no data, since the index itself is stored: picking the third option stores
    // 2. Reordering kDisplays would therefore change what saved values mean.
    for (const Message option : kDisplays)
        m_display->addItem(language(option));
    second->addRow(language(Message::display), m_display);
    second->addRow(language(Message::openFirstPage), m_firstPage);

    FormSection* third = addSection();
    // Made without a parent because addRow gives it one.
    auto* dock = new QWidget;
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dockLayout->setSpacing(6);
    dockLayout->addWidget(new SymbolIcon(QStringLiteral("dock.rectangle"), 13, QFont::DemiBold, SettingsStyle::primary, dock));
    TextBlock* keep = FormSection::text(language(Message::keepInDock), dock);
    keep->setFont(SettingsStyle::headline());
    dockLayout->addWidget(keep, 1, Qt::AlignVCenter);
    third->addRow(dock);
    TextBlock* help = FormSection::text(language(Message::dockHelp));
    SettingsStyle::makeSecondary(help);
    third->addRow(help);

    // activated is sent for a user's choice only, not for setCurrentIndex, so a refresh does not
    // write the preference back.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<Language::Case>(m_language->itemData(index).toInt());
        m_view.bind(&Preferences::language).set(chosen);
    });
    connect(m_login, &Switch::clicked, this, [this](bool on) { toggleLogin(on); });
    connect(m_approval, &GlassButton::clicked, this, [this] { m_view.loginItem().openApprovalSettings(); });
    connect(m_menuBar, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::menuBar).set(on); });
    connect(m_display, &QComboBox::activated, this,
            [this](int index) { m_view.bind(&Preferences::screen).set(qint64(index)); });
    connect(m_firstPage, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::firstPage).set(on); });

    connect(&view.library(), &Library::fileChanged, this, &GeneralTab::refresh);
    connect(&view, &SettingsView::loginChanged, this, &GeneralTab::refresh);
    // Until this call the controls show defaults rather than the stored values.
    refresh();
}

void GeneralTab::refresh()
{
    const Preferences& settings = m_view.library().file().settings;
    {
        // Each blocker lives in its own braces, so a control is silent only while it is being set
        // and its signals work again right after.
        const QSignalBlocker blocker(m_language);
        // findData gives -1 for a stored language that is not among the options, and the picker
        // then shows no selection.
        m_language->setCurrentIndex(m_language->findData(int(settings.language)));
    }
    {
        const QSignalBlocker blocker(m_login);
        m_login->setChecked(showsOn(m_view.login()));
    }
    // This follows the same status as the switch above, so the row appears only while the switch
    // is on and approval is still pending.
    m_approvalRow->setVisible(m_view.login() == LoginItem::Status::requiresApproval);
    {
        const QSignalBlocker blocker(m_menuBar);
        m_menuBar->setChecked(settings.menuBar);
    }
    {
        const QSignalBlocker blocker(m_display);
        // Values outside the three act as the first.
        const qint64 screen = settings.screen;
        // The range is checked on the 64-bit value before it is narrowed, so a huge number cannot
        // wrap into a valid index. A stored 2 selects the third option, while -1 or 3 shows the
        // first; the stored value itself is not changed here.
        m_display->setCurrentIndex(screen >= 0 && screen < qint64(kDisplays.size()) ? int(screen) : 0);
    }
    {
        const QSignalBlocker blocker(m_firstPage);
        m_firstPage->setChecked(settings.firstPage);
    }
}

// The login item is the system's, not a preference: the call is made at once, and the switch
// then shows what the system reports, whatever was asked.
void GeneralTab::toggleLogin(bool on)
{
    LoginItem& item = m_view.loginItem();
    // A value here is the text of a failure, and an empty optional means the call went through.
    const std::optional<QString> failure = on ? item.registerItem() : item.unregisterItem();
    if (failure)
        m_view.report(*failure);
    // The status is read again after a failure too, since the outcome may differ from the request.
    m_view.setLogin(item.status());
    // Called directly so that the switch is corrected even when the status is the same as before:
    // after a failed registration it goes back to off, whatever the click did to it.
    refresh();
}

}

/*
 * Builds a form of switches, pickers, a chord recorder and warnings over the stored preferences.
 * Data runs in two separate directions: user actions write one preference through the view's bind,
 * and refresh copies the library's settings and the triggers' status into the controls. Refresh
 * runs at the end of construction and again on each change signal from the library or the
 * triggers. The two paths stay apart because the handlers listen to signals of user actions and
 * refresh blocks the controls' signals while it sets them.
 */
#include "ShortcutsTab.h"

#include "library/Library.h"
#include "platform/DesktopSettings.h"
#include "settings/FormSection.h"
#include "settings/GlassButton.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutWarning.h"
#include "settings/Switch.h"
#include "settings/TextBlock.h"
#include "settings/TriggerStatus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>

#include <array>

namespace tessera {
namespace {

// One picker entry: the number written to the preferences and the text shown for it.
struct Choice {
    qint64 value;
    Message label;
};

// The picker is filled in this order and its handler uses the chosen index to look up the value
// here, so the array and the entries must stay in step.
constexpr std::array<Choice, 5> kCorners = {{
    {0, Message::off},
    {1, Message::topLeft},
    {2, Message::topRight},
    {3, Message::bottomLeft},
    {4, Message::bottomRight},
}};

// Index and stored value differ here: choosing the second entry, index 1, stores 3. Storing the
// index itself would be wrong.
constexpr std::array<Choice, 4> kPinches = {{
    {0, Message::off},
    {3, Message::threeFingers},
    {4, Message::fourFingers},
    {5, Message::fiveFingers},
}};

constexpr int kSwitchSpacing = 12;

template <size_t N>
QComboBox* picker(const QString& name, const std::array<Choice, N>& choices, Language language)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The value travels as item data typed qint64, the same type that select searches for.
    for (const Choice& choice : choices)
        box->addItem(language(choice.label), QVariant::fromValue(choice.value));
    return box;
}

// A stored value the picker does not offer shows as no choice.
void select(QComboBox* box, qint64 value)
{
    // Without the blocker, setting the index would announce a change that the user did not make.
    // findData gives -1 for an unknown value, which clears the selection: a stored pinch of 2
    // leaves the picker blank.
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(QVariant::fromValue(value)));
}

Switch* toggle(const QString& name)
{
    auto* button = new Switch;
    button->setObjectName(name);
    return button;
}

}

// The view is kept by reference and used by refresh and by the handlers, so it has to outlive the
// tab. Headings, labels and picker entries take their language once here; refresh passes the
// current language to the recorder and the warnings.
ShortcutsTab::ShortcutsTab(SettingsView& view, QWidget* parent)
    : GroupedForm(parent)
    , m_view(view)
    , m_hotkey(toggle(QStringLiteral("shortcut")))
    , m_recorder(new ShortcutRecorder([this](const Shortcut& shortcut) { record(shortcut); }))
    , m_shortcutWarning(new ShortcutWarning)
    , m_f4(toggle(QStringLiteral("useF4")))
    , m_f4Warning(new ShortcutWarning)
{
    const Language language = view.language();

    FormSection* open = addSection(language(Message::openAndClose), language(Message::cornerHelp));
    auto* hotkeyRow = new QWidget;
    auto* hotkeyLayout = new QHBoxLayout(hotkeyRow);
    hotkeyLayout->setContentsMargins(0, 0, 0, 0);
    hotkeyLayout->setSpacing(kSwitchSpacing);
    hotkeyLayout->addWidget(FormSection::text(language(Message::shortcut), hotkeyRow), 1, Qt::AlignVCenter);
    // The switch and the recorder were created without a parent; adding them to this layout makes
    // them children of hotkeyRow.
    hotkeyLayout->addWidget(m_hotkey, 0, Qt::AlignVCenter);
    m_recorder->setObjectName(QStringLiteral("recorder"));
    hotkeyLayout->addWidget(m_recorder, 0, Qt::AlignVCenter);
    open->addRow(hotkeyRow);
    m_shortcutWarning->setObjectName(QStringLiteral("shortcutWarning"));
    // The row that addRow returns is kept because refresh hides the whole row, not just the
    // warning inside it.
    m_shortcutWarningRow = open->addRow(m_shortcutWarning);
    open->addRow(language(Message::useF4), m_f4);
    m_f4Warning->setObjectName(QStringLiteral("f4Warning"));
    m_f4WarningRow = open->addRow(m_f4Warning);
    m_corner = picker(QStringLiteral("hotCorner"), kCorners, language);
    open->addRow(language(Message::hotCorner), m_corner);

    FormSection* trackpad = addSection(language(Message::experimentalTrackpad), language(Message::trackpadPrivacy));
    m_pinch = picker(QStringLiteral("pinch"), kPinches, language);
    trackpad->addRow(language(Message::pinch), m_pinch);
    m_noTrackpad = FormSection::text(language(Message::noTrackpad));
    m_noTrackpad->setObjectName(QStringLiteral("noTrackpad"));
    QPalette orange = m_noTrackpad->palette();
    orange.setColor(QPalette::WindowText, SettingsStyle::warning(orange));
    m_noTrackpad->setPalette(orange);
    m_noTrackpadRow = trackpad->addRow(m_noTrackpad);
    TextBlock* help = FormSection::text(language(Message::trackpadHelp));
    SettingsStyle::makeSecondary(help);
    trackpad->addRow(help);
    m_trackpadSettings = new GlassButton(language(Message::trackpadSettings));
    m_trackpadSettings->setObjectName(QStringLiteral("trackpadSettings"));
    QWidget* settingsRow = trackpad->addRow(m_trackpadSettings);
    // Leading alignment puts the button at the left edge, or at the right edge in a right-to-left
    // layout.
    settingsRow->layout()->setAlignment(m_trackpadSettings, Qt::AlignLeading | Qt::AlignVCenter);

    // clicked reports the user's own action, while setChecked in refresh does not emit it;
    // listening to toggled instead would tie writing to refreshing.
    connect(m_hotkey, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::hotkey).set(on); });
    connect(m_f4, &Switch::clicked, this, [this](bool on) { m_view.bind(&Preferences::f4).set(on); });
    // activated is emitted only for a choice by the user, so the index is that of a real entry and
    // can address the array directly.
    connect(m_corner, &QComboBox::activated, this,
            [this](int index) { m_view.bind(&Preferences::corner).set(kCorners[size_t(index)].value); });
    connect(m_pinch, &QComboBox::activated, this,
            [this](int index) { m_view.bind(&Preferences::pinch).set(kPinches[size_t(index)].value); });
    // Both warnings lead to the same retry, which is not told which hot key it was asked for.
    for (ShortcutWarning* warning : {m_shortcutWarning, m_f4Warning})
        connect(warning, &ShortcutWarning::checkAgainClicked, this, [this] { m_view.triggers().retry(); });
    // Nothing comes back: the desktop's settings program shows itself, or there is none.
    connect(m_trackpadSettings, &GlassButton::clicked, this, [] { DesktopSettings::openTrackpadSettings(); });

    connect(&view.library(), &Library::fileChanged, this, &ShortcutsTab::refresh);
    connect(&view.triggers(), &TriggerStatus::changed, this, &ShortcutsTab::refresh);
    // The controls hold no stored values until this first call.
    refresh();
}

void ShortcutsTab::refresh()
{
    const Preferences& settings = m_view.library().file().settings;
    const TriggerStatus& triggers = m_view.triggers();
    const Language language = m_view.language();
    {
        const QSignalBlocker blocker(m_hotkey);
        m_hotkey->setChecked(settings.hotkey);
    }
    // The recorder follows the hot key switch: with the hot key off it still shows the chord but
    // cannot capture a new one.
    m_recorder->sync(settings.shortcut, language, settings.hotkey);
    const std::optional<HotKeyIssue> shortcutIssue = triggers.shortcutIssue();
    // The texts are set before the row is shown, so a warning does not appear with those of an
    // earlier issue.
    if (shortcutIssue)
        m_shortcutWarning->setIssue(*shortcutIssue, language);
    m_shortcutWarningRow->setVisible(shortcutIssue.has_value());
    {
        const QSignalBlocker blocker(m_f4);
        m_f4->setChecked(settings.f4);
    }
    const std::optional<HotKeyIssue> f4Issue = triggers.f4Issue();
    if (f4Issue)
        m_f4Warning->setIssue(*f4Issue, language);
    m_f4WarningRow->setVisible(f4Issue.has_value());
    select(m_corner, settings.corner);
    select(m_pinch, settings.pinch);
    m_noTrackpadRow->setVisible(!triggers.pinchOK());
}

// Shown by the program, not brought back by the window system (a window restored from its
// minimised state shows its tab again without a new attempt).
void ShortcutsTab::showEvent(QShowEvent* event)
{
    GroupedForm::showEvent(event);
    if (!event->spontaneous())
        m_view.triggers().retry();
}

// Recording the chord that is stored already asks for another attempt to register it;
// anything else, even a chord that differs only in how it is shown, is stored.
void ShortcutsTab::record(const Shortcut& shortcut)
{
    // Returning here leaves the preferences untouched.
    if (shortcut == m_view.library().file().settings.shortcut) {
        m_view.triggers().retry();
        return;
    }
    m_view.bind(&Preferences::shortcut).set(shortcut);
}

}

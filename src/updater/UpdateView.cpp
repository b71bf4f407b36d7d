/*
 * Shows the state of a software update as an icon, headline, detail line, progress bar and
 * buttons, and passes clicks to the callbacks it was given. The constructor makes the lasting
 * widgets; `setState` stores a new state, and `rebuild` derives the texts, bar, link and buttons
 * from it and then fits the height. Return and Escape reach the same callbacks by clicking the
 * current default or cancel button.
 */
#include "updater/UpdateView.h"

#include "library/BundleIcon.h"
#include "model/TextFormat.h"
#include "updater/ReleaseNotesLink.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

using Kind = UpdateController::Stage::Kind;

constexpr int kRowSpacing = 16;
constexpr int kColumnSpacing = 10;
// The bar counts in thousandths, so that a fraction shows to a tenth of a percent.
constexpr int kProgressSteps = 1000;

QString versionText(const std::optional<UpdateVersion>& version, const QString& unknown)
{
    return version ? version->description() : unknown;
}

// A label sets its paragraph by the text's first strong letter, so a right-to-left text that opens
// with the product's Latin name would read left to right; a mark puts the paragraph the
// language's way.
QString directed(const QString& text, Language language)
{
    return language.isRTL() ? QChar(0x200F) + text : text;
}

// An en dash stands for a version nobody knows.
const QString& kUnknownVersion()
{
    static const QString dash(QChar(0x2013));
    return dash;
}

}

UpdateView::UpdateView(Actions actions, LinkOpener links, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_links(std::move(links))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kRowSpacing);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(kIconSide, kIconSide);
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels, rounded up, and then marked with the ratio, so that the icon
    // keeps its size on screen and stays sharp on dense displays.
    QImage icon = BundleIcon::application(int(std::ceil(kIconSide * ratio)));
    icon.setDevicePixelRatio(ratio);
    m_icon->setPixmap(QPixmap::fromImage(icon));
    m_icon->setScaledContents(true);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    m_column = new QVBoxLayout();
    m_column->setSpacing(kColumnSpacing);
    row->addLayout(m_column, 1);

    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    QFont headlineFont = m_headline->font();
    headlineFont.setWeight(QFont::Bold);
    m_headline->setFont(headlineFont);
    m_column->addWidget(m_headline);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_column->addWidget(m_detail);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    m_column->addWidget(m_progress);

    // Takes the spare height when the minimum exceeds the content, keeping the text at the top and
    // the buttons at the bottom.
    m_column->addStretch(1);

    m_buttonRow = new QHBoxLayout();
    // Pushes the buttons to the trailing edge, which is the left one in a right-to-left layout.
    m_buttonRow->addStretch(1);
    m_column->addLayout(m_buttonRow);

    setFixedWidth(kWidth);
    // Fills the view from the default state; `setState` would return early for a state equal to
    // it.
    rebuild();
}

UpdateView::~UpdateView() = default;

void UpdateView::setState(const State& state)
{
    // Rebuilding replaces the buttons and moves the focus, so an unchanged state must not cause
    // it.
    if (state == m_state)
        return;
    m_state = state;
    rebuild();
}

// Works from `m_state` in three steps: chooses the texts and the bar's mode by stage, replaces the
// link and the buttons, then sets focus and height.
void UpdateView::rebuild()
{
    const Language language = m_state.language;
    const QString offered = versionText(m_state.available, QString());
    const QString installed = versionText(m_state.installed, kUnknownVersion());
    setLayoutDirection(language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(language.identifier()));

    enum class Bar { none, indeterminate, fraction };
    // Stays in place for `idle` and `checking`, which set no headline of their own.
    Message headline = Message::checking;
    QString detail;
    Bar bar = Bar::none;
    const auto& stage = m_state.stage;
    switch (stage.kind) {
    case Kind::idle:
        detail = language(Message::installedVersion, installed);
        break;
    case Kind::checking:
        detail = language(Message::installedVersion, installed);
        bar = Bar::indeterminate;
        break;
    case Kind::current:
        headline = Message::upToDate;
        detail = language(Message::installedVersion, installed);
        break;
    case Kind::downloading:
        headline = Message::downloadingProduct;
        // Without a known fraction the bar shows activity and the detail a general text instead of
        // a percentage.
        if (stage.fraction) {
            detail = TextFormat::percent(*stage.fraction, language.identifier());
            bar = Bar::fraction;
        } else {
            detail = language(Message::downloadingImage);
            bar = Bar::indeterminate;
        }
        break;
    case Kind::verifying:
        headline = Message::verifying;
        detail = language(Message::checkingSignatures);
        bar = Bar::indeterminate;
        break;
    case Kind::ready:
        headline = Message::productReady;
        detail = m_state.inPlace ? language(Message::installHelp, installed) : language(Message::manualInstallHelp);
        break;
    case Kind::waiting:
        headline = Message::waitingForEdits;
        detail = language(Message::finishEditing);
        bar = Bar::indeterminate;
        break;
    case Kind::installing:
        headline = Message::installing;
        detail = language(Message::reopening);
        bar = Bar::indeterminate;
        break;
    case Kind::opened:
        headline = Message::imageOpened;
        detail = language(Message::dragToApplications);
        break;
    case Kind::failed:
        headline = Message::softwareUpdate;
        detail = language(stage.message.value_or(Message::updateIncomplete));
        break;
    }
    // These three headlines take the offered version as an argument; the others are formatted
    // without one.
    const bool offersVersion
        = headline == Message::downloadingProduct || headline == Message::productReady || headline == Message::installing;
    m_headline->setText(directed(offersVersion ? language(headline, offered) : language(headline), language));
    m_detail->setText(directed(detail, language));

    // A button may be rebuilt away by its own click, so the old ones go once the event is over.
    if (m_releaseNotes) {
        m_releaseNotes->hide();
        // The old widget exists until the event loop deletes it; without a name it cannot be found
        // in place of the new "releaseNotes".
        m_releaseNotes->setObjectName(QString());
        m_column->removeWidget(m_releaseNotes);
        m_releaseNotes->deleteLater();
        m_releaseNotes = nullptr;
    }
    if (m_state.available) {
        m_releaseNotes = new ReleaseNotesLink(*m_state.available, language, m_links, this);
        m_releaseNotes->setObjectName(QStringLiteral("releaseNotes"));
        // Placed directly under the detail line and above the bar; the alignment keeps it at its
        // own width instead of filling the column.
        m_column->insertWidget(m_column->indexOf(m_detail) + 1, m_releaseNotes, 0, Qt::AlignLeading);
        m_releaseNotes->show();
    }

    m_progress->setVisible(bar != Bar::none);
    if (bar == Bar::indeterminate) {
        // Equal bounds of zero make Qt show a busy indicator instead of a value.
        m_progress->setRange(0, 0);
    } else {
        m_progress->setRange(0, kProgressSteps);
        // Clamped before scaling, so a fraction of 1.2 gives 1000; 0.4567 gives 457.
        const double fraction = std::clamp(stage.fraction.value_or(0.0), 0.0, 1.0);
        m_progress->setValue(int(std::lround(fraction * kProgressSteps)));
    }

    for (QPushButton* button : std::as_const(m_buttons)) {
        button->hide();
        button->setObjectName(QString());
        m_buttonRow->removeWidget(button);
        button->deleteLater();
    }
    m_buttons.clear();
    // Both pointers may refer to buttons just scheduled for deletion; left set, the focus step or
    // the key handler could reach a destroyed one.
    m_cancelButton = nullptr;
    m_defaultButton = nullptr;
    // `installing` adds no button, so neither Return nor Escape triggers a callback while it is
    // shown.
    switch (stage.kind) {
    case Kind::downloading:
    case Kind::checking:
    case Kind::verifying:
    case Kind::waiting:
        addButton(Message::cancel, Role::cancel, m_actions.cancel);
        break;
    case Kind::failed:
        addButton(Message::close, Role::cancel, m_actions.cancel);
        addButton(Message::checkAgain, Role::primary, m_actions.check);
        break;
    case Kind::idle:
    case Kind::current:
    case Kind::opened:
        // Acknowledging uses the same callback as cancelling. The button is primary, so Return
        // presses it, while Escape finds no cancel button.
        addButton(Message::ok, Role::primary, m_actions.cancel);
        break;
    case Kind::ready:
        addButton(Message::later, Role::cancel, m_actions.cancel);
        addButton(m_state.inPlace ? Message::restart : Message::openImage, Role::primary, m_actions.install);
        break;
    case Kind::installing:
        break;
    }
    // The keyboard starts on the button Return would press.
    if (QPushButton* first = m_defaultButton ? m_defaultButton : m_cancelButton)
        first->setFocus(Qt::OtherFocusReason);
    fitHeight();
}

// Appends a button and records it by role, for `rebuild` to focus and `keyPressEvent` to click.
// Its handler holds a copy of `action`, and an empty one makes the click do nothing.
QPushButton* UpdateView::addButton(Message title, Role role, const std::function<void()>& action)
{
    auto* button = new QPushButton(m_state.language(title), this);
    button->setObjectName(QStringLiteral("button-") + rawValue(title));
    if (role == Role::cancel)
        m_cancelButton = button;
    if (role == Role::primary) {
        m_defaultButton = button;
        button->setDefault(true);
    }
    connect(button, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    m_buttonRow->addWidget(button);
    button->show();
    m_buttons.append(button);
    return button;
}

// Wrapped text makes the height depend on the width, so the layout is asked for its height at
// `kWidth`. It is activated first so that the measurement reflects the texts and buttons just
// changed.
void UpdateView::fitHeight()
{
    QLayout* row = layout();
    row->activate();
    const int content = row->hasHeightForWidth() ? row->totalHeightForWidth(kWidth) : row->totalSizeHint().height();
    setFixedHeight(std::max(kMinimumHeight, content));
}

void UpdateView::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries its own modifier, which is ignored here; Shift+Return or
    // Ctrl+Escape goes on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_defaultButton) {
        m_defaultButton->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && m_cancelButton) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font or style can change line heights and wrapping while the state stays the same, so
    // the height alone is redone.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}

}

/*
 * Builds the settings screen and keeps it in step with the library and the navigation through
 * their signals. A change of language replaces the whole body, a change of tab only the content
 * below the header, and other library changes refresh single parts. State that must survive this
 * lives in the view itself, and so does the dialog, which is a child of the view and not of the
 * body. Language and direction have to be applied before any part is built, because the parts read
 * them in their constructors.
 */
#include "SettingsView.h"

#include "library/BundleIcon.h"
#include "library/Library.h"
#include "settings/AboutView.h"
#include "settings/AppearanceTab.h"
#include "settings/AppsTab.h"
#include "settings/FilePicker.h"
#include "settings/GeneralTab.h"
#include "settings/GlassButton.h"
#include "settings/GroupedForm.h"
#include "settings/HelpTab.h"
#include "settings/LayoutTab.h"
#include "settings/ProductInfo.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsStyle.h"
#include "settings/ShortcutsTab.h"
#include "settings/TextBlock.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace tessera {

namespace {
constexpr int kDialogIconSide = 64;
}

SettingsView::SettingsView(Library& library, TriggerStatus& triggers, SettingsNavigation& navigation,
                           SettingsHost& host, LoginItem& loginItem, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_triggers(triggers)
    , m_navigation(navigation)
    , m_host(host)
    , m_loginItem(loginItem)
    , m_clock(clock)
    , m_ownPicker(std::make_unique<FilePicker>())
    , m_picker(m_ownPicker.get())
    , m_login(loginItem.status())
    , m_root(new QVBoxLayout(this))
{
    setFixedSize(kSize);
    setAutoFillBackground(true);
    setFont(SettingsStyle::body());
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    connect(&library, &Library::fileChanged, this, &SettingsView::libraryFileChanged);
    // The lambda looks up m_sidebar when the signal comes, so it reaches the current sidebar after
    // a rebuild without a new connection.
    connect(&library, &Library::catalogChanged, this, [this] { m_sidebar->refreshFooter(); });
    connect(&library, &Library::scanningChanged, this, [this] { m_sidebar->refreshFooter(); });
    connect(&library, &Library::errorChanged, this, &SettingsView::refreshError);
    connect(&navigation, &SettingsNavigation::selectedChanged, this, &SettingsView::showSelectedTab);
    // A user who changed the login item elsewhere and comes back sees its state now.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only becoming active asks for the status again; setLogin stays silent when it is
        // unchanged.
        if (state == Qt::ApplicationActive)
            setLogin(m_loginItem.status());
    });
    // Until this call the sidebar, title and error line are null, and the slots connected above
    // use them without a check.
    rebuild();
}

// Defined here, where FilePicker is a complete type, as the unique_ptr that owns it needs.
SettingsView::~SettingsView() = default;

Language SettingsView::language() const
{
    return m_library.file().settings.language;
}

void SettingsView::setLogin(LoginItem::Status status)
{
    if (status == m_login)
        return;
    m_login = status;
    // Emitted after the store, so that a slot calling login() gets the new status. The next two
    // setters keep the same order.
    emit loginChanged();
}

void SettingsView::setAppFilter(const QString& filter)
{
    if (filter == m_appFilter)
        return;
    m_appFilter = filter;
    emit appFilterChanged();
}

void SettingsView::setOnlyHidden(bool onlyHidden)
{
    if (onlyHidden == m_onlyHidden)
        return;
    m_onlyHidden = onlyHidden;
    emit onlyHiddenChanged();
}

void SettingsView::libraryFileChanged()
{
    // The stored language already differs from the one on screen here. A rebuild also makes a new
    // sidebar with fresh numbers, so the footer needs no refresh of its own.
    if (language() != m_builtLanguage) {
        rebuild();
        return;
    }
    m_sidebar->refreshFooter();
}

void SettingsView::applyLanguage()
{
    const Language language = this->language();
    m_builtLanguage = language;
    // Child widgets inherit the direction, and the sidebar reads it for its footer margins while
    // it is being built.
    setLayoutDirection(language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(language.identifier()));
    setWindowTitle(language(Message::settings));
}

// The whole screen in the current language. The old one may be running the handler that
// changed the language (the language picker's), so it goes only once that has returned.
void SettingsView::rebuild()
{
    // Taken before the old body is hidden, since hiding it moves the focus away. Only a focused
    // widget inside the body that has an object name can be found again; otherwise the name stays
    // empty.
    const QWidget* focus = focusWidget();
    const QString focusName = focus && m_body && m_body->isAncestorOf(focus) ? focus->objectName() : QString();
    if (m_body) {
        // Out of the layout at once, so that the old body takes no space beside the new one while
        // it waits for deletion.
        m_root->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    applyLanguage();
    const Language language = this->language();

    m_body = new QWidget(this);
    auto* columns = new QHBoxLayout(m_body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_sidebar = new SettingsSidebar(*this, m_body);
    columns->addWidget(m_sidebar);
    auto* divider = new QFrame(m_body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    QPalette dividerColors = divider->palette();
    // A plain frame draws its line in the WindowText colour, so the hairline's colour goes into
    // that role.
    dividerColors.setColor(QPalette::WindowText, SettingsStyle::separator(dividerColors));
    divider->setPalette(dividerColors);
    columns->addWidget(divider);

    auto* detail = new QWidget(m_body);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);
    auto* header = new QWidget(detail);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(21, 15, 21, 6);
    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(SettingsStyle::title());
    headerLayout->addWidget(m_title);
    headerLayout->addStretch(1);
    auto* showLauncher = new GlassButton(language(Message::showLauncher), header);
    showLauncher->setObjectName(QStringLiteral("showLauncher"));
    connect(showLauncher, &GlassButton::clicked, this, [this] { m_host.presentLauncher(); });
    headerLayout->addWidget(showLauncher);
    m_detail->addWidget(header);
    m_error = new TextBlock({}, detail);
    m_error->setAlignment(Qt::AlignHCenter);
    QPalette errorColors = m_error->palette();
    errorColors.setColor(QPalette::WindowText, SettingsStyle::warning(errorColors));
    m_error->setPalette(errorColors);
    m_detail->addWidget(m_error);
    columns->addWidget(detail, 1);

    // The old content belongs to the old body and goes with it. Left set, it would make
    // showSelectedTab remove it from a layout it was never in.
    m_content = nullptr;
    m_root->addWidget(m_body);
    // A layout would show a widget added to a visible window only from the event loop.
    m_body->show();
    refreshError();
    showSelectedTab();
    // The dialog survives the rebuild, so its title, direction and button are brought to the new
    // language; the reported message stays as it was.
    if (m_dialog)
        retextDialog();
    // After showSelectedTab, because the control may be in the tab's content. With the focus on
    // "showLauncher", for example, the new button of that name gets it.
    if (!focusName.isEmpty())
        if (QWidget* again = m_body->findChild<QWidget*>(focusName))
            again->setFocus();
}

// A change of tab replaces the content: a tab's own state starts afresh each time it shows.
void SettingsView::showSelectedTab()
{
    const PreferenceTab tab = m_navigation.selected();
    m_sidebar->refreshSelection();
    m_title->setText(tab.name(language()));
    if (m_content) {
        m_detail->removeWidget(m_content);
        m_content->hide();
        // Deferred, because the tab may have been changed from a handler of a widget inside this
        // content.
        m_content->deleteLater();
    }
    m_content = makeTab(tab);
    m_content->setObjectName(QStringLiteral("content-") + tab.rawValue());
    // The stretch gives the tab all the height that the header and error line leave.
    m_detail->addWidget(m_content, 1);
    m_content->show();
}

// Each tab is a widget of its own; the ones still to come show an empty form.
QWidget* SettingsView::makeTab(PreferenceTab tab)
{
    // The detail column's widget, on which m_detail was constructed.
    QWidget* parent = m_detail->parentWidget();
    switch (tab) {
    case PreferenceTab::general:
        return new GeneralTab(*this, parent);
    case PreferenceTab::shortcuts:
        return new ShortcutsTab(*this, parent);
    case PreferenceTab::appearance:
        return new AppearanceTab(*this, parent);
    case PreferenceTab::help:
        return new HelpTab(*this, parent);
    case PreferenceTab::apps:
        return new AppsTab(*this, parent);
    case PreferenceTab::layout:
        return new LayoutTab(*this, parent);
    case PreferenceTab::about:
        // The About tab gets the language as a value, so it follows a change only because rebuild
        // makes a new tab.
        return new AboutView(m_host.updater(), language(), m_clock, ProductInfo::main(), LinkOpener(), parent);
    }
    return new GroupedForm(parent);
}

void SettingsView::refreshError()
{
    const std::optional<QString>& error = m_library.error();
    m_error->setText(error.value_or(QString()));
    // Without an error the line takes no space.
    m_error->setVisible(error.has_value());
}

QMessageBox* SettingsView::dialog() const
{
    return m_dialog;
}

void SettingsView::report(const QString& message)
{
    m_dialogMessage = message;
    // Stays true until the dialog's finished signal clears it, however the dialog is closed.
    m_showDialog = true;
    openDialog();
}

// One alert for every report; its one button only closes it.
void SettingsView::openDialog()
{
    // Made on the first report and reused. The QPointer turns null if the dialog is destroyed, and
    // the next report then makes another.
    if (!m_dialog) {
        m_dialog = new QMessageBox(this);
        m_dialog->setTextFormat(Qt::PlainText);
        const qreal ratio = devicePixelRatioF();
        // At a ratio of 2 this asks for 128 pixels, which the ratio set on the pixmap shows as 64
        // points. The ratio is read only when the dialog is made.
        QPixmap icon = QPixmap::fromImage(BundleIcon::application(int(kDialogIconSide * ratio)));
        icon.setDevicePixelRatio(ratio);
        m_dialog->setIconPixmap(icon);
        // Added without a text, which retextDialog fills in. It has to exist before that call,
        // which takes the first button unchecked.
        m_dialog->addButton(QString(), QMessageBox::RejectRole);
        connect(m_dialog, &QMessageBox::finished, this, [this] { m_showDialog = false; });
    }
    retextDialog();
    m_dialog->setText(m_dialogMessage);
    // A report during an open dialog only replaces its text. open returns at once, so the
    // reporting tab is not held up.
    if (!m_dialog->isVisible())
        m_dialog->open();
}

void SettingsView::retextDialog()
{
    m_dialog->setWindowTitle(ProductInfo::main().name);
    // A dialog is a window and does not inherit direction or locale from its parent, so both are
    // copied.
    m_dialog->setLayoutDirection(layoutDirection());
    m_dialog->setLocale(locale());
    m_dialog->buttons().constFirst()->setText(language()(Message::ok));
}

}

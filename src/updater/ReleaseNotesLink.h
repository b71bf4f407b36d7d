#pragma once

#include "model/Language.h"
#include "platform/LinkOpener.h"
#include "updater/UpdateVersion.h"

#include <QAbstractButton>

namespace tessera {

// A small link to one version's release notes on the product site: the text `releaseNotes` beside
// the symbol "arrow.up.right.square", with `whatsNew` as its tooltip. Clicking opens the address.
class ReleaseNotesLink : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal kSymbolSpacing = 4;

    ReleaseNotesLink(const UpdateVersion& version, Language language, LinkOpener links = {}, QWidget* parent = nullptr);

    const UpdateVersion& version() const { return m_version; }
    Language language() const { return m_language; }
    // Where the link leads.
    QUrl destination() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    qreal symbolSize() const;

    UpdateVersion m_version;
    Language m_language;
    LinkOpener m_links;
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
};

}

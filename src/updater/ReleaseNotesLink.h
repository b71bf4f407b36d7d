#pragma once

#include "model/Language.h"
#include "updater/TextLink.h"
#include "updater/UpdateVersion.h"

namespace tessera {

// A small link to one version's release notes on the product site: the text `releaseNotes` beside
// the symbol "arrow.up.right.square", with `whatsNew` as its tooltip.
class ReleaseNotesLink : public TextLink {
    Q_OBJECT

public:
    ReleaseNotesLink(const UpdateVersion& version, Language language, LinkOpener links = {}, QWidget* parent = nullptr);

    const UpdateVersion& version() const { return m_version; }
    Language language() const { return m_language; }

private:
    UpdateVersion m_version;
    Language m_language;
};

}

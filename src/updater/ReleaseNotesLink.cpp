/*
 * Builds a link whose address is the version's release notes URL for the language's identifier,
 * and keeps its own copies of version and language.
 */
#include "updater/ReleaseNotesLink.h"

namespace tessera {

ReleaseNotesLink::ReleaseNotesLink(const UpdateVersion& version, Language language, LinkOpener links, QWidget* parent)
    : TextLink(language(Message::releaseNotes), QStringLiteral("arrow.up.right.square"), SymbolSide::trailing,
               version.releaseNotesURL(language.identifier()), std::move(links), parent),
      m_version(version), m_language(language)
{
    setToolTip(language(Message::whatsNew, version.description()));
}

}

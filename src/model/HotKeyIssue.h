#pragma once

#include "model/Language.h"
#include "model/Shortcut.h"
#include "model/StyledText.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessera {

// Why a hot key could not be registered.
struct HotKeyIssue {
    enum class Kind {
        registration, // the hot-key service refused with `status`
        system,       // an enabled system-wide shortcut holds the chord
        occupied,     // the chord is taken, but not by an enabled system shortcut: another application holds it
    };

    Kind kind = Kind::registration;
    // The refusing status of `registration`; 0 for the other kinds.
    qint32 status = 0;

    static HotKeyIssue registration(qint32 status) { return {Kind::registration, status}; }
    static HotKeyIssue system() { return {Kind::system, 0}; }
    static HotKeyIssue occupied() { return {Kind::occupied, 0}; }

    // The issue of a refused registration of `shortcut` (its key and flags). A taken chord
    // (-9878) is told apart with the symbolic hot keys (see SymbolicHotKeys): the first enabled
    // one with the same key code and modifiers makes it `system`, none makes it `occupied`.
    // Without the list, or for any other status, it stays `registration(status)`.
    static HotKeyIssue classify(qint32 status, const Shortcut& shortcut, const std::optional<QList<QVariantMap>>& system);

    // The warning shown for the issue.
    QString message(Language language) const;
    // The extra hint of `occupied`: what to do about a chord another application holds.
    [[nodiscard]] std::optional<StyledText> recoveryHint(Language language) const;
    // A hint's Markdown text styled; when it does not parse, the text without "**", unstyled.
    static StyledText styledHint(const QString& markdown);

    bool operator==(const HotKeyIssue&) const = default;
};

}

Q_DECLARE_METATYPE(tessera::HotKeyIssue)
Q_DECLARE_METATYPE(std::optional<tessera::HotKeyIssue>)

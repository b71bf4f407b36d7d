#pragma once

#include "updater/CodeKind.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessera {

// A compiled code requirement: every clause must hold for a signature to satisfy it.
// Only the clauses that the updater writes compile; anything else refuses the whole text.
struct CodeRequirement {
    struct Clause {
        enum class Kind {
            anchor,             // "anchor apple generic": the chain ends in a release anchor
            certificateField,   // "certificate N[field.OID] exists": a marker extension
            organizationalUnit, // "certificate leaf[subject.OU] = "..."": the signing team
            identifier,         // "identifier "..."": the bundle's identifier
        };
        Kind kind = Kind::anchor;
        int certificate = 0; // position in the chain, 0 for the leaf
        QString value;       // the marker's OID in dotted form, the team or the identifier

        bool operator==(const Clause&) const = default;
    };

    QList<Clause> clauses;

    // The requirement every update must meet: release markers, the given team and, for an
    // application, its identifier.
    static QString text(const QString& team, CodeKind kind);
    [[nodiscard]] static std::optional<CodeRequirement> compile(QStringView text);

    // The marker extensions our release certificates carry, standing in for the two fields that
    // the requirement text names: one on the intermediate, one on the signing leaf.
    static const QString& intermediateMarker();
    static const QString& leafMarker();

    bool operator==(const CodeRequirement&) const = default;
};

}

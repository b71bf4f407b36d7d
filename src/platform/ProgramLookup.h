#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>

namespace tessera {

// Whether the programs that desktop entries name (TryExec, the first word of Exec) are
// installed, found as GIO finds them: GLib's own search of PATH. Each name is looked up once, so
// the entries of a scan that name the same program cost one search. One per scan, so that a
// program installed since is found by the next. Safe to use from several threads.
class ProgramLookup {
public:
    [[nodiscard]] bool installed(const QByteArray& program);

private:
    QMutex m_mutex;
    QHash<QByteArray, bool> m_known;
};

}

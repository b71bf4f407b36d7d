#pragma once

#include <QByteArrayList>
#include <QString>

#include <optional>

// Starting a program that lives on its own, cheaply. A fork of the launcher copies the page tables
// of its whole address space, and QProcess::startDetached forks twice; posix_spawn borrows the
// address space until the exec instead.
namespace tessera::DetachedProcess {

// Runs `program` with itself as the only argument, no shell, in a new session of its own: the
// standard streams on /dev/null and no other descriptor of ours, `workingFolder` as its working
// folder, `environment` ("NAME=value" each) as its whole environment, no signal blocked or
// ignored. Nothing once the program runs; otherwise the system's text for why it does not (the
// exec's failure among them). A thread of its own waits for the process, so that it never stays
// a zombie.
[[nodiscard]] std::optional<QString> start(const QString& program, const QByteArrayList& environment,
                                           const QString& workingFolder);

// The environment of this process, as "NAME=value" entries.
[[nodiscard]] QByteArrayList currentEnvironment();

}

#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

// One running launcher per library folder. Starting the program again while it runs is the
// Dock's reopen of other systems: the new start hands "reopen", or the files it was given, to
// the running one over a local socket and ends. The socket lies in a folder of ours under
// $XDG_RUNTIME_DIR that only the user may enter, named after the library folder, so that the
// demo and the user's own library run apart. Settled in `main` before the display is opened.
class Instance {
public:
    // What a start asks of the running instance.
    struct Request {
        enum class Kind { reopen, open };

        Kind kind = Kind::reopen;
        QStringList paths;    // absolute; only for `open`, never empty then
        QByteArray startupId; // the desktop's start-up id of the start that asks; may be empty

        bool operator==(const Request&) const = default;
    };

    enum class Role {
        first,      // this start serves: later starts reach it through `serve`
        forwarded,  // another instance runs and has the request: this start ends, with success
        alone,      // no safe place for the socket: run without one
        unanswered, // another instance holds the library but does not take requests: end
    };

    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // Settles this start for `libraryFolder`: serve, or hand `request` over. `runtimeFolder` is
    // $XDG_RUNTIME_DIR; without one every start runs alone.
    [[nodiscard]] static Instance start(const QString& libraryFolder, const Request& request,
                                        const QString& runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR"));

    Instance(Instance&& other) noexcept;
    Instance& operator=(Instance&& other) noexcept;
    ~Instance();

    Role role() const { return m_role; }

    // For the first instance, once the application object exists: each well-formed request from
    // a process of the same user arrives here, on the main thread, in the order they came.
    // Messages over kMaxMessageBytes, malformed ones and relative paths are dropped.
    void serve(std::function<void(const Request&)> received);

    // The folder of the sockets, and the socket of one library folder.
    static QString folder(const QString& runtimeFolder);
    static QString socketPath(const QString& libraryFolder, const QString& runtimeFolder);

    // The message of a request, and a request from a message; nothing for any other bytes.
    static QByteArray encode(const Request& request);
    [[nodiscard]] static std::optional<Request> decode(QByteArrayView message);

private:
    struct Server;

    Instance() = default;

    Role m_role = Role::alone;
    FileDescriptor m_lock;     // held while this instance runs
    FileDescriptor m_listener; // the bound socket, for the first
    std::unique_ptr<Server> m_server;
};

}

#include "Instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace tessera {
namespace {

constexpr char kFolderName[] = "tessera";
constexpr char kReopen[] = "reopen";
constexpr char kOpen[] = "open";
constexpr qsizetype kMaxStartupIdBytes = 1024;
// A running instance binds its socket right after it takes the lock; a start that finds the lock
// taken waits this long for the socket to answer.
constexpr int kConnectPatienceMs = 2000;
constexpr int kConnectStepMs = 5;
// Connections that have not finished their message; the oldest goes when one more comes.
constexpr size_t kMaxPending = 16;

// The socket and lock of one library folder: "instance-" and the start of the digest of its
// absolute path.
QByteArray baseName(const QString& libraryFolder)
{
    const QString path = QDir::cleanPath(QFileInfo(libraryFolder).absoluteFilePath());
    return "instance-" + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

// Our folder under the runtime folder, made when missing; nothing unless it is a folder of this
// user that nobody else may enter. It is used through this descriptor only, so what was
// checked is what is used.
FileDescriptor openFolder(const QString& runtimeFolder)
{
    if (runtimeFolder.isEmpty() || !QDir::isAbsolutePath(runtimeFolder))
        return FileDescriptor();
    const QByteArray path = QFile::encodeName(Instance::folder(runtimeFolder));
    const bool made = ::mkdir(path.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return FileDescriptor();
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A folder made just now has the mode it was asked for, whatever the umask took away.
    if (made && folder.valid())
        ::fchmod(folder.get(), 0700);
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::getuid() || (status.st_mode & 07777) != 0700)
        return FileDescriptor();
    return folder;
}

// The address of a file in the folder, named through the folder's descriptor.
std::optional<sockaddr_un> addressIn(const FileDescriptor& folder, const QByteArray& name)
{
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folder.get()) + '/' + name;
    sockaddr_un address {};
    if (size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

bool peerIsUs(int socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

FileDescriptor listenIn(const FileDescriptor& folder, const QByteArray& name)
{
    const std::optional<sockaddr_un> address = addressIn(folder, name);
    if (!address)
        return FileDescriptor();
    // We hold the lock: a socket that is there was left by an instance that was killed.
    if (::unlinkat(folder.get(), name.constData(), 0) != 0 && errno != ENOENT)
        return FileDescriptor();
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid() || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(listener.get(), SOMAXCONN) != 0)
        return FileDescriptor();
    return listener;
}

void pause(int milliseconds)
{
    const timespec step{0, long(milliseconds) * 1'000'000};
    ::nanosleep(&step, nullptr);
}

bool writeAll(int socket, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::send(socket, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool sendTo(const FileDescriptor& folder, const QByteArray& name, const QByteArray& message)
{
    const std::optional<sockaddr_un> address = addressIn(folder, name);
    if (!address)
        return false;
    for (int waited = 0; waited <= kConnectPatienceMs; waited += kConnectStepMs) {
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!socket.valid())
            return false;
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            if (errno != ECONNREFUSED && errno != ENOENT && errno != EAGAIN && errno != EINTR)
                return false;
            pause(kConnectStepMs);
            continue;
        }
        // The folder is ours alone, but the answer should come from ourselves all the same.
        if (!peerIsUs(socket.get()))
            return false;
        const timeval patience{kConnectPatienceMs / 1000, 0};
        ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        return writeAll(socket.get(), message) && ::shutdown(socket.get(), SHUT_WR) == 0 && socket.close();
    }
    return false;
}

bool isStartupId(QByteArrayView id)
{
    if (id.size() > kMaxStartupIdBytes)
        return false;
    for (const char c : id) {
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

}

struct Instance::Server {
    struct Connection {
        FileDescriptor socket;
        QByteArray bytes;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    std::function<void(const Request&)> received;
    std::unique_ptr<QSocketNotifier> listening;
    std::deque<std::unique_ptr<Connection>> pending;

    void accept(int listener);
    void read(Connection* connection);
    void drop(Connection* connection);
};

void Instance::Server::accept(int listener)
{
    for (;;) {
        FileDescriptor socket(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!peerIsUs(socket.get()))
            continue;
        if (pending.size() >= kMaxPending)
            drop(pending.front().get());
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(socket);
        connection->notifier = std::make_unique<QSocketNotifier>(connection->socket.get(), QSocketNotifier::Read);
        Connection* raw = connection.get();
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, [this, raw] { read(raw); });
        pending.push_back(std::move(connection));
    }
}

void Instance::Server::read(Connection* connection)
{
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(connection->socket.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count < 0) {
            drop(connection);
            return;
        }
        if (count == 0)
            break;
        connection->bytes.append(buffer, count);
        if (connection->bytes.size() > kMaxMessageBytes) {
            drop(connection);
            return;
        }
    }
    const std::optional<Request> request = decode(connection->bytes);
    drop(connection);
    // Last: the receiver may do anything, even end this server.
    if (request && received)
        received(*request);
}

void Instance::Server::drop(Connection* connection)
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->get() != connection)
            continue;
        // The notifier may be the one whose signal is running now.
        connection->notifier->setEnabled(false);
        connection->notifier.release()->deleteLater();
        pending.erase(it);
        return;
    }
}

Instance Instance::start(const QString& libraryFolder, const Request& request, const QString& runtimeFolder)
{
    Instance instance;
    const FileDescriptor folder = openFolder(runtimeFolder);
    if (!folder.valid())
        return instance;
    const QByteArray name = baseName(libraryFolder);
    const QByteArray lockName = name + ".lock";
    FileDescriptor lock(::openat(folder.get(), lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat status {};
    if (!lock.valid() || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid())
        return instance;

    // The lock settles two starts at once, and it goes with the process that holds it, however
    // that one ends.
    int locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    if (locked == 0) {
        FileDescriptor listener = listenIn(folder, name + ".socket");
        if (!listener.valid())
            return instance;
        instance.m_role = Role::first;
        instance.m_lock = std::move(lock);
        instance.m_listener = std::move(listener);
        return instance;
    }
    if (errno != EWOULDBLOCK)
        return instance;
    instance.m_role = sendTo(folder, name + ".socket", encode(request)) ? Role::forwarded : Role::unanswered;
    return instance;
}

Instance::Instance(Instance&& other) noexcept = default;
Instance& Instance::operator=(Instance&& other) noexcept = default;
Instance::~Instance() = default;

void Instance::serve(std::function<void(const Request&)> received)
{
    if (m_role != Role::first || m_server)
        return;
    m_server = std::make_unique<Server>();
    m_server->received = std::move(received);
    m_server->listening = std::make_unique<QSocketNotifier>(m_listener.get(), QSocketNotifier::Read);
    Server* server = m_server.get();
    const int listener = m_listener.get();
    QObject::connect(server->listening.get(), &QSocketNotifier::activated, [server, listener] { server->accept(listener); });
    // Starts that came before the event loop ran are waiting already.
    server->accept(listener);
}

QString Instance::folder(const QString& runtimeFolder)
{
    return runtimeFolder + u'/' + QLatin1String(kFolderName);
}

QString Instance::socketPath(const QString& libraryFolder, const QString& runtimeFolder)
{
    return folder(runtimeFolder) + u'/' + QString::fromLatin1(baseName(libraryFolder)) + QStringLiteral(".socket");
}

QByteArray Instance::encode(const Request& request)
{
    QByteArray message = request.kind == Request::Kind::open ? QByteArray(kOpen) : QByteArray(kReopen);
    message += '\0' + request.startupId + '\0';
    if (request.kind == Request::Kind::open) {
        for (const QString& path : request.paths)
            message += QFile::encodeName(path) + '\0';
    }
    return message;
}

std::optional<Instance::Request> Instance::decode(QByteArrayView message)
{
    if (message.isEmpty() || message.size() > kMaxMessageBytes || !message.endsWith('\0'))
        return std::nullopt;
    const QList<QByteArray> fields = message.chopped(1).toByteArray().split('\0');
    if (fields.size() < 2 || !isStartupId(fields.at(1)))
        return std::nullopt;
    Request request;
    request.startupId = fields.at(1);
    if (fields.at(0) == kReopen && fields.size() == 2)
        return request;
    if (fields.at(0) != kOpen || fields.size() < 3)
        return std::nullopt;
    request.kind = Request::Kind::open;
    for (qsizetype i = 2; i < fields.size(); ++i) {
        const QString path = QFile::decodeName(fields.at(i));
        // Bytes that are no text in the file system's encoding do not come back the same.
        if (!path.startsWith(u'/') || QFile::encodeName(path) != fields.at(i))
            return std::nullopt;
        request.paths.append(QDir::cleanPath(path));
    }
    return request;
}

}

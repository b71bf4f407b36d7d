#pragma once

#include <QUrl>

#include <functional>

namespace tessera {

// Opens web addresses with the desktop's default handler. Views that show links take one, so that
// tests can see what would open instead of starting a browser.
class LinkOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // The desktop's handler, QDesktopServices::openUrl.
    LinkOpener();
    explicit LinkOpener(Handler handler);

    // Whether the handler took the address.
    bool open(const QUrl& address) const;

private:
    Handler m_handler;
};

}

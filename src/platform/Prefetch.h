#pragma once

class QFont;

namespace tessera {

// Work that Qt and the desktop would otherwise do on the main thread the first time the
// launcher makes a text field, a menu bar or a service, done ahead on worker threads while the
// main thread connects to the display and builds the launcher. Each is safe on any thread; a
// later use on the main thread finds the work done, or waits for the rest of it.
namespace Prefetch {

// Fontconfig's configuration and font cache (some 5 ms). Any time, before the application exists
// too.
void fontConfiguration();
// Qt's list of the installed fonts, and the fonts that stand in for `font`'s families (some
// 10 ms). Only once the application exists.
void fontDatabase(const QFont& font);
// The connection to the session bus (some 4 ms). Only once the application exists.
void sessionBus();

}

}

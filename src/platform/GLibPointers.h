#pragma once

// GLib's objects, owned the C++ way. Only sources include this: GLib's headers stay out of the
// headers that other folders see.
// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <glib-object.h>
#include <glib.h>
#pragma pop_macro("signals")

#include <memory>

namespace tessera::glib {

struct KeyFileRelease {
    void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TextRelease {
    void operator()(gchar* text) const { g_free(text); }
};
struct ListRelease {
    void operator()(gchar** list) const { g_strfreev(list); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileRelease>;
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectRelease>;
using TextPtr = std::unique_ptr<gchar, TextRelease>;
using ListPtr = std::unique_ptr<gchar*, ListRelease>;
using ErrorPtr = std::unique_ptr<GError, ErrorRelease>;

}

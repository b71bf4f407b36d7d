#pragma once

#include "library/Library.h"
#include "model/Preferences.h"

namespace tessera {

// A two-way binding of one preference: it reads the library's published settings and writes
// through `Library::configure`, which changes nothing when the value is the same.
template <typename T>
class PreferenceBinding {
public:
    PreferenceBinding(Library& library, T Preferences::*field)
        : m_library(&library)
        , m_field(field)
    {
    }

    T get() const { return m_library->file().settings.*m_field; }

    void set(const T& value) const
    {
        m_library->configure([field = m_field, value](Preferences& preferences) { preferences.*field = value; });
    }

private:
    Library* m_library;
    T Preferences::*m_field;
};

}

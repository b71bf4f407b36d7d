#pragma once

#include "library/Library.h"
#include "model/GridSize.h"

namespace tessera {

// A two-way binding of one dimension of the page grid. It reads the published layout's size and
// writes by resizing the layout through `Library::update`: an undoable edit that repaginates,
// which the library ignores while it is not ready or has no applications, and which changes
// nothing for a size out of range or equal to the current one.
class GridDimension {
public:
    GridDimension(Library& library, qint64 GridSize::*field)
        : m_library(&library)
        , m_field(field)
    {
    }

    qint64 get() const { return m_library->file().layout.size.*m_field; }

    void set(qint64 value) const
    {
        GridSize size = m_library->file().layout.size;
        size.*m_field = value;
        m_library->update([size](ArrangementState& layout) { layout.resize(size); });
    }

private:
    Library* m_library;
    qint64 GridSize::*m_field;
};

}

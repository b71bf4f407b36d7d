#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace tessera {

// Where a value sits in a JSON document, such as "layout.grid.pages[3][2].children". A path is a
// chain of segments on the stack of the reading or writing code; its text is built only when a
// failure has to name it.
class JsonPath {
public:
    // The document itself.
    JsonPath() = default;

    // A field of a record; the name must outlive the path (a literal).
    JsonPath member(const char* name) const { return JsonPath(this, Kind::member, name, nullptr, 0); }
    // An element of an array.
    JsonPath element(std::size_t index) const { return JsonPath(this, Kind::element, nullptr, nullptr, index); }
    // An entry of a map keyed by text; the key must outlive the path.
    JsonPath entry(const std::string& key) const { return JsonPath(this, Kind::entry, nullptr, &key, 0); }

    // "document" for the document itself.
    QString text() const;

private:
    enum class Kind { root, member, element, entry };

    JsonPath(const JsonPath* parent, Kind kind, const char* name, const std::string* key, std::size_t index)
        : m_parent(parent), m_kind(kind), m_name(name), m_key(key), m_index(index)
    {
    }

    void append(QString& text) const;

    const JsonPath* m_parent = nullptr;
    Kind m_kind = Kind::root;
    const char* m_name = nullptr;
    const std::string* m_key = nullptr;
    std::size_t m_index = 0;
};

}

#pragma once

#include <QByteArray>
#include <QString>

namespace tessera::test {

// PATH as a test sets it, put back afterwards.
class SearchPath {
public:
    explicit SearchPath(const QString& path)
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~SearchPath() { qputenv("PATH", m_saved); }

    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    QByteArray m_saved;
};

}

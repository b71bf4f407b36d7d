#pragma once

// The JSON form of the records nested in the library file and the export document, shared by
// their two codecs (LibraryFileCodec, LayoutBackupCodec). Only codecs include this header: the
// records themselves never see a JSON type.

#include "model/Activity.h"
#include "model/ArrangementState.h"
#include "model/FileError.h"
#include "model/Grid.h"
#include "model/GridSize.h"
#include "model/JsonPath.h"
#include "model/LayoutReserve.h"
#include "model/Preferences.h"
#include "model/Shortcut.h"
#include "model/Tile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <new>
#include <optional>

namespace tessera {

using Json = nlohmann::json;

// A value that cannot be read or written, with the path and the reason. Thrown only inside the
// codecs and turned into a FileError by RecordJson::guard before it reaches a caller.
struct JsonFailure {
    QString reason;
};

// One JSON object being read: required and optional members, each reported with its path.
class JsonFields {
public:
    JsonFields(const Json& value, const JsonPath& path);

    const JsonPath& path() const { return m_path; }
    // The member's value; a missing key fails.
    const Json& required(const char* key) const;
    // The member's value, or null when the key is missing or holds null.
    const Json* optional(const char* key) const;

    QString string(const char* key) const;
    bool boolean(const char* key) const;
    qint64 integer(const char* key) const;
    double number(const char* key) const;

private:
    const Json::object_t& m_object;
    const JsonPath& m_path;
};

class RecordJson {
public:
    // Reading. Every function fails (throws JsonFailure) on a missing field or a value of the wrong
    // kind; none checks a range or an invariant of the layout.
    static QString readString(const Json& value, const JsonPath& path);
    // A source folder as stored: an absolute file URL in strict form, else nothing.
    [[nodiscard]] static std::optional<QUrl> sourceFromText(const QString& text);
    static QString sourceText(const QUrl& url);
    static bool readBoolean(const Json& value, const JsonPath& path);
    // A JSON integer token within the signed 64-bit range; numbers with a fraction or an exponent fail.
    static qint64 readInteger(const Json& value, const JsonPath& path);
    // Any JSON number.
    static double readNumber(const Json& value, const JsonPath& path);

    static Tile readTile(const Json& value, const JsonPath& path);
    static Grid readGrid(const Json& value, const JsonPath& path);
    static GridSize readSize(const Json& value, const JsonPath& path);
    static ArrangementState readLayout(const Json& value, const JsonPath& path);
    static Activity readActivity(const Json& value, const JsonPath& path);
    static Shortcut readShortcut(const Json& value, const JsonPath& path);
    static Preferences readPreferences(const Json& value, const JsonPath& path);
    static LayoutReserve readReserve(const Json& value, const JsonPath& path);
    // The launch history: an object from application identifier to activity.
    static QMap<QString, Activity> readHistory(const Json& value, const JsonPath& path);

    // Writing. Keys come out sorted (the object type is ordered), absent optionals are left out,
    // and `hidden` is written in sorted order, so equal records always give equal text.
    // A non-finite number fails (throws JsonFailure): JSON cannot express it.
    static Json writeString(const QString& text);
    static Json writeNumber(double number, const JsonPath& path);

    static Json writeTile(const Tile& tile);
    static Json writeGrid(const Grid& grid);
    static Json writeSize(const GridSize& size);
    static Json writeLayout(const ArrangementState& layout);
    static Json writeActivity(const Activity& activity, const JsonPath& path);
    static Json writeShortcut(const Shortcut& shortcut);
    static Json writePreferences(const Preferences& preferences, const JsonPath& path);
    static Json writeReserve(const LayoutReserve& reserve, const JsonPath& path);
    static Json writeHistory(const QMap<QString, Activity>& history, const JsonPath& path);

    // The whole text as one JSON value; anything after it fails, a leading byte-order mark is skipped.
    static Json parse(QByteArrayView bytes);
    // No whitespace between tokens and every "/" written as "\/" (the library file's form).
    static QByteArray compactText(const Json& document);
    // One member per line, nested levels indented by two blanks, "/" as it is (the export's form).
    static QByteArray prettyText(const Json& document);

    [[noreturn]] static void fail(const JsonPath& path, const QString& what);

    // Runs `work` and turns every failure of it into a FileError of the given kind, so that
    // nothing is thrown past the codec.
    template <typename T, typename Work>
    static FileResult<T> guard(FileError::Kind kind, Work&& work)
    {
        try {
            return work();
        } catch (const JsonFailure& failure) {
            return FileError{kind, failure.reason};
        } catch (const nlohmann::json::exception& exception) {
            return FileError{kind, describe(exception)};
        } catch (const std::bad_alloc&) {
            return FileError{kind, QStringLiteral("document: too large to hold in memory")};
        } catch (const std::exception& exception) {
            return FileError{kind, QStringLiteral("document: ") + QString::fromUtf8(exception.what())};
        }
    }

private:
    static QString describe(const nlohmann::json::exception& exception);
    static QString message(const nlohmann::json::exception& exception);
};

}

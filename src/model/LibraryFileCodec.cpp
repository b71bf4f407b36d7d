/*
 * Converts the launcher's saved state to compact JSON and back, one field at a time through the
 * RecordJson helpers, each direction inside RecordJson::guard with its own error kind. Both
 * directions must use the same keys, because a required key that encode left out would make the
 * next decode fail. The format number is carried through without being compared to a known one.
 */
#include "model/LibraryFileCodec.h"

#include "model/RecordJson.h"

namespace tessera {

FileResult<LibraryFile> LibraryFileCodec::decode(QByteArrayView bytes)
{
    return RecordJson::guard<LibraryFile>(FileError::Kind::undecodable, [&] {
        const Json document = RecordJson::parse(bytes);
        const JsonPath root;
        const JsonFields fields(document, root);
        LibraryFile file;
        file.format = fields.integer("format");
        file.settings = RecordJson::readPreferences(fields.required("settings"), root.member("settings"));
        file.layout = RecordJson::readLayout(fields.required("layout"), root.member("layout"));
        file.page = fields.integer("page");
        file.imported = fields.integer("imported");
        file.initialized = fields.boolean("initialized");
        file.activity = RecordJson::readHistory(fields.required("activity"), root.member("activity"));
        // A document without this key decodes with an empty reserve instead of failing, which
        // matches encode leaving the key out when there is none.
        if (const Json* reserve = fields.optional("reserve"))
            file.reserve = RecordJson::readReserve(*reserve, root.member("reserve"));
        return file;
    });
}

FileResult<QByteArray> LibraryFileCodec::encode(const LibraryFile& file)
{
    return RecordJson::guard<QByteArray>(FileError::Kind::unencodable, [&] {
        const JsonPath root;
        Json document = Json::object();
        Json::object_t& object = document.get_ref<Json::object_t&>();
        object.emplace("activity", RecordJson::writeHistory(file.activity, root.member("activity")));
        object.emplace("format", file.format);
        object.emplace("imported", file.imported);
        object.emplace("initialized", file.initialized);
        object.emplace("layout", RecordJson::writeLayout(file.layout));
        object.emplace("page", file.page);
        if (file.reserve)
            object.emplace("reserve", RecordJson::writeReserve(*file.reserve, root.member("reserve")));
        object.emplace("settings", RecordJson::writePreferences(file.settings, root.member("settings")));
        return RecordJson::compactText(document);
    });
}

}

namespace tessera {

// Tries the round trip itself: the URL is written as text, read back and compared with the
// original. Text that reads back as nothing gives false, as does a URL that comes back altered.
bool LibraryFileCodec::storesSource(const QUrl& url)
{
    const std::optional<QUrl> stored = RecordJson::sourceFromText(RecordJson::sourceText(url));
    return stored && *stored == url;
}

}

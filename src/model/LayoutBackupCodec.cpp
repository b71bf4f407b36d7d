/*
 * Turns an exported layout into JSON text and back, each direction inside RecordJson::guard with
 * its own error kind. Decoding only fills the record: the format number is stored without being
 * compared to a known one, so the caller still has to run validated() on the result before using
 * the layout.
 */
#include "model/LayoutBackupCodec.h"

#include "model/RecordJson.h"

namespace tessera {

FileResult<LayoutBackup> LayoutBackupCodec::decode(QByteArrayView bytes)
{
    return RecordJson::guard<LayoutBackup>(FileError::Kind::undecodable, [&] {
        const Json document = RecordJson::parse(bytes);
        const JsonPath root;
        const JsonFields fields(document, root);
        LayoutBackup backup;
        backup.format = fields.integer("format");
        backup.layout = RecordJson::readLayout(fields.required("layout"), root.member("layout"));
        return backup;
    });
}

FileResult<QByteArray> LayoutBackupCodec::encode(const LayoutBackup& backup)
{
    return RecordJson::guard<QByteArray>(FileError::Kind::unencodable, [&] {
        Json document = Json::object();
        Json::object_t& object = document.get_ref<Json::object_t&>();
        object.emplace("format", backup.format);
        object.emplace("layout", RecordJson::writeLayout(backup.layout));
        return RecordJson::prettyText(document);
    });
}

}

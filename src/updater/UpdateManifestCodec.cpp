/*
 * Turns the feed's bytes into a manifest, checking the shape first and copying values second, so a
 * missing key, a wrong type or a size too large for qint64 gives nullopt instead of a partly
 * filled manifest.
 */
#include "updater/UpdateManifestCodec.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tessera {

std::optional<UpdateManifest> UpdateManifestCodec::decode(QByteArrayView document)
{
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value.
    const auto json = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto version = json.find("version");
    const auto sha256 = json.find("sha256");
    const auto size = json.find("size");
    if (version == json.end() || sha256 == json.end() || size == json.end())
        return std::nullopt;
    if (!version->is_string() || !sha256->is_string() || !size->is_number_integer())
        return std::nullopt;
    UpdateManifest manifest;
    manifest.version = QString::fromStdString(version->get<std::string>());
    manifest.sha256 = QString::fromStdString(sha256->get<std::string>());
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 has to be
    // refused before the cast. A negative size such as -5 passes as it is.
    if (size->is_number_unsigned()) {
        const auto value = size->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        manifest.size = qint64(value);
    } else {
        manifest.size = size->get<std::int64_t>();
    }
    return manifest;
}

}

/*
 * Turns the signed description of a bundle into JSON text and back. Encoding writes for each entry
 * just the fields its type has, and decoding accepts exactly those shapes, so the two must change
 * together. Decoding is all or nothing: one entry of a wrong shape or with a wrong path refuses
 * the whole document. Neither direction keeps any state.
 */
#include "updater/CodeResourcesCodec.h"

#include "platform/ConfinedFolder.h"
#include "updater/Sha256.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace tessera {

namespace {

using Json = nlohmann::json;

std::string text(const QString& value)
{
    return value.toStdString();
}

const char* typeName(CodeEntry::Type type)
{
    switch (type) {
    case CodeEntry::Type::file:
        return "file";
    case CodeEntry::Type::directory:
        return "directory";
    case CodeEntry::Type::link:
        return "link";
    }
    return "";
}

// An extra key fails in the loop. With none extra, equal sizes prove that none is missing, as an
// object's keys are unique: {"type"} checked against "type" and "target" passes the loop, but its
// size is 1, not 2.
bool hasOnlyKeys(const Json& object, std::initializer_list<const char*> keys)
{
    for (auto item = object.begin(); item != object.end(); ++item) {
        bool known = false;
        for (const char* key : keys)
            known = known || item.key() == key;
        if (!known)
            return false;
    }
    return object.size() == keys.size();
}

// The type's name decides which exact set of keys is demanded. A link that also has "sha256", or a
// file without "executable", matches no branch and ends at the refusal at the bottom.
std::optional<CodeEntry> entry(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        return std::nullopt;
    const std::string name = type->get<std::string>();
    CodeEntry result;
    if (name == "directory" && hasOnlyKeys(json, {"type"})) {
        result.type = CodeEntry::Type::directory;
        return result;
    }
    if (name == "link" && hasOnlyKeys(json, {"type", "target"})) {
        // Reading a const object with [] requires the key to exist, which hasOnlyKeys has just
        // established.
        const Json& target = json["target"];
        if (!target.is_string() || target.get<std::string>().empty())
            return std::nullopt;
        result.type = CodeEntry::Type::link;
        result.target = QString::fromStdString(target.get<std::string>());
        return result;
    }
    if (name == "file" && hasOnlyKeys(json, {"type", "executable", "sha256"})) {
        const Json& executable = json["executable"];
        const Json& sha256 = json["sha256"];
        if (!executable.is_boolean() || !sha256.is_string())
            return std::nullopt;
        result.type = CodeEntry::Type::file;
        result.executable = executable.get<bool>();
        result.sha256 = QString::fromStdString(sha256.get<std::string>());
        if (!Sha256::isDigestText(result.sha256))
            return std::nullopt;
        return result;
    }
    return std::nullopt;
}

}

bool CodeResourcesCodec::isEntryPath(const QString& path)
{
    // Neither file can be listed: CodeResources would have to hold its own digest, and the
    // signature is made only after CodeResources is complete.
    if (path == QLatin1String(CodeResources::kPath) || path == QLatin1String(CodeResources::kSignaturePath))
        return false;
    return ConfinedFolder::isConfinedPath(path);
}

QByteArray CodeResourcesCodec::encode(const CodeResources& resources)
{
    Json files = Json::object();
    for (auto item = resources.files.cbegin(); item != resources.files.cend(); ++item) {
        const CodeEntry& value = item.value();
        Json json{{"type", typeName(value.type)}};
        // A directory gets no field beyond "type". Writing an unused field for a type would make
        // decode refuse the document.
        if (value.type == CodeEntry::Type::file) {
            json["executable"] = value.executable;
            json["sha256"] = text(value.sha256);
        } else if (value.type == CodeEntry::Type::link) {
            json["target"] = text(value.target);
        }
        files[text(item.key())] = json;
    }
    const Json document{{"identifier", text(resources.identifier)}, {"team", text(resources.team)}, {"files", files}};
    // Objects keep their keys sorted, so equal resources give equal bytes, which matters because
    // the signature covers the bytes. Invalid UTF-8 is replaced, where the default handler would
    // throw.
    const std::string dumped = document.dump(1, '\t', false, Json::error_handler_t::replace);
    return QByteArray(dumped.data(), qsizetype(dumped.size())) + '\n';
}

std::optional<CodeResources> CodeResourcesCodec::decode(QByteArrayView document)
{
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const auto json = Json::parse(document.begin(), document.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !hasOnlyKeys(json, {"identifier", "team", "files"}))
        return std::nullopt;
    const Json& identifier = json["identifier"];
    const Json& team = json["team"];
    const Json& files = json["files"];
    if (!identifier.is_string() || !team.is_string() || !files.is_object())
        return std::nullopt;
    CodeResources result;
    result.identifier = QString::fromStdString(identifier.get<std::string>());
    result.team = QString::fromStdString(team.get<std::string>());
    for (auto item = files.begin(); item != files.end(); ++item) {
        const QString path = QString::fromStdString(item.key());
        const auto value = entry(item.value());
        if (!value || !isEntryPath(path))
            return std::nullopt;
        result.files.insert(path, *value);
    }
    return result;
}

}

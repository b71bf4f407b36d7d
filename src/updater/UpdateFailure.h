#pragma once

#include "updater/UpdateError.h"

namespace tessera {

// Why an update step failed: one of the updater's own kinds, or an error of the platform passed on
// as it came (a file error by its errno, a transfer error by its QNetworkReply::NetworkError, a
// process that could not be started by its QProcess::ProcessError).
struct UpdateFailure {
    enum class Origin { updater, file, transfer, process };

    Origin origin = Origin::updater;
    UpdateError error = UpdateError::network;
    int code = 0;

    static UpdateFailure of(UpdateError error) { return {Origin::updater, error, 0}; }
    static UpdateFailure file(int errnoValue) { return {Origin::file, UpdateError::network, errnoValue}; }
    static UpdateFailure transfer(int networkError) { return {Origin::transfer, UpdateError::network, networkError}; }
    static UpdateFailure process(int processError) { return {Origin::process, UpdateError::network, processError}; }

    bool is(UpdateError kind) const { return origin == Origin::updater && error == kind; }

    bool operator==(const UpdateFailure&) const = default;
};

}

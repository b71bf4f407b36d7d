#pragma once

#include "model/Result.h"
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

    UpdateFailure() = default;
    // One of the updater's own kinds, so that a step can fail with `return UpdateError::…;`.
    UpdateFailure(UpdateError kind) : error(kind) {}

    static UpdateFailure of(UpdateError error) { return error; }
    static UpdateFailure file(int errnoValue) { return {Origin::file, errnoValue}; }
    static UpdateFailure transfer(int networkError) { return {Origin::transfer, networkError}; }
    static UpdateFailure process(int processError) { return {Origin::process, processError}; }

    bool is(UpdateError kind) const { return origin == Origin::updater && error == kind; }

    bool operator==(const UpdateFailure&) const = default;

private:
    UpdateFailure(Origin from, int value) : origin(from), code(value) {}
};

// A value of an update step, or why it failed.
template <typename T>
using UpdateResult = Result<T, UpdateFailure>;

}

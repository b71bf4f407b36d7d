/*
 * Checks how update results are built and compared: a value, an updater kind, a file error and a
 * transfer error all fit one result type, and the void form follows the same rules.
 */
#include "updater/UpdateFailure.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cerrno>

using namespace tessera;

namespace {

UpdateResult<QByteArray> refuse(UpdateError error)
{
    return error; // an updater kind converts as it is
}

UpdateResult<void> failVoid(UpdateError error)
{
    return error;
}

}

TEST(UpdateFailure, OneResultTypeForEveryStep)
{
    // Each row holds two results built separately from equal input, so equality has to come from
    // the content.
    struct Case {
        const char* name;
        UpdateResult<QByteArray> result;
        UpdateResult<QByteArray> same;
        bool ok;
    } cases[] = {
        {"value", QByteArray("bytes"), QByteArray("bytes"), true},
        {"updater kind", refuse(UpdateError::invalidPackage), UpdateFailure::of(UpdateError::invalidPackage), false},
        {"file error", UpdateFailure::file(ENOENT), UpdateFailure::file(ENOENT), false},
        {"transfer error", UpdateFailure::transfer(3), UpdateFailure::transfer(3), false},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.result.ok(), row.ok) << row.name;
        EXPECT_EQ(row.result, row.same) << row.name;
        // No row carries the installation kind, so this catches a comparison that ignores the kind
        // or treats a value as equal to a failure.
        EXPECT_NE(row.result, UpdateResult<QByteArray>(UpdateError::installation)) << row.name;
    }
    EXPECT_TRUE(refuse(UpdateError::invalidFeed).error().is(UpdateError::invalidFeed));
    EXPECT_FALSE(UpdateResult<QByteArray>(UpdateFailure::file(EIO)).error().is(UpdateError::network));
    EXPECT_NE(UpdateResult<QByteArray>(QByteArray("a")), UpdateResult<QByteArray>(QByteArray("b")));

    // A void result has no value to give, so a default-constructed one stands for success.
    EXPECT_TRUE(UpdateResult<void>().ok());
    EXPECT_EQ(failVoid(UpdateError::installation), UpdateResult<void>(UpdateFailure::of(UpdateError::installation)));
    EXPECT_NE(failVoid(UpdateError::installation), UpdateResult<void>());
    EXPECT_NE(failVoid(UpdateError::installation), failVoid(UpdateError::network));
}

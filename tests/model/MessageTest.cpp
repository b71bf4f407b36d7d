/*
 * Checks that message keys convert to text and back, that unknown or differently cased text gives
 * no message, and that chosen messages keep their names and positions.
 */
#include "model/Message.h"

#include <gtest/gtest.h>

using namespace tessera;

TEST(Message, KeysRoundTripAndAreCaseSensitive)
{
    for (int i = 0; i < kMessageCount; ++i) {
        const auto message = static_cast<Message>(i);
        EXPECT_EQ(messageFromRawValue(rawValue(message)), message) << i;
    }
    EXPECT_EQ(rawValue(Message::systemAppsFirst), "systemAppsFirst");
    EXPECT_EQ(rawValue(Message::general), "general");
    // A fixed position shifts when an entry is added or removed before it.
    EXPECT_EQ(static_cast<int>(Message::general), 136);
    EXPECT_EQ(rawValue(Message::whatsNew), "whatsNew");
    EXPECT_EQ(rawValue(Message::layoutFiles), "layoutFiles");
    EXPECT_EQ(static_cast<int>(Message::layoutFiles), kMessageCount - 1);
    EXPECT_EQ(messageFromRawValue(u"games"), Message::games);
    EXPECT_EQ(messageFromRawValue(u"Games"), std::nullopt);
    EXPECT_EQ(messageFromRawValue(u""), std::nullopt);
}

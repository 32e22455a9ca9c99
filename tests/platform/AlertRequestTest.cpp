/*
 * Checks that an alert packed by make into an array comes back from parse with the same title,
 * buttons and filled-in message, and that null, short or mistyped arrays parse to empty parts
 * instead of failing.
 */
#include "AlertRequest.h"

#include <gtest/gtest.h>

TEST(AlertRequest, LayoutFollowsTheButtonCount)
{
    struct Case {
        std::vector<std::string> buttons;
        // Items the array must hold: three besides the buttons, so one button gives 4 and three
        // give 6.
        size_t count;
    } cases[] = {{{"OK"}, 4}, {{"Yes", "No"}, 5}, {{"Save", "Cancel", "Don't Save"}, 6}};
    for (const auto& c : cases) {
        auto request = AlertRequest::make("! Error", "Drive %@ at %@ of %@", c.buttons,
            {"disk2", Value::integer(7), Value::unsignedInteger(9)});
        ASSERT_EQ(request->count(), c.count);
        auto args = request->items().back().array();
        ASSERT_TRUE(args);
        EXPECT_TRUE(args->objectAtIndex(0).number().boolValue()) << "placeholder YES first";
        AlertRequest parsed = AlertRequest::parse(request);
        EXPECT_EQ(parsed.title, "! Error");
        EXPECT_EQ(parsed.buttons, c.buttons);
        EXPECT_EQ(parsed.formattedMessage(), "Drive disk2 at 7 of 9");
    }
}

TEST(AlertRequest, MalformedRequestsParseEmpty)
{
    EXPECT_TRUE(AlertRequest::parse(nullptr).buttons.empty());
    EXPECT_TRUE(AlertRequest::parse(Array::make({"title", "message"})).title.empty());
    // The button ahead of the mistyped last item is kept; just the arguments come out empty.
    auto noArgs = AlertRequest::parse(Array::make({"t", "m", "OK", "not an array"}));
    EXPECT_EQ(noArgs.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(noArgs.arguments.empty());
}

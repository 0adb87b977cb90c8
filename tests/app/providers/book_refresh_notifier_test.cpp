/*
 * Drives one notifier through three refreshes with no, two and then one listener. The lambdas are
 * connected without a context object, so they run inside refresh() and the list they fill can be
 * compared as soon as it returns.
 */
#include "providers/book_refresh_notifier.h"

#include <gtest/gtest.h>

#include <vector>

using vellumora::BookRefreshNotifier;

TEST(BookRefreshNotifier, CountsAndNotifiesEveryListenerBeforeReturning)
{
    BookRefreshNotifier notifier;
    notifier.refresh();
    EXPECT_EQ(notifier.refreshCount(), 1) << "no listener: only counted";

    std::vector<int> heard;
    const auto first =
        QObject::connect(&notifier, &BookRefreshNotifier::changed, [&] { heard.push_back(1); });
    QObject::connect(&notifier, &BookRefreshNotifier::changed, [&] { heard.push_back(2); });
    notifier.refresh();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    EXPECT_EQ(notifier.refreshCount(), 2);

    // A screen that is gone stops listening; the others still hear.
    QObject::disconnect(first);
    notifier.refresh();
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 2}));
}

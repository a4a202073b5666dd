/*
 * Pins down when and in which order a published value reaches its subscribers. Subscribing
 * delivers the current value, and each later set announces the change through the owning object,
 * stores the value and then delivers it. Options can drop deliveries or move them to the main
 * queue's next turn. A subscription lasts as long as its handle, so the tests keep each handle in
 * a local.
 */
#include "foundation/Published.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

// An observable with one published value, whose will-change announcements land in the same log as
// the deliveries, so the test sees their order.
struct Counter : ObservableObject {
    // Passing this ties the value to its owner, whose will-change callbacks then run on a set. The
    // starting 1 is the first entry in the results below.
    Published<int> value{this, 1};
};

struct Log {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
};

TEST(Published, DeliversCurrentValueThenEverySetAfterOneWillChangeEach) {
    ManualDriver driver;
    Counter counter;
    Log log;
    Subscription will =
        counter.onObjectWillChange([&] { log.add("will(" + std::to_string(counter.value.get()) + ")"); });
    Subscription sub = counter.value.subscribe(
        [&](const int& v) { log.add(std::to_string(v) + "/" + std::to_string(counter.value.get())); });
    counter.value.set(2);
    // Setting an equal value is not filtered by default: it is announced and delivered again.
    counter.value.set(2);
    counter.value.set(3);
    // Each delivery sees the new value stored; each will-change still sees the old one.
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"1/1", "will(1)", "2/2", "will(2)", "2/2", "will(2)", "3/3"}));
}

TEST(Published, OptionsFilterAndDeferDeliveries) {
    struct Case {
        const char* name;
        SubscribeOptions options;
        std::vector<int> expected;
    };
    // The unfiltered sequence is 1, 2, 2, 3. dropFirst = 1 removes the 1 delivered on subscribing,
    // and dropRepeats removes the second 2, so together they leave 2, 3.
    const Case cases[] = {
        {"plain", {}, {1, 2, 2, 3}},
        {"drop repeats", {.dropRepeats = true}, {1, 2, 3}},
        {"drop first 1", {.dropFirst = 1}, {2, 2, 3}},
        {"drop first 1 and repeats", {.dropFirst = 1, .dropRepeats = true}, {2, 3}},
    };
    for (const Case& c : cases) {
        ManualDriver driver;
        Counter counter;
        std::vector<int> seen;
        Subscription sub = counter.value.subscribe([&](const int& v) { seen.push_back(v); }, c.options);
        counter.value.set(2);
        counter.value.set(2);
        counter.value.set(3);
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(Published, NextTurnDeliveryWaitsForTheQueueAndKeepsOrder) {
    ManualDriver driver;
    Counter counter;
    std::vector<int> seen;
    Subscription sub = counter.value.subscribe([&](const int& v) { seen.push_back(v); }, {.nextTurn = true});
    counter.value.set(2);
    counter.value.set(3);
    // Even the current value, normally delivered during subscribe, waits for the turn.
    EXPECT_TRUE(seen.empty());
    driver.runPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    counter.value.set(4);
    sub.cancel(); // cancelled before the turn: the queued delivery is dropped
    driver.runPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Published, SubscribersRunInOrderAndStopWhenTheirSubscriptionGoes) {
    ManualDriver driver;
    Counter counter;
    std::string order;
    Subscription a = counter.value.subscribe([&](const int&) { order += 'a'; });
    // An optional, so that reset can end this subscription before the test does.
    std::optional<Subscription> b;
    b.emplace(counter.value.subscribe([&](const int&) { order += 'b'; }));
    // Declared ahead of the subscribe call so that the callback can refer to its own handle.
    Subscription c;
    c = counter.value.subscribe([&](const int& v) {
        order += 'c';
        if (v == 2) c.cancel(); // cancelling itself inside a delivery
    });
    // Clears the letters from the three deliveries made on subscribing.
    order.clear();
    counter.value.set(2);
    EXPECT_EQ(order, "abc");
    b.reset();
    counter.value.set(3);
    // Only "a" is added: b was destroyed and c cancelled itself while receiving 2.
    EXPECT_EQ(order, "abca");
}

TEST(Published, SetFromInsideADeliveryReachesEveryoneWithoutSkippingTheOuterValue) {
    ManualDriver driver;
    Counter counter;
    std::vector<int> first;
    std::vector<int> second;
    Subscription a = counter.value.subscribe([&](const int& v) {
        first.push_back(v);
        // The inner set delivers 5 to both subscribers before the outer delivery goes on, so the
        // second one sees 5 and then 2. The last value delivered can therefore be older than
        // get(), which returns 5. The test for 2 also keeps the nested set from repeating itself.
        if (v == 2) counter.value.set(5);
    });
    Subscription b = counter.value.subscribe([&](const int& v) { second.push_back(v); });
    counter.value.set(2);
    EXPECT_EQ(first, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(second, (std::vector<int>{1, 5, 2}));
    EXPECT_EQ(counter.value.get(), 5);
}

} // namespace
} // namespace foundation

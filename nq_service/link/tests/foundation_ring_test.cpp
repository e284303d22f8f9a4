// The send ring's primitives: capacity, order, clear, delete, purge, record bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/tx_ring.h"
#include "nq_link.h"

namespace {

// Pushes small records through a Tx_Queue and compares what comes out, written as "sock:text"
// strings, with what went in. record builds the input, NQ_Enqueu and NQ_Dequeue move it, and drain
// empties the ring so that order and count are checked together. Each test works on its own local
// ring, which starts zeroed and holds nothing until NQ_Queue_Create gives it storage.
Tx_Record record(int sock, const std::string& text) {
    Tx_Record r{};
    r.sock = sock;
    r.len = static_cast<int>(text.size());
    // The copy has no bound of its own: text must fit in data, and the longest one here is
    // NQ_TX_RECORD_BYTES.
    std::memcpy(r.data, text.data(), text.size());
    return r;
}

// The length comes from len, not from a terminator, so a text that fills the whole record is read
// correctly.
std::string text_of(const Tx_Record& r) { return std::string(r.data, static_cast<size_t>(r.len)); }

// Drains the ring into "sock:text" items.
std::vector<std::string> drain(Tx_Queue* q) {
    std::vector<std::string> out;
    Tx_Record r;
    while (NQ_Dequeue(q, &r)) out.push_back(std::to_string(r.sock) + ":" + text_of(r));
    return out;
}

TEST(FoundationRing, HoldsCapacityLessOneInOrder) {
    Tx_Queue q{};
    ASSERT_EQ(NQ_Queue_Create(&q, NQ_TX_RING_RECORDS), 1);
    EXPECT_EQ(QueuelockInit, 1);
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);
    EXPECT_EQ(NQ_Queue_Full(&q), 0);
    for (int i = 0; i < NQ_TX_RING_RECORDS - 1; ++i) {
        const Tx_Record r = record(i % 3 + 1, std::string("t").append(std::to_string(i)));
        ASSERT_EQ(NQ_Enqueu(&q, &r), 1) << i;
    }
    EXPECT_EQ(NQ_Queue_Full(&q), 1);
    const Tx_Record extra = record(9, "extra");
    EXPECT_EQ(NQ_Enqueu(&q, &extra), 0);

    const std::vector<std::string> out = drain(&q);
    ASSERT_EQ(out.size(), static_cast<size_t>(NQ_TX_RING_RECORDS - 1));
    EXPECT_EQ(out.front(), "1:t0");
    // The last index is 598, and 598 % 3 + 1 is 2, hence socket 2; the test thus expects a ring of
    // 600 records that holds 599.
    EXPECT_EQ(out.back(), "2:t598");
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);

    // Wrapped indices keep working.
    for (const char* t : {"a", "b"}) {
        const Tx_Record r = record(1, t);
        ASSERT_EQ(NQ_Enqueu(&q, &r), 1);
    }
    EXPECT_EQ(drain(&q), (std::vector<std::string>{"1:a", "1:b"}));
    NQ_Queue_Deleate(&q);
}

TEST(FoundationRing, ClearAndDeleteAndStoragelessRing) {
    Tx_Queue q{};
    // Never created: full and empty at once, nothing goes in or out.
    EXPECT_EQ(NQ_Queue_Full(&q), 1);
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);
    const Tx_Record r = record(4, "x");
    EXPECT_EQ(NQ_Enqueu(&q, &r), 0);

    ASSERT_EQ(NQ_Queue_Create(&q, 8), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(NQ_Enqueu(&q, &r), 1);
    NQ_Queue_Clear(&q);
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);

    // Clearing must keep the storage, so the ring still takes a record; deleting then happens with
    // that record inside.
    ASSERT_EQ(NQ_Enqueu(&q, &r), 1);
    NQ_Queue_Deleate(&q);
    EXPECT_EQ(q.buf, nullptr);
    // The capacity outlives the storage, so full and empty below must follow from the null buf,
    // not from a zero capacity.
    EXPECT_EQ(q.capacity, 8);
    EXPECT_EQ(NQ_Queue_Full(&q), 1);
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);
    Tx_Record out;
    EXPECT_EQ(NQ_Dequeue(&q, &out), 0);
    NQ_Queue_Deleate(&q);  // twice is harmless

    EXPECT_EQ(NQ_Queue_Create(&q, 0), 0);
    EXPECT_EQ(NQ_Queue_Full(&q), 1);
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);
}

TEST(FoundationRing, RecordsCarryTheLongestCommandAndRefuseMore) {
    Tx_Queue q{};
    ASSERT_EQ(NQ_Queue_Create(&q, 4), 1);
    Tx_Record r = record(3, std::string(NQ_TX_RECORD_BYTES, 'w'));
    ASSERT_EQ(NQ_Enqueu(&q, &r), 1);
    Tx_Record out;
    ASSERT_EQ(NQ_Dequeue(&q, &out), 1);
    EXPECT_EQ(out.len, NQ_TX_RECORD_BYTES);
    EXPECT_EQ(text_of(out), std::string(NQ_TX_RECORD_BYTES, 'w'));

    // Only len is changed, so the refusal must rest on it alone, at one below and one above the
    // allowed range and at a huge value.
    for (int bad : {-1, NQ_TX_RECORD_BYTES + 1, 1 << 30}) {
        r.len = bad;
        EXPECT_EQ(NQ_Enqueu(&q, &r), 0) << bad;
    }
    EXPECT_EQ(NQ_Queue_Empty(&q), 1);
    NQ_Queue_Deleate(&q);
}

TEST(FoundationRing, PurgeDropsOneSocketAndKeepsTheRestInOrder) {
    Tx_Queue q{};
    ASSERT_EQ(NQ_Queue_Create(&q, 6), 1);
    // Start near the end so the kept records wrap around.
    for (int i = 0; i < 4; ++i) {
        const Tx_Record r = record(1, "old");
        NQ_Enqueu(&q, &r);
    }
    // Four records in and out leave two slots before the end of the six; the five records below,
    // the most this ring holds, run past it.
    drain(&q);
    for (const auto& [sock, text] :
         std::vector<std::pair<int, std::string>>{{7, "a"}, {8, "b"}, {7, "c"}, {9, "d"}, {7, "e"}}) {
        const Tx_Record r = record(sock, text);
        ASSERT_EQ(NQ_Enqueu(&q, &r), 1);
    }
    // Socket 7 owns the first, middle and last record, so the purge has to close gaps at both ends
    // and between the kept ones.
    EXPECT_EQ(nq::ring_purge_socket(&q, 7), 3);
    EXPECT_EQ(nq::ring_purge_socket(&q, 7), 0);
    EXPECT_EQ(drain(&q), (std::vector<std::string>{"8:b", "9:d"}));
    Tx_Queue none{};
    EXPECT_EQ(nq::ring_purge_socket(&none, 7), 0);
    NQ_Queue_Deleate(&q);
}

}  // namespace

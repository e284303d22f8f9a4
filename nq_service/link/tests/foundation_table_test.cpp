// The connection table: look-ups, the joint-count rule, registration limits, close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/connection_table.h"
#include "nq_link.h"

namespace {

// Socket numbers far above anything this process opens.
constexpr int kFakeBase = 50000;

bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FoundationTable, LooksUpOnlyRegisteredPositiveSockets) {
    EXPECT_EQ(Get_Socket_Idx(0), -1);  // entries are free (0), yet 0 is no socket
    EXPECT_EQ(Get_Socket_Idx(-1), -1);
    EXPECT_EQ(Get_Socket_Idx(kFakeBase), -1);
    EXPECT_EQ(Init_Socket_Joint(0, 0), -1);
    EXPECT_EQ(SockInfo[0].joint_count, 0);

    EXPECT_EQ(nq::register_socket(kFakeBase), 0);
    EXPECT_EQ(nq::register_socket(kFakeBase + 1), 1);
    EXPECT_EQ(nq::register_socket(0), -1);
    EXPECT_EQ(Get_Socket_Idx(kFakeBase + 1), 1);
    EXPECT_EQ(Get_Socket_Idx(kFakeBase + 2), -1);
}

TEST(FoundationTable, RobotTypeSetsJointCountAndArmKind) {
    struct Row {
        int robot_type, joints, kind;
    };
    const Row rows[] = {{0, 6, 41}, {1, 7, 51}, {2, 6, 41}, {3, 6, 41}, {4, 6, 41},
                        {5, 6, 41}, {6, 6, 41}, {7, 7, 51}, {8, 6, 41}, {9, 6, 41}};
    for (const Row& r : rows) {
        const int sock = kFakeBase + r.robot_type;
        const int idx = nq::register_socket(sock);
        ASSERT_GE(idx, 0);
        EXPECT_EQ(Init_Socket_Joint(r.robot_type, sock), 0);
        EXPECT_EQ(SockInfo[idx].joint_count, r.joints) << "type " << r.robot_type;
        EXPECT_EQ(SockInfo[idx].arm_kind, r.kind) << "type " << r.robot_type;
    }
}

TEST(FoundationTable, TwentyConnectionsThenNoRoomAndCloseFreesOneEntry) {
    const int real = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(real, 0);
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        const int sock = i == 3 ? real : kFakeBase + i;
        ASSERT_EQ(nq::register_socket(sock), i);
        ASSERT_EQ(Init_Socket_Joint(i % 2, sock), 0);
    }
    EXPECT_EQ(nq::register_socket(kFakeBase + 100), -1);
    EXPECT_EQ(Init_Socket_Joint(0, kFakeBase + 100), -1);
    EXPECT_EQ(m_nSockInfoLen, NQ_MAX_CONNECTIONS);  // counted once each, refusals not at all

    Socket_Entry before[NQ_MAX_CONNECTIONS];
    std::copy(std::begin(SockInfo), std::end(SockInfo), before);
    Arm_Socket_Close(real);
    EXPECT_FALSE(fd_open(real));
    EXPECT_EQ(Get_Socket_Idx(real), -1);
    EXPECT_EQ(m_nSockInfoLen, NQ_MAX_CONNECTIONS - 1);
    Arm_Socket_Close(kFakeBase + 100);  // not in the table
    EXPECT_EQ(m_nSockInfoLen, NQ_MAX_CONNECTIONS - 1);
    for (int i = 0; i < NQ_MAX_CONNECTIONS; ++i) {
        const Socket_Entry& e = SockInfo[i];
        if (i == 3) {
            EXPECT_EQ(e.sock + e.joint_count + e.arm_kind, 0);
        } else {
            EXPECT_EQ(e.sock, before[i].sock);
            EXPECT_EQ(e.joint_count, before[i].joint_count);
            EXPECT_EQ(e.arm_kind, before[i].arm_kind);
        }
    }
    EXPECT_EQ(nq::register_socket(kFakeBase + 100), 3);
}

// The table is exported: a caller may write a socket into it directly, and
// the count follows what the entries hold, also across such a socket's close.
TEST(FoundationTable, CountFollowsASocketEnteredDirectly) {
    SockInfo[0] = {kFakeBase, 6, 41};
    Arm_Socket_Close(kFakeBase);
    EXPECT_EQ(m_nSockInfoLen, 0);
    SockInfo[0] = {kFakeBase, 6, 41};
    EXPECT_EQ(nq::register_socket(kFakeBase + 1), 1);
    EXPECT_EQ(m_nSockInfoLen, 2);
    Arm_Socket_Close(kFakeBase);
    EXPECT_EQ(m_nSockInfoLen, 1);
}

// The push socket serves every connection: only the last close ends it.
TEST(FoundationTable, ClosingTheLastConnectionEndsTheUdpPush) {
    const int tcp_a = socket(AF_INET, SOCK_STREAM, 0);
    const int tcp_b = socket(AF_INET, SOCK_STREAM, 0);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    nq::register_socket(tcp_a);
    nq::register_socket(tcp_b);
    g_udp_socket = udp;

    Arm_Socket_Close(0);
    Arm_Socket_Close(-3);
    EXPECT_TRUE(fd_open(udp));
    EXPECT_EQ(g_udp_socket, udp);

    Arm_Socket_Close(tcp_a);
    EXPECT_TRUE(fd_open(udp));
    EXPECT_FALSE(fd_open(tcp_a));
    EXPECT_TRUE(fd_open(tcp_b));
    EXPECT_EQ(g_udp_socket, udp);
    EXPECT_EQ(Get_Socket_Idx(tcp_b), 1);

    Arm_Socket_Close(tcp_b);
    EXPECT_FALSE(fd_open(udp));
    EXPECT_FALSE(fd_open(tcp_b));
    EXPECT_EQ(g_udp_socket, -1);
}

// A number the table does not hold is not the library's: its close touches
// neither that descriptor nor the push socket.
TEST(FoundationTable, CloseOfANumberOutsideTheTableTouchesNothing) {
    const int file = socket(AF_INET, SOCK_STREAM, 0);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    g_udp_socket = udp;
    Arm_Socket_Close(file);
    EXPECT_TRUE(fd_open(file));
    EXPECT_TRUE(fd_open(udp));
    EXPECT_EQ(g_udp_socket, udp);
    close(file);
}

TEST(FoundationTable, CloseWithoutUdpSocketClosesOnlyTheConnection) {
    const bool stdin_open = fd_open(0);
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(nq::register_socket(tcp), 0);
    ASSERT_EQ(g_udp_socket, 0);  // "none" at load: must not close descriptor 0
    Arm_Socket_Close(tcp);
    EXPECT_FALSE(fd_open(tcp));
    EXPECT_EQ(fd_open(0), stdin_open);
    EXPECT_EQ(g_udp_socket, -1);
}

}  // namespace

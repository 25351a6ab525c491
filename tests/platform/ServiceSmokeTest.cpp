// The test services are real: a PostgreSQL server and an sshd on loopback.
#include "support/TestEnv.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

TEST(ServiceSmoke, PostgresAnswersSelectOne)
{
    REQUIRE_PG(pg);
    const QByteArray info = testenv::pgConnInfo(pg).toUtf8();
    // PQconnectdb hands back a connection object even when it fails, so the status has to be read
    // before any query, and PQerrorMessage can then tell why.
    PGconn* conn = PQconnectdb(info.constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* res = PQexec(conn, "select 1");
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "1");
    PQclear(res);
    res = PQexec(conn, "show server_encoding");
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "UTF8");
    PQclear(res);
    PQfinish(conn);
}

TEST(ServiceSmoke, SshdSendsBanner)
{
    REQUIRE_SSH(ssh);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // A server that accepts the connection but sends nothing makes recv give -1 after ten seconds,
    // so the test fails at the check of n instead of hanging.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(ssh.port.toUShort());
    ::inet_pton(AF_INET, ssh.host.toLatin1().constData(), &addr.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    char buf[256] = {};
    // One byte of the buffer stays zero to end the text; the check below needs just the first
    // eight characters, the length of "SSH-2.0-".
    ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, 8), "SSH-2.0-");
}

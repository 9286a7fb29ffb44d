// The operator's words for why the shared server cannot be reached, from what libpq and the
// ledger say in English.
#include "ledger/reasons.h"

#include "core/gbk.h"

#include <QtTest>

using namespace raffle;

// Feeds English failure messages to connectionFailureReason and compares the operator's words it
// returns with the expected ones. Qt Test calls the slot ending in _data first to fill the table,
// then runs the slot of the same name once per row. No server is contacted: the messages are
// literals.
class TestReasons : public QObject {
    Q_OBJECT
private slots:
    void connectionFailuresAreToldInChinese_data();
    void connectionFailuresAreToldInChinese();
};

void TestReasons::connectionFailuresAreToldInChinese_data()
{
    // The column names and types must match the QFETCH lines in the test, which look them up at
    // run time.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a socket folder without a socket has no server running") << "No such file or directory"
                                                                            << "服务器未运行";
    QTest::newRow("a host with no server on the port refuses") << "Connection refused"
                                                               << "服务器拒绝连接";
    QTest::newRow("a host name that does not resolve is not found")
        << "could not translate host name \"kasse-db\" to address: Name or service not known"
        << "找不到服务器";
    // Differs from the row above only after "address: ", so the reason must not hang on the
    // resolver's own wording.
    QTest::newRow("a name the resolver cannot ask about is not found")
        << "could not translate host name \"kasse-db\" to address: Temporary failure in name resolution"
        << "找不到服务器";
    QTest::newRow("a wrong password") << "FATAL:  password authentication failed for user \"raffle\""
                                      << "密码错误";
    QTest::newRow("a missing password is a wrong one") << "fe_sendauth: no password supplied"
                                                       << "密码错误";
    QTest::newRow("libpq's connect timeout") << "timeout expired"
                                             << "连接超时";
    QTest::newRow("the ledger's own deadline") << "no answer in time"
                                               << "连接超时";
    QTest::newRow("a server that went away mid-session") << "server closed the connection unexpectedly"
                                                         << "服务器断开了连接";
    QTest::newRow("a server shutting down ends the session")
        << "FATAL:  terminating connection due to administrator command"
        << "服务器已关闭";
    // "FATAL:" alone decides nothing: the password and shutdown rows carry it too, yet this
    // message must come back whole, prefix and double space included.
    QTest::newRow("any other message is told as it is") << "FATAL:  database \"raffle\" does not exist"
                                                        << "FATAL:  database \"raffle\" does not exist";
}

void TestReasons::connectionFailuresAreToldInChinese()
{
    QFETCH(QString, message);
    QFETCH(QString, reason);
    // The reason comes back as GBK bytes, so it is decoded before it is compared with the QString.
    QCOMPARE(gbk::decode(connectionFailureReason(message.toStdString())), reason);
}

QTEST_GUILESS_MAIN(TestReasons)
#include "tst_reasons.moc"

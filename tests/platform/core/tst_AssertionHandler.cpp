/*
 * Checks how a failed assertion travels through the handler of the current thread. With nothing
 * installed, the failure is thrown as an AssertionFailure whose fields are read back one by one;
 * with a recorder installed, it goes to the recorder and nothing is thrown. The installed handler
 * is a bare pointer to a local object of the test, so it has to be taken out again between tests.
 * The last test starts a second thread to show that an installed handler belongs to the thread
 * that set it.
 */
#include "platform/core/AssertionHandler.h"

#include <QtTest>
#include <thread>

namespace {

class RecordingHandler : public AssertionHandler
{
public:
    void handleFailureInMethod(const QString& method, const void* object, const QString& file, int line,
                               const QString& description) override
    {
        // The object is recorded as a decimal address, so a null object becomes 0.
        calls.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(method)
                         .arg(reinterpret_cast<quintptr>(object))
                         .arg(file)
                         .arg(line)
                         .arg(description));
    }
    QStringList calls;
};

} // namespace

class TestAssertionHandler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, also after one that a failed check left early.
    // handlersArePerThread ends with its recorder still installed; without this reset a later test
    // would call through a pointer to a destroyed object.
    void cleanup() { AssertionHandler::setCurrentHandler(nullptr); }
    void defaultThrowsWithAllFields();
    void nullObjectReadsAsNull();
    void installedHandlerReceivesFailures();
    void handlersArePerThread();
};

void TestAssertionHandler::defaultThrowsWithAllFields()
{
    int document = 0;
    try {
        AssertionHandler::currentHandler()->handleFailureInMethod(QStringLiteral("synchronizeFromData"),
                                                                  &document, QStringLiteral("BRDocument"),
                                                                  523, QStringLiteral("Value==Nil"));
        // Reached only when the call returns instead of throwing; without it such a run would pass
        // with no field checked.
        QFAIL("the default handler returned");
    } catch (const AssertionFailure& failure) {
        QCOMPARE(failure.method(), QStringLiteral("synchronizeFromData"));
        QCOMPARE(failure.objectPointer(), static_cast<const void*>(&document));
        // object() is text: 0x and then the address in lowercase hexadecimal, without padding.
        QCOMPARE(failure.object(),
                 QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(&document), 16));
        QCOMPARE(failure.file(), QStringLiteral("BRDocument"));
        QCOMPARE(failure.line(), 523);
        QCOMPARE(failure.description(), QStringLiteral("Value==Nil"));
        const QString what = QString::fromStdString(failure.what());
        // Only these parts of what() are fixed, with file and line joined by a colon; the wording
        // around them may change.
        for (const QString& part : {QStringLiteral("synchronizeFromData"), QStringLiteral("BRDocument:523"),
                                    QStringLiteral("Value==Nil")})
            QVERIFY2(what.contains(part), qPrintable(what));
    }
}

void TestAssertionHandler::nullObjectReadsAsNull()
{
    try {
        AssertionHandler::currentHandler()->handleFailureInMethod(
            QStringLiteral("m"), nullptr, QStringLiteral("f"), 1, QStringLiteral("d"));
        QFAIL("the default handler returned");
    } catch (const AssertionFailure& failure) {
        QCOMPARE(failure.object(), QStringLiteral("(null)"));
        QCOMPARE(failure.objectPointer(), nullptr);
    }
}

void TestAssertionHandler::installedHandlerReceivesFailures()
{
    RecordingHandler recorder;
    AssertionHandler::setCurrentHandler(&recorder);
    QCOMPARE(AssertionHandler::currentHandler(), &recorder);
    AssertionHandler::currentHandler()->handleFailureInMethod(QStringLiteral("synchronizeToData"), nullptr,
                                                              QStringLiteral("BRDocument"), 556,
                                                              QStringLiteral("Value==Nil"));
    QCOMPARE(recorder.calls, QStringList{QStringLiteral("synchronizeToData|0|BRDocument|556|Value==Nil")});

    AssertionHandler::setCurrentHandler(nullptr);
    QVERIFY(AssertionHandler::currentHandler() != &recorder);
    QVERIFY_THROWS_EXCEPTION(AssertionFailure,
                             AssertionHandler::currentHandler()->handleFailureInMethod(
                                 QStringLiteral("m"), nullptr, QStringLiteral("f"), 1, QStringLiteral("d")));
    // Still one call: the failure raised after the reset went to the throwing default, not to the
    // recorder.
    QCOMPARE(recorder.calls.size(), 1);
}

void TestAssertionHandler::handlersArePerThread()
{
    RecordingHandler recorder;
    AssertionHandler::setCurrentHandler(&recorder);
    bool threw = false;
    AssertionHandler* seen = nullptr;
    // The exception is caught inside the thread, since one that left it would end the process. The
    // results are checked after join(), because a failed QVERIFY in here would return from the
    // lambda alone.
    std::thread other([&] {
        seen = AssertionHandler::currentHandler();
        try {
            seen->handleFailureInMethod(QStringLiteral("m"), nullptr, QStringLiteral("f"), 1,
                                        QStringLiteral("d"));
        } catch (const AssertionFailure&) {
            threw = true;
        }
    });
    other.join();
    QVERIFY(seen != &recorder);
    QVERIFY(threw);
    QVERIFY(recorder.calls.isEmpty());
    QCOMPARE(AssertionHandler::currentHandler(), &recorder);
}

QTEST_GUILESS_MAIN(TestAssertionHandler)
#include "tst_AssertionHandler.moc"

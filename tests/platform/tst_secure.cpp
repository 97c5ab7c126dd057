#include "platform/Secure.h"

#include <QTest>

// Overwriting secrets: in place when the buffer is ours alone, never through another owner's
// data, and never a copy made only to be overwritten.
class TestSecure : public QObject {
    Q_OBJECT
private:
    template <typename Text> static bool allZero(const Text &text)
    {
        return std::all_of(text.cbegin(), text.cend(), [](auto c) { return c == 0; });
    }

    // Cuts 40 characters off the front, wipes, and checks the whole allocation.
    template <typename Text> static bool cutAtTheFrontIsWipedWhole(Text text)
    {
        text.remove(0, 40);
        const qsizetype before = text.data_ptr().freeSpaceAtBegin();
        if (before <= 0)
            return false;
        const auto *const start = text.constData() - before;
        const qsizetype capacity = text.capacity();
        Secure::wipe(text);
        return std::all_of(start, start + capacity, [](auto c) { return c == 0; });
    }

private Q_SLOTS:
    void ownedBytesAreOverwrittenInPlace()
    {
        QByteArray secret("hunter2 and some more\n");
        // A secret cut shorter keeps its old tail in the same allocation.
        secret.chop(1);
        const char *const where = secret.constData();
        const qsizetype size = secret.size();
        const qsizetype capacity = secret.capacity();
        Secure::wipe(secret);
        QCOMPARE(secret.constData(), where); // no copy was made
        QCOMPARE(secret.size(), size);
        QVERIFY(allZero(secret));
        // The cut-off tail (and the terminator) within the same allocation too.
        QVERIFY(std::all_of(where, where + capacity, [](char c) { return c == 0; }));

        // Truncated to nothing, the whole secret is still there.
        QByteArray cut("s3cret");
        const char *const old = cut.constData();
        cut.truncate(0);
        QCOMPARE(cut.constData(), old); // same allocation
        Secure::wipe(cut);
        QVERIFY(cut.isEmpty());
        QVERIFY(std::all_of(old, old + 6, [](char c) { return c == 0; }));
    }

    void ownedTextIsOverwrittenInPlace()
    {
        QString secret = QStringLiteral("correct horse battery staple");
        secret.detach();
        const QChar *const where = secret.constData();
        Secure::wipe(secret);
        QCOMPARE(secret.constData(), where);
        QCOMPARE(secret.size(), 28);
        QVERIFY(allZero(secret));
    }

    // Text deleted from the front leaves its characters before data(), in the same
    // allocation: they are overwritten too (the wipe starts where the allocation does).
    void textCutAtTheFrontIsOverwrittenWhole()
    {
        QVERIFY(cutAtTheFrontIsWipedWhole(QByteArray(64, 'x')));
        QVERIFY(cutAtTheFrontIsWipedWhole(QString(64, QLatin1Char('x'))));
    }

    void sharedDataIsLeftToItsOtherOwner()
    {
        QByteArray other("s3cret");
        other.detach();
        QByteArray secret = other; // shares other's data
        Secure::wipe(secret);
        QCOMPARE(other, QByteArray("s3cret"));
        QVERIFY(secret.constData() != other.constData());
        QCOMPARE(secret, QByteArray(6, '\0'));
        // The last owner overwrites the data itself.
        const char *const where = other.constData();
        Secure::wipe(other);
        QCOMPARE(other.constData(), where);
        QCOMPARE(other, QByteArray(6, '\0'));

        QString otherText = QStringLiteral("s3cret");
        otherText.detach();
        QString text = otherText;
        Secure::wipe(text);
        QCOMPARE(otherText, QStringLiteral("s3cret"));
        QCOMPARE(text, QString(6, QChar(0)));
    }

    void rawDataIsNeverWritten()
    {
        static const char constant[] = "read-only secret";
        QByteArray secret = QByteArray::fromRawData(constant, 16);
        Secure::wipe(secret); // writing there would crash: the constant is read-only
        QCOMPARE(QByteArray(constant), QByteArray("read-only secret"));
        QCOMPARE(secret, QByteArray(16, '\0'));
    }

    void emptyStaysEmpty()
    {
        QByteArray none;
        Secure::wipe(none);
        QVERIFY(none.isEmpty());
        QString nothing;
        Secure::wipe(nothing);
        QVERIFY(nothing.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSecure)
#include "tst_secure.moc"

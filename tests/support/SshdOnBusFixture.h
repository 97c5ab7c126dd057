#pragma once

#include "PrivateBus.h"
#include "SshdFixture.h"

#include <QTest>

// The ground of the widget tests that run the application's ssh against the fixture's sshd:
// a private session bus (the keyring, the notifications) and the sshd, with the application's
// programs pointed at its wrappers.
class SshdOnBusFixture {
protected:
    PrivateBus m_bus; // before anything touches the session bus
    SshdFixture m_sshd;

    // For initTestCase(): starts the bus and the server.
    void startServer()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
    }
};

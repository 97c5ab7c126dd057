#pragma once

#include "LiveServerFixture.h"
#include "TerminalWindowsClosing.h"
#include "model/OpenWindows.h"

#include <memory>

// The common ground of the tests of whole terminal windows on the fixture's sshd: that of
// LiveServerFixture, and the record of open windows that every window reports to.
class TerminalWindowsFixture : public LiveServerFixture {
protected:
    std::unique_ptr<OpenWindows> m_open;

    // For init().
    void freshWindows()
    {
        freshSettings();
        m_open = std::make_unique<OpenWindows>(settings());
    }

    // For cleanup(): the windows close before the record they report to goes.
    void closeWindows()
    {
        closeTerminalWindows();
        m_open.reset();
        dropSettings();
    }
};

/*
 * Keeps one function pointer for the whole process and forwards make() to it; until setMaker() has
 * run, make() returns two null pointers.
 */
#include "files/ui/TransfersViews.h"

#include "platform/MainThread.h"

namespace {
TransfersViews::Maker installed = nullptr;
}

void TransfersViews::setMaker(Maker maker)
{
    QM_ASSERT_MAIN_THREAD();
    installed = maker;
}

TransfersViews::Made TransfersViews::make(FileBrowser &browser, Defaults &settings, QWidget *column)
{
    QM_ASSERT_MAIN_THREAD();
    return installed ? installed(browser, settings, column) : Made{};
}

/*
 * Keeps the list of drag folders in step with the disk: a path is listed before its item is
 * delivered, and leaves the list once its folder has been removed, singly or with all the others.
 */
#include "files/DragFolders.h"

#include "files/TemporaryFolders.h"
#include "platform/MainThread.h"
#include "remote/LocalPaths.h"

void DragFolders::add(const QString &folder)
{
    QM_ASSERT_MAIN_THREAD();
    m_paths.append(folder);
}

void DragFolders::drop(const QString &folder)
{
    QM_ASSERT_MAIN_THREAD();
    // Refused, failed or stopped: nothing in it to keep.
    LocalPaths::removeAll(folder);
    m_paths.removeOne(folder);
}

void DragFolders::removeAll()
{
    QM_ASSERT_MAIN_THREAD();
    for (const QString &folder : std::as_const(m_paths))
        TemporaryFolders::remove(folder, TemporaryFolders::DragPrefix);
    m_paths.clear();
}

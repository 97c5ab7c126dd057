/*
 * Gives the same answer for both kinds; m_kind affects no result here.
 */
#include "kit/Permission.h"

bool Permission::isGranted() const
{
    return true;
}

void Permission::ask() const {}

QUrl Permission::settingsUrl() const
{
    return {};
}

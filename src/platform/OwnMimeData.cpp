/*
 * Recognises this process's own data by its class; null gives false.
 */
#include "platform/OwnMimeData.h"

OwnMimeData::OwnMimeData() = default;

OwnMimeData::~OwnMimeData() = default;

bool OwnMimeData::isOwn(const QMimeData *data)
{
    return qobject_cast<const OwnMimeData *>(data) != nullptr;
}

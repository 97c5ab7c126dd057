/*
 * Accepts a drag on its first matching type; null data or an empty type list is refused.
 */
#include "files/FileDrop.h"

#include <QMimeData>

bool FileDrop::accepts(const QMimeData *data) const
{
    if (!data)
        return false;
    for (const QString &type : types) {
        if (type == QLatin1String(AnyType) ? !data->formats().isEmpty() : data->hasFormat(type))
            return true;
    }
    return false;
}

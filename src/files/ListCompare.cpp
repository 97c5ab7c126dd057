#include "files/ListCompare.h"

#include <QCoreApplication>

QString ListCompare::text(Mark mark)
{
    switch (mark) {
    case Mark::Only:
        return QCoreApplication::translate("CompareMark", "Only in this list");
    case Mark::Newer:
        return QCoreApplication::translate("CompareMark", "Newer than in the other list");
    case Mark::Differs:
        break;
    }
    return QCoreApplication::translate("CompareMark", "Another size, or kind, in the other list");
}

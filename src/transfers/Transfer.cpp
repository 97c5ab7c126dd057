#include "transfers/Transfer.h"

Transfer::Class Transfer::kind() const
{
    if (done)
        return Class::Done;
    if (error || stopped)
        return Class::Failed;
    return Class::Pending;
}

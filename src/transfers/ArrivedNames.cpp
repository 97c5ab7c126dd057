/*
 * Walks a local folder tree depth by depth through a visitor and gives back, decoded, the name at
 * which LocalName::allowed() stopped it.
 */
#include "transfers/ArrivedNames.h"

#include "files/LocalName.h"
#include "platform/Descriptor.h"
#include "platform/LocalWalk.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteText.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class Check : public LocalWalk::Visitor {
public:
    LocalWalk::Next item(int folder, const char *name) override
    {
        const QString decoded = RemoteText::decode(QByteArrayView(name));
        // The name is judged before the kind of item, so a folder with a refused name is not
        // entered.
        if (!LocalName::allowed(decoded)) {
            found = decoded;
            return LocalWalk::Next::Stop;
        }
        struct stat info {};
        // Without AT_SYMLINK_NOFOLLOW a link to a folder would count as a folder and lead the walk
        // out of the tree. An item that can't be examined is passed over, its name already
        // checked.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
            return LocalWalk::Next::Enter;
        return LocalWalk::Next::Pass;
    }

    std::optional<QString> found;
};

} // namespace

std::optional<QString> ArrivedNames::refused(const QString &item)
{
    // A file (or a link, which is not followed) has nothing below it.
    const Descriptor opened(::open(LocalPaths::bytes(item).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0)
        return std::nullopt;
    Check check;
    LocalWalk::walk(opened.get(), check);
    return check.found;
}

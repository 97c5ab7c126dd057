#include "remote/TempName.h"

#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"

#include <QCryptographicHash>
#include <QUuid>

namespace {

constexpr QLatin1StringView Tag(".quillmere-");
constexpr qsizetype TagDigits = 6;
// The most bytes a stem takes on a batch line: a long name's temporary, twice on its lines
// with the item's own name or the local path, keeps them within sftp's limit.
constexpr qsizetype StemBytes = 64;
// A digest of a cut name: "~" and eight hexadecimal digits.
constexpr qsizetype DigestLength = 9;

// The bytes a name takes on a batch line: as sftp is given it (quoted, glob characters
// escaped), without the quotes around it.
qsizetype lineBytes(QStringView name)
{
    const std::optional<QString> quoted = SFTP::escape(name.toString());
    return quoted ? RemoteText::encode(*quoted).size() - 2 : RemoteText::encode(name).size();
}

// name without its last character (a surrogate pair whole: an escaped byte is a lone low
// surrogate, which goes alone).
void chopCharacter(QString &name)
{
    const bool pair = name.size() > 1 && name.back().isLowSurrogate() &&
                      name.at(name.size() - 2).isHighSurrogate();
    name.chop(pair ? 2 : 1);
}

QString stem(const QString &name)
{
    if (lineBytes(name) <= StemBytes)
        return name;
    QString cut = name;
    while (!cut.isEmpty() && lineBytes(cut) > StemBytes - DigestLength)
        chopCharacter(cut);
    const QByteArray digest =
        QCryptographicHash::hash(RemoteText::encode(name), QCryptographicHash::Sha1).toHex();
    return cut + QLatin1Char('~') + QString::fromLatin1(digest.left(DigestLength - 1)).toUpper();
}

// The stem an earlier release gave: the name cut to what fits in 255 bytes with the rest.
QString earlierStem(const QString &name)
{
    constexpr qsizetype NameMax = 255;
    constexpr qsizetype room = NameMax - 1 - Tag.size() - TagDigits;
    QString cut = name;
    while (RemoteText::encode(cut).size() > room)
        chopCharacter(cut);
    return cut;
}

bool isTag(QStringView digits)
{
    return digits.size() == TagDigits && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
           });
}

// The item's name without a trailing slash, and its folder.
std::pair<QString, QString> split(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : trimmed.left(slash);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return {folder, trimmed.mid(slash + 1)};
}

} // namespace

QString SFTP::tempName(const QString &path)
{
    const auto [folder, name] = split(path);
    const QString tag =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(TagDigits);
    return RemoteOperations::joined(folder, QLatin1Char('.') + stem(name) + Tag + tag);
}

bool SFTP::isTempNameOf(const QString &candidate, const QString &name)
{
    const qsizetype head = candidate.size() - Tag.size() - TagDigits;
    if (head < 1 || !candidate.startsWith(QLatin1Char('.')) ||
        QStringView(candidate).mid(head, Tag.size()) != Tag ||
        !isTag(QStringView(candidate).last(TagDigits)))
        return false;
    const QStringView made = QStringView(candidate).mid(1, head - 1);
    return made == stem(name) || made == earlierStem(name);
}

bool SFTP::isTempName(const QString &candidate, const QString &path)
{
    const auto [folder, name] = split(path);
    const auto [candidateFolder, candidateName] = split(candidate);
    return candidate.startsWith(QLatin1Char('/')) && candidateFolder == folder &&
           isTempNameOf(candidateName, name);
}

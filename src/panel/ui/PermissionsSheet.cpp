/*
 * Edits the permission bits, owner and group of one or more files in a PermissionsEdit, which
 * holds the only true state. The boxes and the number field are two views of the same mode: an
 * edit in either goes into m_edit, and showValue() then writes the result to both. Owner, group
 * and the inside choice go one way, from widget to m_edit. Nothing is changed on the files here;
 * apply() closes the sheet and emits the collected change for the receiver to carry out.
 */
#include "panel/ui/PermissionsSheet.h"

#include "kit/ui/ScaledFont.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

constexpr int SheetMargin = 20;
constexpr int SheetSpacing = 16;
constexpr int GridColumnSpacing = 18;
constexpr int GridRowSpacing = 8;
constexpr int InsideSpacing = 4;
constexpr int NumberWidth = 70;
constexpr int NameWidth = 160;
constexpr qreal CaptionScale = 0.85;

// Only marked for translation here; translated() looks the words up when a sheet is built. The
// index is also the `who` given to PermissionsEdit::mask(), so a new order would put the words
// beside the wrong boxes.
const char *const Who[] = {
    QT_TRANSLATE_NOOP("PermissionsSheet", "Owner"),
    QT_TRANSLATE_NOOP("PermissionsSheet", "Group"),
    QT_TRANSLATE_NOOP("PermissionsSheet", "Everyone"),
};
// The index is the `what` of PermissionsEdit::mask() and, plus one, the grid column; column 0
// holds the words of Who.
const char *const What[] = {
    QT_TRANSLATE_NOOP("PermissionsSheet", "Read"),
    QT_TRANSLATE_NOOP("PermissionsSheet", "Write"),
    QT_TRANSLATE_NOOP("PermissionsSheet", "Execute"),
};

QString translated(const char *text)
{
    return QCoreApplication::translate("PermissionsSheet", text);
}

// A name from the server or the disk as one line of the title: line breaks and other
// invisible controls would break or reorder it.
QString oneLine(const QString &name)
{
    // Such characters are dropped, not replaced by a space: a name of "a", a line feed and "b"
    // comes out as "ab".
    QString line;
    line.reserve(name.size());
    for (const QChar c : name) {
        if (!Text::isLineBreak(c) && !Text::isInvisibleControl(c.unicode()))
            line.append(c);
    }
    return line;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(scaledFont(label->font(), CaptionScale));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A label, the field it names, and the rest of the line empty.
QHBoxLayout *labelled(QLabel *label, QLineEdit *field, int width)
{
    label->setBuddy(field);
    field->setFixedWidth(width);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field);
    row->addStretch();
    return row;
}

} // namespace

PermissionsSheet::PermissionsSheet(QList<RemoteFile> items, int value, QWidget *parent)
    : QDialog(parent), m_edit(std::move(items), value)
{
    QM_ASSERT_MAIN_THREAD();
    // The title below reads the first item, so an empty list is not allowed.
    Q_ASSERT(!m_edit.items().isEmpty());
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(SheetMargin, SheetMargin, SheetMargin, SheetMargin);
    column->setSpacing(SheetSpacing);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    if (m_edit.items().size() == 1) {
        // A long name is cut in its middle, so that its start and its extension both show.
        const QString name = oneLine(m_edit.items().first().name);
        const QFontMetrics metrics(headline);
        const QString around = tr("Permissions of “%1”");
        // What is left for the name once the margins and the words around it are taken off. If
        // those words with an empty name are 150 wide, the name gets Width - 40 - 150. They are
        // measured in the bold font, which is wider than the normal one in most typefaces.
        const int room = Width - 2 * SheetMargin - metrics.horizontalAdvance(around.arg(QString()));
        m_title->setText(around.arg(metrics.elidedText(name, Qt::ElideMiddle, room)));
    } else {
        m_title->setText(title());
    }
    column->addWidget(m_title);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(GridColumnSpacing);
    grid->setVerticalSpacing(GridRowSpacing);
    for (int what = 0; what < 3; ++what)
        grid->addWidget(caption(translated(What[what]), this), 0, what + 1, Qt::AlignHCenter);
    for (int who = 0; who < 3; ++who) {
        auto *label = new QLabel(translated(Who[who]), this);
        grid->addWidget(label, who + 1, 0);
        for (int what = 0; what < 3; ++what) {
            auto *box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("box%1%2").arg(who).arg(what));
            box->setAccessibleName(translated(What[what]));
            const int mask = PermissionsEdit::mask(who, what);
            // Each box carries its own mask, so a click changes that one bit in m_edit;
            // showValue() then brings the number in line.
            connect(box, &QCheckBox::toggled, this, [this, mask](bool on) {
                m_edit.setBit(mask, on);
                showValue();
            });
            grid->addWidget(box, who + 1, what + 1, Qt::AlignHCenter);
            m_boxes[who][what] = box;
        }
    }
    auto *gridRow = new QHBoxLayout;
    gridRow->addLayout(grid);
    gridRow->addStretch();
    column->addLayout(gridRow);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font sized in pixels, which is no valid size to set; the fixed font
    // then keeps its own.
    if (m_number->font().pointSizeF() > 0)
        monospaced.setPointSizeF(m_number->font().pointSizeF());
    m_number->setFont(monospaced);
    // textEdited is not emitted by setText(), so the number showValue() writes does not come back
    // here as if it had been typed.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_edit.setNumber(text);
        showValue();
    });
    column->addLayout(labelled(new QLabel(tr("As a number"), this), m_number, NumberWidth));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // The owner's and the group's fields line up under each other.
    auto *ownerLabel = new QLabel(tr("Owner"), this);
    auto *groupLabel = new QLabel(tr("Group"), this);
    // The wider of the two labels sets the width of both, whatever their length in the user's
    // language.
    const int labelWidth = std::max(ownerLabel->sizeHint().width(), groupLabel->sizeHint().width());
    ownerLabel->setMinimumWidth(labelWidth);
    groupLabel->setMinimumWidth(labelWidth);
    m_owner = new QLineEdit(m_edit.owner(), this);
    m_owner->setObjectName(QStringLiteral("owner"));
    m_owner->setPlaceholderText(tr("Unchanged"));
    connect(m_owner, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_edit.setOwner(text); });
    column->addLayout(labelled(ownerLabel, m_owner, NameWidth));
    m_group = new QLineEdit(m_edit.group(), this);
    m_group->setObjectName(QStringLiteral("group"));
    m_group->setPlaceholderText(tr("Unchanged"));
    connect(m_group, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_edit.setGroup(text); });
    column->addLayout(labelled(groupLabel, m_group, NameWidth));

    // m_inside is made only when a folder is among the items; code that uses it must allow for a
    // sheet without it.
    if (m_edit.hasFolder()) {
        auto *inside = new QVBoxLayout;
        inside->setSpacing(InsideSpacing);
        m_inside = new QCheckBox(tr("Also for everything inside"), this);
        m_inside->setObjectName(QStringLiteral("inside"));
        connect(m_inside, &QCheckBox::toggled, this, [this](bool on) { m_edit.setInside(on); });
        inside->addWidget(m_inside);
        QLabel *note =
            caption(tr("Folders inside can also be opened by whoever may read them."), this);
        note->setObjectName(QStringLiteral("insideNote"));
        note->setWordWrap(true);
        inside->addWidget(note);
        column->addLayout(inside);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    // Return applies, also from within a text field.
    m_apply->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &PermissionsSheet::apply);

    // Needs all nine boxes and the number field, so it can't run earlier. It gives them their
    // first values.
    showValue();
    // The wrapped note gets taller as the sheet gets narrower, so with it the height must be asked
    // for at this width; the plain size hint could cut it off.
    setFixedSize(Width, column->hasHeightForWidth() ? column->totalHeightForWidth(Width)
                                                    : column->totalSizeHint().height());
}

PermissionsSheet *PermissionsSheet::present(QList<RemoteFile> items, QWidget *parent)
{
    QM_ASSERT_MAIN_THREAD();
    // Read before the list is moved into the sheet, which leaves items empty. With several items,
    // the mode of the first is the starting value for all.
    const int value =
        items.isEmpty() ? PermissionsEdit::UnreadableMode : PermissionsEdit::modeOf(items.first());
    auto *sheet = new PermissionsSheet(std::move(items), value, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void PermissionsSheet::apply()
{
    // Taken while the sheet is still open, before any handler of its closing runs. With
    // WA_DeleteOnClose, accept() only schedules the deletion, so the signal can still be emitted
    // after it.
    const PermissionsChange change = m_edit.apply();
    // Closed first: whoever takes the change may end the sheet's window.
    accept();
    Q_EMIT applied(change);
}

QString PermissionsSheet::title() const
{
    const QList<RemoteFile> &items = m_edit.items();
    if (items.size() == 1)
        return tr("Permissions of “%1”").arg(oneLine(items.first().name));
    // %n is replaced by the count, and lets a translation choose the plural form that fits it.
    return tr("Permissions of %n items", nullptr, int(items.size()));
}

void PermissionsSheet::showValue()
{
    for (int who = 0; who < 3; ++who) {
        for (int what = 0; what < 3; ++what) {
            // Without the blocker, setChecked() would emit toggled, which sets the bit again and
            // calls showValue() anew in the middle of this loop, while later boxes still show the
            // old mode.
            const QSignalBlocker quiet(m_boxes[who][what]);
            m_boxes[who][what]->setChecked(m_edit.bit(PermissionsEdit::mask(who, what)));
        }
    }
    // Rewritten only when it differs, so that the cursor stays where the user types.
    if (m_number->text() != m_edit.octalText())
        m_number->setText(m_edit.octalText());
}

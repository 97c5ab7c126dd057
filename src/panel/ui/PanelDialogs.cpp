/*
 * Keeps one dialog per kind of request in step with the request held in PanelRequests or
 * FilePanelState. A change signal calls the matching show method, which first dismisses the dialog
 * of that kind and then, if a request is held, builds a new one, stores it and opens it. When a
 * dialog finishes by itself, its handler clears the stored pointer and then drops the request, but
 * only if the one held is still its own. That check and the disconnect in dismiss() keep an old
 * dialog from ending a newer request.
 */
#include "panel/ui/PanelDialogs.h"

#include "kit/ui/PromptHeading.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "panel/ui/PermissionsSheet.h"
#include "platform/MainThread.h"
#include "platform/ui/OutsideText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int Margin = 20;
constexpr int Spacing = 12;
constexpr int Width = 380;

// A button of a name prompt: Cancel (the reject role) only closes; any other acts, then
// closes.
struct Choice {
    QString title;
    QDialogButtonBox::ButtonRole role;
    QString objectName;
    // Left empty for a reject button, whose click never calls it.
    std::function<void()> action;
};

// An alert with a title, a message, a "Name" field holding name with its first `selected`
// characters selected, and buttons in the given order (the desktop places them by their
// roles); the first button that acts is the default. Every text is plain: the message and the
// name may come from the server.
QDialog *namePrompt(const QString &title, const QString &message, const QString &name,
                    qsizetype selected, std::function<void(const QString &)> edited,
                    const QList<Choice> &choices, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(Spacing);
    // The dialog follows its layout's size hint and can't be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    QLabel *text = addPromptHeading(column, title, message, dialog);
    // 380 - 2 * 20 leaves 340 for the text; with the two margins the dialog is then at least 380
    // wide.
    text->setMinimumWidth(Width - 2 * Margin);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(PanelDialogs::tr("Name"), dialog);
    auto *field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("name"));
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field, 1);
    column->addLayout(row);
    // textEdited comes only from the user's typing, so text set by code is not reported back as an
    // edit.
    QObject::connect(field, &QLineEdit::textEdited, dialog, std::move(edited));

    auto *buttons = new QDialogButtonBox(dialog);
    bool defaulted = false;
    for (const Choice &choice : choices) {
        QPushButton *button = buttons->addButton(choice.title, choice.role);
        button->setObjectName(choice.objectName);
        if (choice.role == QDialogButtonBox::RejectRole) {
            // An auto-default button becomes the default when it takes the focus; Cancel must
            // leave that place to the first acting button.
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
            continue;
        }
        if (!defaulted) {
            button->setDefault(true);
            defaulted = true;
        }
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action = choice.action] {
            // The action takes the request, which closes the dialog; one
            // that changed nothing closes here.
            action();
            // The dialog can be asked even after the action closed it: WA_DeleteOnClose deletes
            // through deleteLater(), so the object lives until control is back in the event loop.
            if (dialog->isVisible())
                dialog->accept();
        });
    }
    column->addWidget(buttons);
    field->setFocus();
    field->setSelection(0, int(selected));
    return dialog;
}

} // namespace

PanelDialogs::PanelDialogs(PanelRequests &requests, PanelViews views, QWidget *panel)
    : QObject(panel), m_requests(requests), m_views(std::move(views)), m_panel(panel)
{
    QM_ASSERT_MAIN_THREAD();
    // Each signal tells of a request set, replaced or dropped alike; the show methods read the
    // current state to find out which. Nothing is shown from here, so a request already held waits
    // for its next signal.
    connect(&requests, &PanelRequests::namingChanged, this, &PanelDialogs::showNaming);
    connect(&requests, &PanelRequests::newFavoriteChanged, this, &PanelDialogs::showFavorite);
    connect(&requests, &PanelRequests::deletingChanged, this, &PanelDialogs::showDelete);
    connect(&requests, &PanelRequests::permissionsForChanged, this, &PanelDialogs::showPermissions);
    connect(&requests.panel(), &FilePanelState::syncingChanged, this, &PanelDialogs::showSync);
}

// Dialogs still open go with the panel, their parent.
PanelDialogs::~PanelDialogs() = default;

QMessageBox *PanelDialogs::deleteBox() const
{
    // The pointer is kept as a plain QDialog so that dismiss() can take any kind; the cast gives
    // the real type back, or null when no box is open.
    return qobject_cast<QMessageBox *>(m_delete.data());
}

PermissionsSheet *PanelDialogs::permissionsSheet() const
{
    return qobject_cast<PermissionsSheet *>(m_permissions.data());
}

void PanelDialogs::dismiss(QPointer<QDialog> &dialog)
{
    // The stored pointer is cleared before the dialog closes, so nothing reached from close()
    // finds the old dialog there.
    QDialog *old = std::exchange(dialog, nullptr);
    if (!old)
        return;
    // Must come before close(), which emits finished: the handler connected to this object would
    // otherwise run and clear the state as if the user had ended the dialog.
    old->disconnect(this);
    old->close();
}

void PanelDialogs::open(QDialog *dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
    // Each request gets a new dialog, so a closed one is of no more use; without this it would
    // stay in memory until the panel goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PanelDialogs::showNaming()
{
    // Done before the request is read, so this also closes the dialog when the request was
    // dropped, for example after its name was committed.
    dismiss(m_naming);
    const std::optional<PanelRequests::Naming> naming = m_requests.naming();
    if (!naming)
        return;
    const QString message = m_requests.namingMessage(*naming);
    QDialog *dialog = namePrompt(
        PanelRequests::namingTitle(*naming), message, m_requests.name(),
        PanelRequests::namingSelection(*naming, m_requests.name()),
        [this](const QString &name) { m_requests.setName(name); },
        {
            {tr("Cancel"), QDialogButtonBox::RejectRole, QStringLiteral("cancel"), {}},
            {PanelRequests::namingAction(*naming), QDialogButtonBox::AcceptRole,
             QStringLiteral("commit"), [this, naming = *naming] { m_requests.commitName(naming); }},
        },
        m_panel);
    m_naming = dialog;
    // The id tells requests apart: if the dialog of request 1 finishes while request 2 is held,
    // the ids differ and request 2 stays. m_naming is cleared first, so that a showNaming() set
    // off by dropping the request finds no dialog to dismiss.
    connect(dialog, &QDialog::finished, this, [this, id = naming->id] {
        m_naming = nullptr;
        if (m_requests.naming() && m_requests.naming()->id == id)
            m_requests.setNaming(std::nullopt);
    });
    open(dialog);
}

void PanelDialogs::showFavorite()
{
    dismiss(m_favorite);
    const std::optional<QString> folder = m_requests.newFavorite();
    if (!folder)
        return;
    // The whole suggested name is selected, so typing replaces it. Of the two adding buttons, the
    // one with the local folder comes first in the list and so becomes the default.
    QDialog *dialog = namePrompt(
        PanelRequests::favoriteTitle(),
        PanelRequests::favoriteMessage(*folder, m_requests.localFolder()),
        m_requests.favoriteName(), m_requests.favoriteName().size(),
        [this](const QString &name) { m_requests.setFavoriteName(name); },
        {
            {tr("Cancel"), QDialogButtonBox::RejectRole, QStringLiteral("cancel"), {}},
            {tr("Add with the Local Folder"), QDialogButtonBox::AcceptRole,
             QStringLiteral("addWithLocal"), [this] { m_requests.addFavorite(true); }},
            {tr("Add"), QDialogButtonBox::AcceptRole, QStringLiteral("add"),
             [this] { m_requests.addFavorite(false); }},
        },
        m_panel);
    m_favorite = dialog;
    // This request has no id, so its folder stands in for one. The captured folder always has a
    // value here, so it never equals an already dropped request.
    connect(dialog, &QDialog::finished, this, [this, folder] {
        m_favorite = nullptr;
        if (m_requests.newFavorite() == folder)
            m_requests.setNewFavorite(std::nullopt);
    });
    open(dialog);
}

void PanelDialogs::showDelete()
{
    dismiss(m_delete);
    const QList<RemoteFile> rows = m_requests.deleting();
    if (rows.isEmpty())
        return;
    QMessageBox *box =
        OutsideText::messageBox(QMessageBox::Warning, QString(), PanelRequests::deleteTitle(rows),
                                PanelRequests::deleteMessage(rows), m_panel);
    // The roles keep this order in the box's list of buttons; the desktop places them.
    QPushButton *remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Nothing is deleted by a Return typed without looking.
    box->setDefaultButton(cancel);
    // Escape and the window's close button then count as Cancel.
    box->setEscapeButton(cancel);
    m_delete = box;
    connect(box, &QDialog::finished, this, [this, box, remove, rows] {
        m_delete = nullptr;
        // The rows themselves identify the request. If others are being asked about by now, this
        // answer was not meant for them and neither confirms nor drops anything.
        if (m_requests.deleting() != rows)
            return;
        // Only a click on Delete itself confirms; every other way of closing drops the request.
        if (box->clickedButton() == remove)
            m_requests.confirmDelete();
        else
            m_requests.setDeleting({});
    });
    open(box);
}

void PanelDialogs::showPermissions()
{
    dismiss(m_permissions);
    const std::optional<PanelRequests::PermissionsRequest> request = m_requests.permissionsFor();
    if (!request || request->items.isEmpty())
        return;
    auto *sheet =
        new PermissionsSheet(request->items, PanelRequests::startingMode(*request), m_panel);
    m_permissions = sheet;
    // The sheet emits applied after it has closed, when the finished handler below has already
    // dropped the request. The change therefore works on a captured copy, as reading
    // permissionsFor() here would find nothing.
    connect(sheet, &PermissionsSheet::applied, this,
            [this, request = *request](const PermissionsChange &change) {
                m_requests.applyPermissions(request, change.mode, change.owner, change.group,
                                            change.inside);
            });
    connect(sheet, &QDialog::finished, this, [this, id = request->id] {
        // Must be cleared before the request is dropped. If dropping it leads back to
        // showPermissions(), dismiss() would otherwise disconnect the sheet, and the applied
        // signal still to come would be lost.
        m_permissions = nullptr;
        if (m_requests.permissionsFor() && m_requests.permissionsFor()->id == id)
            m_requests.setPermissionsFor(std::nullopt);
    });
    open(sheet);
}

void PanelDialogs::showSync()
{
    dismiss(m_sync);
    FilePanelState &panel = m_requests.panel();
    const std::optional<SyncRequest> request = panel.syncing();
    // The synchronize sheet comes with the folder sync; without it, nothing asks for it.
    if (!request || !m_views.canSync())
        return;
    // The maker may return null when it can't open a sheet, so the result is checked before it is
    // stored and connected.
    QDialog *sheet = m_views.syncSheet(m_requests, *request, m_panel);
    if (!sheet)
        return;
    m_sync = sheet;
    connect(sheet, &QDialog::finished, this, [this, id = request->id] {
        m_sync = nullptr;
        FilePanelState &panel = m_requests.panel();
        if (panel.syncing() && panel.syncing()->id == id)
            panel.setSyncing(std::nullopt);
    });
    // The maker may have shown the sheet already; only a hidden one is made modal and opened here.
    if (!sheet->isVisible())
        open(sheet);
}

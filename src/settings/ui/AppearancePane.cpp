/*
 * Shows and edits the look of the terminals and of the app's windows, with the settings as the
 * single source for the controls. A control writes its setting, and the change callbacks
 * registered on the settings bring the preview, the pickers and the theme rows up to date. Adding
 * and importing themes therefore never touch the rows directly. The constructor builds the
 * sections from top to bottom: preview, look, custom themes, windows. Imports take a path of their
 * own, from the dialog through reading, on this thread or a pool, to showImport(), which also sets
 * the footer.
 */
#include "settings/ui/AppearancePane.h"

#include "kit/AppearanceSettings.h"
#include "kit/ui/ChosenFont.h"
#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "kit/ui/SubSetting.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "remote/ReadingPool.h"
#include "settings/AppearanceChoices.h"
#include "settings/ThemeList.h"
#include "settings/ui/DecimalStepper.h"
#include "settings/ui/SettingBinding.h"
#include "settings/ui/SettingRows.h"
#include "settings/ui/ThemeEditor.h"
#include "settings/ui/ThemePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

using SettingRows::addPicker;

namespace {

constexpr int SliderWidth = 170;
constexpr int AppearanceRowSpacing = 6;

// Ties a stepper to a setting in both directions: a step is passed through `stored` and written,
// and a change of the setting from elsewhere is shown. The lambda keeps a pointer to the settings,
// which must outlive the stepper.
DecimalStepper *addDecimalStepper(SettingsSection *section, const QString &label,
                                  Defaults &settings, const Setting<double> &setting,
                                  DecimalStepper::Text text, DecimalStepper::Step step,
                                  std::function<double(double)> stored)
{
    auto *stepper = new DecimalStepper(std::move(text), std::move(step));
    stepper->setObjectName(QString(setting));
    stepper->setAccessibleName(label);
    // Set before the signal is connected, so that showing the first value cannot write it back.
    stepper->setValue(settings.get(setting));
    QObject::connect(
        stepper, &DecimalStepper::stepped, stepper,
        [store = &settings, setting, stored](double value) { store->set(setting, stored(value)); });
    settings.onChange(setting, stepper, [stepper](double value) { stepper->setValue(value); });
    section->addRow(label, stepper);
    return stepper;
}

} // namespace

AppearancePane::AppearancePane(Defaults &settings, HostStore &store, QWidget *parent)
    : SettingsForm(parent), m_settings(settings), m_store(store)
{
    SettingsSection *previewSection = addSection();
    m_preview =
        new ThemePreview(Theme::named(m_settings.get(Settings::Theme), Theme::custom(m_settings)),
                         terminalFont(m_settings));
    m_preview->setObjectName(QStringLiteral("preview"));
    previewSection->addRow(m_preview);
    // The preview has a parent with a layout only once addRow() has placed it. Dropping the
    // margins lets it reach the edges of its row.
    if (m_preview->parentWidget() && m_preview->parentWidget()->layout())
        m_preview->parentWidget()->layout()->setContentsMargins(0, 0, 0, 0);
    // CustomThemes is listed besides Theme because editing a colour of the active theme changes
    // the list but not the name.
    m_settings.onChange(
        {Settings::Theme, Settings::CustomThemes, Settings::FontFamily, Settings::FontSize}, this,
        [this] { showPreview(); });

    addLook();
    addCustomThemes();
    addWindows();
}

// The font the preview is drawn in: the chosen family if it is installed, else the system's
// fixed-width font, at the stored size.
QFont AppearancePane::terminalFont(const Defaults &settings)
{
    double size = AppearanceChoices::fontSize(settings.get(Settings::FontSize));
    // Qt refuses a point size of zero or less, so such a value is replaced by the setting's
    // default.
    if (size <= 0)
        size = Settings::FontSize.fallback;
    const QString family = settings.get(Settings::FontFamily);
    // Without the check for an installed family, Qt would quietly substitute some font, perhaps
    // one that is not fixed-width.
    if (!family.isEmpty() && QFontDatabase::families().contains(family)) {
        QFont font(family);
        font.setPointSizeF(size);
        font.setWeight(QFont::Normal);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Normal);
    return font;
}

void AppearancePane::showPreview()
{
    m_preview->setTheme(Theme::named(m_settings.get(Settings::Theme), Theme::custom(m_settings)));
    m_preview->setTerminalFont(terminalFont(m_settings));
}

void AppearancePane::addLook()
{
    SettingsSection *section = addSection();
    Defaults *settings = &m_settings;

    auto *theme = new QComboBox;
    theme->setObjectName(QString(Settings::Theme));
    theme->setAccessibleName(tr("Theme"));
    // Its rows change with the user's themes: as wide as the longest name now.
    theme->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The three functions supply the rows, the value to show and the write of a choice. The
    // function that comes back is run again on a change of either key, since a rename or an import
    // alters the rows as well as the selection.
    const std::function<void()> showTheme = SettingBinding::bindPicker(
        theme, SettingBinding::makePicker<QString>(
                   [settings] {
                       QList<Choice<QString>> rows;
                       for (const QString &name : AppearanceChoices::themes(*settings))
                           rows.append({name, name});
                       return rows;
                   },
                   [settings] { return SettingBinding::shownValue(*settings, Settings::Theme); },
                   [settings](const QString &name) { settings->set(Settings::Theme, name); }));
    m_settings.onChange({Settings::Theme, Settings::CustomThemes}, theme, showTheme);
    section->addRow(tr("Theme"), theme);

    const QString system = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    auto *font = new QComboBox;
    font->setObjectName(QString(Settings::FontFamily));
    font->setAccessibleName(tr("Font"));
    SettingBinding::picker<QString>(
        font, m_settings, Settings::FontFamily,
        AppearanceChoices::fonts(system, ChosenFont::monospacedFamilies()));
    section->addRow(tr("Font"), font);

    addDecimalStepper(section, tr("Font size"), m_settings, Settings::FontSize,
                      AppearanceChoices::fontSizeText, AppearanceChoices::stepFontSize,
                      [](double value) { return value; });
    // Rounded to one decimal before storing, so that repeated steps do not pile up binary
    // fractions: 1.2000000000000002 times 10 rounds to 12 and is stored as 1.2.
    addDecimalStepper(
        section, tr("Line spacing"), m_settings, Settings::LineSpacing,
        [](double value) { return AppearanceChoices::lineSpacingText(value); },
        AppearanceChoices::stepLineSpacing,
        [](double value) { return std::round(value * 10) / 10; });

    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString(Settings::Opacity));
    slider->setAccessibleName(tr("Transparency"));
    // The slider knows whole positions only; sliderPosition() and opacityAt() convert between them
    // and the stored opacity.
    slider->setRange(0, AppearanceChoices::SliderSteps);
    slider->setFixedWidth(SliderWidth);
    slider->setValue(AppearanceChoices::sliderPosition(m_settings.get(Settings::Opacity)));
    connect(slider, &QSlider::valueChanged, slider, [settings](int position) {
        settings->set(Settings::Opacity, AppearanceChoices::opacityAt(position));
    });
    m_settings.onChange(Settings::Opacity, slider, [slider](double opacity) {
        // Without the blocker, showing an opacity that lies between two slider positions would
        // emit valueChanged and overwrite the setting with the nearest step's value.
        const QSignalBlocker quiet(slider);
        slider->setValue(AppearanceChoices::sliderPosition(opacity));
    });
    section->addRow(tr("Transparency"), slider);

    auto *blur = new QCheckBox;
    blur->setObjectName(QString(Settings::Blur));
    blur->setAccessibleName(tr("Blur background"));
    SettingBinding::toggle(blur, m_settings, Settings::Blur);
    auto *blurRow = new SubSetting(tr("Blur background"), blur);
    section->addRow(blurRow);
    // Blur is offered only while the opacity is below 1.0. Hiding the row leaves the stored blur
    // setting alone, so it is back as it was when the opacity drops again.
    const auto showBlur = [blurRow, settings] {
        blurRow->setVisible(settings->get(Settings::Opacity) < 1.0);
    };
    showBlur();
    m_settings.onChange(Settings::Opacity, blurRow, showBlur);

    section->setFooter(
        new SettingsFooter(tr("Applies to all terminal windows, also those already open.")));
}

void AppearancePane::addCustomThemes()
{
    m_customSection = addSection(tr("Custom themes"));
    // The theme rows get a box and layout to themselves, so that a row's place in the layout
    // equals its place in the list; showThemes() counts on that.
    m_rowsBox = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rowsBox);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(AppearanceRowSpacing);
    m_customSection->addRow(m_rowsBox);

    auto *buttons = new QWidget;
    auto *line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(tr("New Theme"));
    add->setObjectName(QStringLiteral("newTheme"));
    connect(add, &QPushButton::clicked, this, &AppearancePane::addTheme);
    line->addWidget(add);
    auto *import = new QPushButton(tr("Import from iTerm…"));
    import->setObjectName(QStringLiteral("importITerm"));
    connect(import, &QPushButton::clicked, this, &AppearancePane::importITerm);
    line->addWidget(import);
    line->addStretch();
    m_customSection->addRow(buttons);

    m_settings.onChange(Settings::CustomThemes, this, [this] { showThemes(); });
    // The first fill is done by hand, as the callback covers later changes only. Both calls need
    // the section, box and layout made above.
    showThemes();
    showFooter();
}

void AppearancePane::addWindows()
{
    SettingsSection *section = addSection();
    addPicker(section, tr("Light or dark"), m_settings, Settings::Appearance,
              AppearanceChoices::schemes());
    // Held by a shared pointer so that the value survives from one call to the next, also if the
    // callback is copied. The signal goes out only when the scheme differs from the one seen last.
    auto last = std::make_shared<Settings::Scheme>(m_settings.get(Settings::Appearance));
    m_settings.onChange(Settings::Appearance, this, [this, last](Settings::Scheme scheme) {
        if (scheme == *last)
            return;
        *last = scheme;
        Q_EMIT appearanceChanged();
    });
    addPicker(section, tr("Show a server's color"), m_settings, Settings::ServerColor,
              AppearanceChoices::serverColors());
    section->setFooter(new SettingsFooter(
        tr("Light or dark doesn't apply to the terminals: they keep their theme. You give a "
           "server a color where you edit it, for example red for production.")));
}

// Matches the rows to the stored themes by name and reuses the editors that still fit, so a colour
// change does not replace the widget being used. With rows A, B, C and themes A, C, D, the editors
// of A and C stay, B goes and D gets a new one.
void AppearancePane::showThemes()
{
    const QList<Theme> themes = Theme::custom(m_settings);
    QList<ThemeEditor *> unused = m_rows;
    QList<ThemeEditor *> rows;
    for (const Theme &theme : themes) {
        ThemeEditor *row = nullptr;
        for (qsizetype i = 0; i < unused.size(); ++i) {
            if (unused.at(i)->theme().name == theme.name) {
                // Taken out of the candidates, so that two themes of the same name cannot claim
                // one editor.
                row = unused.takeAt(i);
                break;
            }
        }
        if (row)
            row->setTheme(theme);
        else
            row = new ThemeEditor(theme, m_settings, m_store, m_rowsBox);
        rows.append(row);
    }
    // What is left has no theme any more. These rows leave the layout before the loop below
    // compares positions, or they would shift the indices.
    for (ThemeEditor *row : std::as_const(unused)) {
        m_rowLayout->removeWidget(row);
        // Later: the click or the Return that removed it may still be on its way.
        row->hide();
        row->deleteLater();
    }
    // Runs from front to back, so the places before i are already final. A new editor has index -1
    // and is therefore always inserted; a row already in place is not touched.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (m_rowLayout->indexOf(rows.at(i)) == i)
            continue;
        m_rowLayout->removeWidget(rows.at(i));
        m_rowLayout->insertWidget(int(i), rows.at(i));
        rows.at(i)->show();
    }
    m_rows = rows;
    // An empty box would still take up a row in the section.
    m_rowsBox->setVisible(!rows.isEmpty());
}

void AppearancePane::showFooter()
{
    // A failed import replaces the hint until a later import has no failures, as importMessage()
    // is then empty.
    const QString footer =
        m_importError.isEmpty()
            ? tr("A new theme starts as a copy of the theme that's on now. iTerm themes are "
                 ".itermcolors files.")
            : m_importError;
    // The same text keeps the footer that is there instead of building another.
    if (footer == m_footer)
        return;
    m_footer = footer;
    m_customSection->setFooter(new SettingsFooter(footer));
}

void AppearancePane::addTheme()
{
    // The new row appears through the callback on CustomThemes, which runs showThemes().
    ThemeList::addCopy(m_settings);
}

void AppearancePane::importITerm()
{
    QFileDialog dialog(this, tr("Import from iTerm…"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr("iTerm color files (*.itermcolors)"));
    // Cancelling returns before anything is reset, so the message of an earlier import stays.
    if (dialog.exec() != QDialog::Accepted)
        return;
    importFiles(dialog.selectedFiles());
}

void AppearancePane::importFiles(const QStringList &paths)
{
    // 15 files are still read right here, blocking the pane; 16 go to the pool.
    if (paths.size() < ThemeList::ReadAsideFrom) {
        showImport(ThemeList::readFiles(paths));
        return;
    }
    // Many files (or files on a slow mount) are read and parsed off the main thread; a pane
    // closed meanwhile takes its watcher along, and nothing is added.
    auto *watcher = new QFutureWatcher<QList<ThemeList::ReadFile>>(this);
    // Connected before setFuture(), so that a read which ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // deleteLater() because the watcher is in the middle of its own signal; it lives on until
        // control is back in the event loop, so result() can still be read.
        watcher->deleteLater();
        showImport(watcher->result());
    });
    // The task holds its own copy of the paths and nothing of the pane, since it may still be
    // running when the pane is gone.
    watcher->setFuture(
        QtConcurrent::run(&localFilesPool(), [paths] { return ThemeList::readFiles(paths); }));
}

void AppearancePane::showImport(const QList<ThemeList::ReadFile> &read)
{
    // Free names are picked against the list as stored now, so themes added while the files were
    // being read are taken into account.
    const ThemeList::ImportResult result = ThemeList::addRead(m_settings, read);
    m_importError = ThemeList::importMessage(result.failed);
    showFooter();
}

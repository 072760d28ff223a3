/*
 * Builds the controls for the focus photo's crop ratio and straightening, and keeps the ratio menu
 * in step with that photo. The ratio travels as one string, which is menu title, item data and
 * stored preset value at once. User edits go through a run from startFocusRun, which is named for
 * undo and then finished. Changes in the model come back through followFocusRatio's connections to
 * refreshCropAspectRatioFromImage, which only moves the menu. Those connections belong to one
 * photo's settings and preset, so they are rebuilt when the focus photo or its preset changes.
 */
#include "panels/PanelCropStraightenController.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "app/UndoNames.h"
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageViewController.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Also the index of the first remembered ratio: items 0 to 7 are fixed, and whatever follows is
// rebuilt from the user defaults.
constexpr int kFixedItems = 8;
// These strings are compared and stored as well as shown, so translating or rewording one would
// break the match with "Custom...", "Free" and the ratios already saved in presets.
const char* const kFixedTitles[kFixedItems]
    = { "Free", "Original", "1 x 1", "4 x 3", "3 x 2", "16 x 9", "5 x 4", "Custom..." };
const char* const kLatestKey = "latestCustomCropAspects";
constexpr int kRemembered = 10;

// Reads a number as the user's locale writes it, then falls back to the C format. With a
// decimal-comma locale, "1,5" gives 1.5 on the first attempt. Empty or unreadable text gives no
// value, which later keeps OK disabled.
std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

PanelCropStraightenController::PanelCropStraightenController(QObject* parent)
    : SidePanelBase(parent)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("panelCropStraighten"));
    m_popup = new QComboBox(view);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so refreshing
    // the menu from the photo does not start another edit.
    connect(m_popup, &QComboBox::activated, this,
        [this](int index) { cropAspectRatioChanged(m_popup->itemData(index).toString()); });
    // This title and the one of the angle label are left untranslated because textFieldClicked
    // tells the two labels apart by their text.
    m_ratioLabel = new ClickableLabel(QStringLiteral("Crop aspect ratio"), view);
    m_ratioLabel->setClickDelegate(this);
    m_angleLabel = new ClickableLabel(QStringLiteral("Straighten angle"), view);
    m_angleLabel->setClickDelegate(this);
    m_closeLabel = new ClickableLabel(tr("Close"), view);
    m_closeLabel->setClickDelegate(this);
    m_closeLabel->setPointingHandCursor(true);
    m_closeImage = new ClickableImage(view);
    m_closeImage->setDelegate(this);
    m_closeImage->setPointingHandCursor(true);
    m_closeImage->setPixmap(view->style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(14, 14));
    // The doubled ampersand shows as one; a single one would be taken as a keyboard mnemonic.
    m_resetButton = new QPushButton(tr("Reset Crop && Straighten"), view);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { resetCropStraighten(m_resetButton); });
    auto* hint = new QLabel(tr("Drag the corners of the crop rectangle in the preview; drag outside it to "
                               "straighten the photo."),
        view);
    hint->setWordWrap(true);

    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(tr("Crop & Straighten"), view);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    title->addWidget(heading);
    title->addStretch();
    title->addWidget(m_closeLabel);
    title->addWidget(m_closeImage);
    auto* layout = new QVBoxLayout(view);
    layout->addLayout(title);
    layout->addWidget(m_ratioLabel);
    layout->addWidget(m_popup);
    layout->addWidget(m_angleLabel);
    layout->addWidget(hint);
    layout->addWidget(m_resetButton);
    layout->addStretch();
    setView(view);

    // The sheet is a child of the panel's view and is deleted along with it.
    m_sheet = new QDialog(view);
    m_sheet->setWindowTitle(tr("Custom Aspect Ratio"));
    m_sheet->setWindowModality(Qt::WindowModal);
    m_widthField = new QLineEdit(m_sheet);
    m_heightField = new QLineEdit(m_sheet);
    for (QLineEdit* field : { m_widthField, m_heightField })
        field->setValidator(new QDoubleValidator(field));
    connect(m_widthField, &QLineEdit::textChanged, this,
        [this](const QString& text) { setCropAspectRatioWidth(numberOf(text)); });
    connect(m_heightField, &QLineEdit::textChanged, this,
        [this](const QString& text) { setCropAspectRatioHeight(numberOf(text)); });
    // closeCropAspectRatioPanel recognises this button by its text, so the title has to stay
    // exactly "OK".
    m_okButton = new QPushButton(QStringLiteral("OK"), m_sheet);
    m_okButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_sheet);
    connect(m_okButton, &QPushButton::clicked, this, [this] { closeCropAspectRatioPanel(m_okButton); });
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { closeCropAspectRatioPanel(cancel); });
    // QDialog emits finished for Escape and the window's close button too, so a dismissal without
    // either push button still reaches sheetFinished and restores the menu.
    connect(m_sheet, &QDialog::finished, this, [this](int result) { sheetFinished(result); });
    auto* form = new QFormLayout;
    form->addRow(tr("Width:"), m_widthField);
    form->addRow(tr("Height:"), m_heightField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_okButton);
    auto* sheetLayout = new QVBoxLayout(m_sheet);
    sheetLayout->addLayout(form);
    sheetLayout->addLayout(buttons);
    // Both values are still unset here, so this starts the sheet with OK disabled.
    updateCropAspectRatioPanelControls();

    fillCropAspectRatioMenu();
}

PanelCropStraightenController::~PanelCropStraightenController()
{
    // The handlers reach into the menu, so they are disconnected before the view that owns it is
    // deleted.
    for (const QMetaObject::Connection& c : m_photoConnections)
        disconnect(c);
    disableKVO();
    delete view();
}

void PanelCropStraightenController::sidePanelDidAppear(SidePanel* panel)
{
    SidePanelBase::sidePanelDidAppear(panel);
    setCropModeOnPreview(true);
}

void PanelCropStraightenController::sidePanelDidDisappear(SidePanel* panel)
{
    SidePanelBase::sidePanelDidDisappear(panel);
    // These connections are kept in this class's own list, apart from those made with observe, and
    // so are dropped here by hand.
    for (const QMetaObject::Connection& c : m_photoConnections)
        disconnect(c);
    m_photoConnections.clear();
    setCropModeOnPreview(false);
}

void PanelCropStraightenController::observeModel()
{
    // The connections move to the new photo first, then the menu takes over its ratio.
    if (AppController* app = appController())
        observe(app, &AppController::focusImageChanged, [this] {
            followFocusRatio();
            refreshCropAspectRatioFromImage();
        });
    // The signal reports later changes only; the photo that already has the focus is picked up by
    // this direct call.
    followFocusRatio();
}

void PanelCropStraightenController::refresh()
{
    refreshCropAspectRatioFromImage();
}

// Drops the old photo's connections and connects to the current one at two levels: the settings,
// which may swap their preset, and the preset, whose ratio may change. Without a photo or settings
// the list simply stays empty.
void PanelCropStraightenController::followFocusRatio()
{
    for (const QMetaObject::Connection& c : m_photoConnections)
        disconnect(c);
    m_photoConnections.clear();
    AppController* app = appController();
    const ImageObjectPtr photo = app ? app->focusImage() : nullptr;
    const std::shared_ptr<ImageSettings> settings = photo ? photo->settings() : nullptr;
    if (!settings)
        return;
    // A swapped preset leaves the ratio connection on the old object, so both connections are made
    // anew before the menu is read again.
    m_photoConnections.append(connect(settings.get(), &UserPreset::processingPresetChanged, this, [this] {
        followFocusRatio();
        refreshCropAspectRatioFromImage();
    }));
    if (const std::shared_ptr<ProcessingPreset> preset = settings->processingPreset())
        m_photoConnections.append(connect(preset.get(), &ProcessingPreset::cropAspectRatioChanged, this,
            [this] { refreshCropAspectRatioFromImage(); }));
}

void PanelCropStraightenController::setCropModeOnPreview(bool on)
{
    AppController* app = appController();
    MainWindowController* window = app ? app->mainWindowController() : nullptr;
    if (auto* preview = window ? dynamic_cast<ImageViewController*>(window->previewController()) : nullptr)
        preview->setCropMode(on);
}

void PanelCropStraightenController::closePanel()
{
    AppController* app = appController();
    if (MainWindowController* window = app ? app->mainWindowController() : nullptr)
        window->setPanel(nullptr, true);
}

void PanelCropStraightenController::cropAspectRatioChanged(const QString& title)
{
    // "Custom..." is a command and not a ratio: the photo stays untouched until the sheet ends in
    // sheetFinished.
    if (title == QLatin1String("Custom...")) {
        m_sheet->open();
        return;
    }
    std::unique_ptr<BatchRun> run = startFocusRun();
    if (run->photos().isEmpty())
        return;
    const ImageObjectPtr photo = run->photos().first();
    {
        // The lock covers just the change to the preset and is released before the run is
        // finished.
        std::lock_guard lock(photo->mutex());
        if (photo->settings() && photo->settings()->processingPreset())
            photo->settings()->processingPreset()->setCropAspectRatio(title);
    }
    run->setName(QString::fromUtf8(UndoNames::kCropAspectRatio));
    run->finish();
}

void PanelCropStraightenController::closeCropAspectRatioPanel(QObject* sender)
{
    auto* button = qobject_cast<QPushButton*>(sender);
    // Result 1 needs both the OK button and two positive numbers; anything else ends as 0, a
    // cancel. done() hides the sheet and emits finished, which leads to sheetFinished.
    m_sheet->done(button && button->text() == QLatin1String("OK") && m_defined ? 1 : 0);
}

void PanelCropStraightenController::sheetFinished(int result)
{
    if (result != 1 || !m_width || !m_height) {
        // The menu still shows "Custom..." after a cancel, so it is set back to the focus photo's
        // ratio.
        refreshCropAspectRatioFromImage();
        return;
    }
    const QString ratio = ratioString(*m_width, *m_height);
    std::unique_ptr<BatchRun> run = startFocusRun();
    if (!run->photos().isEmpty()) {
        const ImageObjectPtr photo = run->photos().first();
        {
            std::lock_guard lock(photo->mutex());
            if (photo->settings() && photo->settings()->processingPreset())
                photo->settings()->processingPreset()->setCropAspectRatio(ratio);
        }
        run->setName(QString::fromUtf8(UndoNames::kCropAspectRatio));
        run->finish();
    }
    // Runs without a focus photo as well, so the entered ratio is still remembered. If a preset
    // signal has already added it, the ratio is found in the menu and not stored twice.
    setCropAspectRatio(ratio);
}

void PanelCropStraightenController::resetCropStraighten(QObject* sender)
{
    Q_UNUSED(sender);
    std::unique_ptr<BatchRun> run = startFocusRun();
    if (run->photos().isEmpty())
        return;
    const ImageObjectPtr photo = run->photos().first();
    photo->resetCropStraighten();
    run->notePhotoUpdated(photo, QString::fromUtf8(UndoNames::kResetCrop));
    run->finish();
}

QStringList PanelCropStraightenController::latestCustomCropAspects()
{
    return UserDefaults::standard().value(QString::fromLatin1(kLatestKey)).toStringList();
}

// Selects the item with this ratio or, failing that, with its sides swapped. "4 x 5" is not in the
// fixed list, so "5 x 4" gets selected while the photo keeps "4 x 5". Returns false when neither
// order is present.
bool PanelCropStraightenController::selectCropAspectRatioIfPresent(const QString& ratio)
{
    int index = m_popup->findData(ratio);
    if (index < 0) {
        const QStringList parts = ratio.split(QStringLiteral(" x "));
        if (parts.size() >= 2)
            index = m_popup->findData(parts[1] + QStringLiteral(" x ") + parts[0]);
    }
    if (index < 0)
        return false;
    m_popup->setCurrentIndex(index);
    return true;
}

void PanelCropStraightenController::fillCropAspectRatioMenu()
{
    QSignalBlocker block(m_popup);
    // The fixed items are added once, on the first call; later calls replace just the remembered
    // ones behind them.
    if (m_popup->count() < kFixedItems) {
        m_popup->clear();
        for (const char* title : kFixedTitles)
            m_popup->addItem(QString::fromUtf8(title), QString::fromUtf8(title));
    }
    // Each removal shifts the rest down, so the same index is removed until the fixed items are
    // left. This can take away the selected item, which is why setCropAspectRatio selects again
    // after filling.
    while (m_popup->count() > kFixedItems)
        m_popup->removeItem(kFixedItems);
    for (const QString& ratio : latestCustomCropAspects())
        m_popup->addItem(ratio, ratio);
}

// Shows a ratio in the menu without writing to the photo. An unknown custom ratio is also put at
// the front of the remembered list, whether it came from the sheet or from a photo that gained the
// focus: "7 x 5" is stored the first time and merely selected afterwards, "5 x 7" included.
void PanelCropStraightenController::setCropAspectRatio(const QString& ratio)
{
    if (selectCropAspectRatioIfPresent(ratio))
        return;
    if (!isCustomRatio(ratio)) {
        // Not a ratio of two positive numbers: shown as "Free", kept in the photo.
        selectCropAspectRatioIfPresent(QStringLiteral("Free"));
        return;
    }
    QStringList latest = latestCustomCropAspects();
    latest.prepend(ratio);
    // With ten ratios stored, the new one makes eleven and the last, the one added longest ago,
    // drops out.
    while (latest.size() > kRemembered)
        latest.removeLast();
    UserDefaults::standard().setValue(QString::fromLatin1(kLatestKey), latest);
    fillCropAspectRatioMenu();
    selectCropAspectRatioIfPresent(ratio);
}

void PanelCropStraightenController::refreshCropAspectRatioFromImage()
{
    AppController* app = appController();
    const ImageObjectPtr photo = app ? app->focusImage() : nullptr;
    if (!photo)
        return;
    // Stays empty when the photo has no settings or preset, and is then shown as "Free". The value
    // is read under the photo's mutex, while the menu and user defaults are handled after its
    // release.
    std::optional<QString> ratio;
    {
        std::lock_guard lock(photo->mutex());
        if (photo->settings() && photo->settings()->processingPreset())
            ratio = photo->settings()->processingPreset()->cropAspectRatio();
    }
    setCropAspectRatio(ratio.value_or(QStringLiteral("Free")));
}

void PanelCropStraightenController::setCropAspectRatioWidth(std::optional<double> value)
{
    if (value != m_width)
        m_width = value;
    updateCropAspectRatioPanelControls();
}

void PanelCropStraightenController::setCropAspectRatioHeight(std::optional<double> value)
{
    if (value != m_height)
        m_height = value;
    updateCropAspectRatioPanelControls();
}

void PanelCropStraightenController::updateCropAspectRatioPanelControls()
{
    // Both values must be present and above zero: 3 and 2 enable OK, while 3 and 0, or 3 and an
    // empty field, disable it.
    m_defined = m_width && m_height && *m_width > 0 && *m_height > 0;
    m_okButton->setEnabled(m_defined);
}

// Close reacts to a single click; the two value labels reset their value on a double click.
void PanelCropStraightenController::textFieldClicked(ClickableLabel* field, bool doubleClick)
{
    if (field == m_closeLabel) {
        closePanel();
        return;
    }
    if (!doubleClick)
        return;
    std::unique_ptr<BatchRun> run = startFocusRun();
    if (run->photos().isEmpty())
        return;
    const ImageObjectPtr photo = run->photos().first();
    const QString title = field ? field->text() : QString();
    {
        std::lock_guard lock(photo->mutex());
        const std::shared_ptr<ImageSettings> settings = photo->settings();
        if (settings && title == QLatin1String("Crop aspect ratio") && settings->processingPreset()) {
            settings->processingPreset()->setCropAspectRatio(QStringLiteral("Free"));
            run->setName(QString::fromUtf8(UndoNames::kResetCropAspectRatio));
        } else if (settings && title == QLatin1String("Straighten angle")) {
            settings->setStraightenAngle(Decimal(0));
            run->setName(QString::fromUtf8(UndoNames::kResetStraightenAngle));
        } else {
            // Reached for an unknown label, a null field or missing settings; it leaves before the
            // photo is updated or the run finished.
            return;
        }
    }
    run->updatePhoto(photo, false);
    run->finish();
}

void PanelCropStraightenController::imageViewClicked(ClickableImage* view, bool doubleClick)
{
    Q_UNUSED(doubleClick);
    if (view == m_closeImage)
        closePanel();
}

bool PanelCropStraightenController::isCustomRatio(const QString& ratio)
{
    const QStringList parts = ratio.split(QStringLiteral(" x "));
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    const double w = parts[0].toDouble(&okW);
    const double h = parts[1].toDouble(&okH);
    return okW && okH && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h);
}

QString PanelCropStraightenController::ratioString(double width, double height)
{
    // Uses a decimal point in any locale, as isCustomRatio expects, and writes no trailing zeros:
    // 16 and 9 become "16 x 9", which matches the fixed item, and 2.35 and 1 become "2.35 x 1".
    return QString::number(width, 'g', 15) + QStringLiteral(" x ") + QString::number(height, 'g', 15);
}
